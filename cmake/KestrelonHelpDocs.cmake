# The help documents: docs/help/<Name>.html (with help.css and images/) are
# built into <Name>.pdf beside the program by a small tool on the Qt text engine.
set(_help_src ${PROJECT_SOURCE_DIR}/docs/help)
set(_help_out ${PROJECT_BINARY_DIR}/bin)
add_executable(makehelpdocs ${_help_src}/tool/makehelpdocs.cpp)
target_link_libraries(makehelpdocs PRIVATE kestrelon_options Qt6::Gui)
file(GLOB _help_pages CONFIGURE_DEPENDS ${_help_src}/*.html)
file(GLOB _help_extra CONFIGURE_DEPENDS ${_help_src}/help.css ${_help_src}/images/*)
set(_help_pdfs "")
foreach(page IN LISTS _help_pages)
  get_filename_component(name ${page} NAME_WE)
  list(APPEND _help_pdfs ${_help_out}/${name}.pdf)
endforeach()
add_custom_command(OUTPUT ${_help_pdfs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:makehelpdocs> ${_help_src} ${_help_out}
  DEPENDS makehelpdocs ${_help_pages} ${_help_extra}
  COMMENT "Building the help documents"
  VERBATIM)
add_custom_target(helpdocs ALL DEPENDS ${_help_pdfs})
