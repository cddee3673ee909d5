# Runs when installing (after the variables set just before it by dist/CMakeLists.txt): makes
# the command, the desktop entry and the manual page with the full installed paths for
# the prefix being installed to. DESTDIR is left out of them, as it should be: it is where
# the files are staged, not where they will be.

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
configure_file("${SNARLWYRM_SOURCE_DIR}/snarlwyrm.in" "${SNARLWYRM_STAGED_DIR}/snarlwyrm" @ONLY)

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
               "${SNARLWYRM_STAGED_DIR}/snarlwyrm.desktop" @ONLY)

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
configure_file("${SNARLWYRM_SOURCE_DIR}/snarlwyrm.6.in" "${SNARLWYRM_STAGED_DIR}/snarlwyrm.6" @ONLY)
execute_process(COMMAND "${SNARLWYRM_GZIP}" -9n -f "${SNARLWYRM_STAGED_DIR}/snarlwyrm.6"
                RESULT_VARIABLE gzip_status)
if(NOT gzip_status EQUAL 0)
  message(FATAL_ERROR "cannot compress the manual page: ${gzip_status}")
endif()
