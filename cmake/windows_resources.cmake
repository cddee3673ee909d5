# snarlwyrm.exe's resources (dist/windows/snarlwyrm.rc.in): the icon, of the sizes that
# tools/make_icons draws, the version and the manifest. Sets SNARLWYRM_WINDOWS_RESOURCES.
enable_language(RC)
set(windows_dist ${CMAKE_SOURCE_DIR}/dist/windows)
set(ICON ${CMAKE_BINARY_DIR}/snarlwyrm.ico)
set(ico_dir ${CMAKE_BINARY_DIR}/ico)
set(ico_pngs "")
foreach(size 16 24 32 48 64 256)
  list(APPEND ico_pngs ${ico_dir}/${size}.png)
endforeach()
add_custom_command(OUTPUT ${ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ico_dir}
  COMMAND make_icons ${ico_dir} ${ico_dir}/window_icon_unused.cpp
  COMMAND sh ${windows_dist}/make_ico.sh ${ICON} ${ico_pngs}
  DEPENDS make_icons ${windows_dist}/make_ico.sh
  COMMENT "Making the program's icon")
set(VERSION ${PROJECT_VERSION})
set(VERSION_QUAD ${PROJECT_VERSION}.0)
string(REPLACE "." "," VERSION_COMMAS ${VERSION_QUAD})
set(MANIFEST ${CMAKE_BINARY_DIR}/snarlwyrm.manifest)
configure_file(${windows_dist}/snarlwyrm.manifest ${MANIFEST} @ONLY)
set(rc ${CMAKE_BINARY_DIR}/snarlwyrm.rc)
configure_file(${windows_dist}/snarlwyrm.rc.in ${rc} @ONLY)
set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${ICON};${MANIFEST}")
set(SNARLWYRM_WINDOWS_RESOURCES ${rc} ${ICON})
