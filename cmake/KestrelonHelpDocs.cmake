# The help documents: docs/help/<Name>.html (with help.css and images/) are
# built into <Name>.pdf beside the program by a small tool on the Qt text engine.
# The pictures of the windows are taken from the program's own windows,
# offscreen, on a fresh installation brought by the program's own actions to
# what the documents describe, whenever the program's libraries change; a
# picture not taken that way comes from docs/help/images.
set(_help_src ${PROJECT_SOURCE_DIR}/docs/help)
set(_help_out ${PROJECT_BINARY_DIR}/bin)
add_executable(makehelpdocs ${_help_src}/tool/makehelpdocs.cpp)
target_link_libraries(makehelpdocs PRIVATE kestrelon_options Qt6::Gui)
set(_help_pictures ${PROJECT_BINARY_DIR}/helppictures)
add_executable(grabhelppictures ${_help_src}/tool/grabhelppictures.cpp)
target_link_libraries(grabhelppictures PRIVATE kprogramwiring)
add_custom_command(OUTPUT ${_help_pictures}/stamp
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:grabhelppictures> ${_help_pictures}
  COMMAND ${CMAKE_COMMAND} -E touch ${_help_pictures}/stamp
  DEPENDS grabhelppictures
  COMMENT "Taking the help documents' pictures from the windows"
  VERBATIM)
file(GLOB _help_pages CONFIGURE_DEPENDS ${_help_src}/*.html)
file(GLOB _help_extra CONFIGURE_DEPENDS ${_help_src}/help.css ${_help_src}/images/*)
set(_help_pdfs "")
foreach(page IN LISTS _help_pages)
  get_filename_component(name ${page} NAME_WE)
  list(APPEND _help_pdfs ${_help_out}/${name}.pdf)
endforeach()
add_custom_command(OUTPUT ${_help_pdfs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:makehelpdocs> ${_help_src} ${_help_out} ${_help_pictures}
  DEPENDS makehelpdocs ${_help_pages} ${_help_extra} ${_help_pictures}/stamp
  COMMENT "Building the help documents"
  VERBATIM)
add_custom_target(helpdocs ALL DEPENDS ${_help_pdfs})
include(GNUInstallDirs)
install(FILES ${_help_pdfs} DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrelon)
