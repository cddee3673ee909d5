# Runs when installing (after the variables set just before it by dist/CMakeLists.txt): makes
# the command, the desktop entry and the manual page with the full installed paths for
# the prefix being installed to, and installs them. DESTDIR is left out of the paths, as it
# should be: it is where the files are staged, not where they will be. Each install makes
# its files in a directory of its own, so that two installs from one build (the tests run
# side by side) never see each other's.

# A place relative to the prefix, or absolute.
function(installed_path out relative)
  if(IS_ABSOLUTE "${relative}")
    set(${out} "${relative}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${relative}" PARENT_SCOPE)
  endif()
endfunction()
installed_path(command "${SNARLWYRM_INSTALL_BINDIR}/snarlwyrm")
installed_path(game "${SNARLWYRM_INSTALL_LIBEXECDIR}/snarlwyrm")
installed_path(picture "${SNARLWYRM_INSTALL_DATADIR}/SNARL14.PIC")
installed_path(docdir "${SNARLWYRM_INSTALL_DOCDIR}")
installed_path(applications "${SNARLWYRM_INSTALL_APPLICATIONSDIR}")
installed_path(man6 "${SNARLWYRM_INSTALL_MAN6DIR}")
file(MAKE_DIRECTORY "${SNARLWYRM_STAGED_DIR}")
execute_process(COMMAND mktemp -d "${SNARLWYRM_STAGED_DIR}/XXXXXXXX" OUTPUT_VARIABLE stage
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE mktemp_status)
if(NOT mktemp_status EQUAL 0)
  message(FATAL_ERROR "cannot make a directory in ${SNARLWYRM_STAGED_DIR}: ${mktemp_status}")
endif()

# A stripped install (a package's) also loses the sections a debugger has no use for, as
# Debian's own packages do.
if(CMAKE_INSTALL_DO_STRIP AND SNARLWYRM_STRIP)
  execute_process(COMMAND "${SNARLWYRM_STRIP}" --remove-section=.comment --remove-section=.note
                          "$ENV{DESTDIR}${game}" RESULT_VARIABLE strip_status)
  if(NOT strip_status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${game}: ${strip_status}")
  endif()
endif()

# The command: the paths in single quotes, a single quote in them written as '\''.
string(REPLACE "'" "'\\''" SNARLWYRM_GAME "${game}")
string(REPLACE "'" "'\\''" SNARLWYRM_PICTURE "${picture}")
configure_file("${SNARLWYRM_SOURCE_DIR}/snarlwyrm.in" "${stage}/snarlwyrm" @ONLY)

# The desktop entry: Exec is a command line, quoted when the path needs it, with the
# entry's own escapes on top; TryExec is a plain string.
if(command MATCHES "^[A-Za-z0-9/._+-]+$")
  set(SNARLWYRM_DESKTOP_EXEC "${command}")
else()
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${command}")
  set(SNARLWYRM_DESKTOP_EXEC "\"${quoted}\"")
  string(REPLACE "\\" "\\\\" SNARLWYRM_DESKTOP_EXEC "${SNARLWYRM_DESKTOP_EXEC}")
endif()
string(REPLACE "%" "%%" SNARLWYRM_DESKTOP_EXEC "${SNARLWYRM_DESKTOP_EXEC}")
string(REPLACE "\\" "\\\\" SNARLWYRM_DESKTOP_TRYEXEC "${command}")
configure_file("${SNARLWYRM_SOURCE_DIR}/snarlwyrm.desktop.in"
               "${stage}/snarlwyrm.desktop" @ONLY)

# The manual page, the paths quoted as one argument each, compressed as Debian keeps them (no name or time in the gzip header).
foreach(name game picture docdir)
  string(REPLACE "\\" "\\e" roff "${${name}}")
  string(REPLACE "-" "\\-" roff "${roff}")
  string(REPLACE "\"" "\\(dq" roff "${roff}")
  set(SNARLWYRM_${name}_ROFF "${roff}")
endforeach()
set(SNARLWYRM_GAME "${SNARLWYRM_game_ROFF}")
set(SNARLWYRM_PICTURE "${SNARLWYRM_picture_ROFF}")
set(SNARLWYRM_DOCDIR "${SNARLWYRM_docdir_ROFF}")
configure_file("${SNARLWYRM_SOURCE_DIR}/snarlwyrm.6.in" "${stage}/snarlwyrm.6" @ONLY)
execute_process(COMMAND "${SNARLWYRM_GZIP}" -9n -f "${stage}/snarlwyrm.6"
                RESULT_VARIABLE gzip_status)
if(NOT gzip_status EQUAL 0)
  message(FATAL_ERROR "cannot compress the manual page: ${gzip_status}")
endif()

get_filename_component(bindir "${command}" DIRECTORY)
file(INSTALL DESTINATION "${bindir}" TYPE PROGRAM FILES "${stage}/snarlwyrm")
file(INSTALL DESTINATION "${applications}" TYPE FILE RENAME "${SNARLWYRM_APP_ID}.desktop"
     FILES "${stage}/snarlwyrm.desktop")
file(INSTALL DESTINATION "${man6}" TYPE FILE FILES "${stage}/snarlwyrm.6.gz")
file(REMOVE_RECURSE "${stage}")
