# Splits a list of files into those inside a ui/ folder and the rest.
function(_kestrelon_split_ui files logic_var widgets_var)
  set(logic "")
  set(widgets "")
  foreach(f IN LISTS files)
    if(f MATCHES "/ui/")
      list(APPEND widgets ${f})
    else()
      list(APPEND logic ${f})
    endif()
  endforeach()
  set(${logic_var} ${logic} PARENT_SCOPE)
  set(${widgets_var} ${widgets} PARENT_SCOPE)
endfunction()

# kestrelon_area(<name> LOGIC_DEPS ... WIDGET_DEPS ...)
# Builds two static libraries from the current source directory:
#   k<name>          every *.cpp outside a ui/ folder; links Qt6::Core at most
#   k<name>_widgets  every *.cpp inside a ui/ folder; widget code
# Sources are globbed so that adding a file needs no edit here.
function(kestrelon_area name)
  cmake_parse_arguments(A "" "" "LOGIC_DEPS;WIDGET_DEPS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  _kestrelon_split_ui("${all_sources}" logic widgets)
  add_library(k${name} STATIC ${logic})
  target_include_directories(k${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(k${name} PUBLIC kestrelon_options Qt6::Core ${A_LOGIC_DEPS})
  add_library(k${name}_widgets STATIC ${widgets})
  target_include_directories(k${name}_widgets PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(k${name}_widgets PUBLIC k${name} Qt6::Widgets ${A_WIDGET_DEPS})
  if(NOT widgets)
    target_sources(k${name}_widgets PRIVATE ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  if(NOT logic)
    target_sources(k${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
endfunction()

# kestrelon_tests(<name> LIBS ...): one GoogleTest executable per test folder.
# *_test.cpp outside ui/ run with a QCoreApplication and link LIBS, those inside
# ui/ with an offscreen QApplication and link WIDGET_LIBS (LIBS when not given).
function(kestrelon_tests dir)
  cmake_parse_arguments(A "" "" "LIBS;WIDGET_LIBS" ${ARGN})
  if(NOT A_WIDGET_LIBS)
    set(A_WIDGET_LIBS ${A_LIBS})
  endif()
  string(REPLACE "/" "_" name ${dir})
  file(GLOB_RECURSE all_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
  _kestrelon_split_ui("${all_tests}" logic widgets)
  if(logic)
    add_executable(test_${name} ${logic})
    target_link_libraries(test_${name} PRIVATE ktestsupport ${A_LIBS})
    target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/main_core.cpp)
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  endif()
  if(widgets)
    add_executable(test_${name}_ui ${widgets})
    target_link_libraries(test_${name}_ui PRIVATE ktestsupport Qt6::Widgets ${A_WIDGET_LIBS})
    target_sources(test_${name}_ui PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/main_gui.cpp)
    gtest_discover_tests(test_${name}_ui DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  endif()
endfunction()
