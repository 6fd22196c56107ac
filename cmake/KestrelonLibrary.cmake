include(${CMAKE_CURRENT_LIST_DIR}/KestrelonUnity.cmake)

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

# The area libraries are static; KESTRELON_SHARED_AREAS builds them as shared
# libraries instead, so that the hundred-odd test executables of a sanitized
# build each hold only their own tests rather than a copy of the whole program
# (the test script uses it: a static sanitized build takes about 6 GB of disk).
option(KESTRELON_SHARED_AREAS "Build the area libraries as shared libraries" OFF)
if(KESTRELON_SHARED_AREAS)
  set(_kestrelon_area_kind SHARED)
else()
  set(_kestrelon_area_kind STATIC)
endif()

# kestrelon_area(<name> LOGIC_DEPS ... WIDGET_DEPS ...)
# Builds two libraries (static unless KESTRELON_SHARED_AREAS) from the current source directory:
#   k<name>          every *.cpp outside a ui/ folder; links Qt6::Core at most
#   k<name>_widgets  every *.cpp inside a ui/ folder; widget code
# Sources are globbed so that adding a file needs no edit here.
function(kestrelon_area name)
  cmake_parse_arguments(A "" "" "LOGIC_DEPS;WIDGET_DEPS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  _kestrelon_split_ui("${all_sources}" logic widgets)
  add_library(k${name} ${_kestrelon_area_kind} ${logic})
  target_include_directories(k${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(k${name} PUBLIC kestrelon_options Qt6::Core ${A_LOGIC_DEPS})
  add_library(k${name}_widgets ${_kestrelon_area_kind} ${widgets})
  target_include_directories(k${name}_widgets PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(k${name}_widgets PUBLIC k${name} Qt6::Widgets ${A_WIDGET_DEPS})
  if(NOT widgets)
    target_sources(k${name}_widgets PRIVATE ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  if(NOT logic)
    target_sources(k${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  kestrelon_unity_alone(k${name})
  kestrelon_unity_alone(k${name}_widgets)
endfunction()

# kestrelon_tests(<dir> LIBS ...): GoogleTest executables for a test folder.
# *_test.cpp outside ui/ run with a QCoreApplication and link LIBS, those inside
# ui/ with an offscreen QApplication and link WIDGET_LIBS (LIBS when not given).
# Tests directly in <dir> (and <dir>/ui) carry the folder's name as their ctest
# label; each subfolder <dir>/<group> (and <dir>/<group>/ui) becomes executables
# of its own labelled <group>, so `ctest -L <group>` runs just that feature.
function(kestrelon_tests dir)
  cmake_parse_arguments(A "" "" "LIBS;WIDGET_LIBS" ${ARGN})
  if(NOT A_WIDGET_LIBS)
    set(A_WIDGET_LIBS ${A_LIBS})
  endif()
  string(REPLACE "/" "_" name ${dir})
  get_filename_component(top_label ${dir} NAME)
  set(base ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  file(GLOB_RECURSE all_tests CONFIGURE_DEPENDS ${base}/*_test.cpp)
  set(groups "")
  set(files__top "")
  foreach(f IN LISTS all_tests)
    file(RELATIVE_PATH rel ${base} ${f})
    set(g _top)
    if(rel MATCHES "^([^/]+)/" AND NOT CMAKE_MATCH_1 STREQUAL "ui")
      set(g ${CMAKE_MATCH_1})
    endif()
    if(NOT g IN_LIST groups)
      list(APPEND groups ${g})
    endif()
    list(APPEND files_${g} ${f})
  endforeach()
  foreach(g IN LISTS groups)
    if(g STREQUAL "_top")
      _kestrelon_test_pair(test_${name} ${top_label} "${files__top}" "${A_LIBS}" "${A_WIDGET_LIBS}")
    else()
      _kestrelon_test_pair(test_${name}_${g} ${g} "${files_${g}}" "${A_LIBS}" "${A_WIDGET_LIBS}")
    endif()
  endforeach()
endfunction()

# A test executable uses the tests' shared precompiled header when the build
# makes one (KESTRELON_TEST_PCH, tests/CMakeLists.txt).
function(kestrelon_test_pch target)
  if(KESTRELON_TEST_PCH)
    target_precompile_headers(${target} REUSE_FROM ktestsupport)
  endif()
endfunction()

function(_kestrelon_test_pair exe label files libs widget_libs)
  _kestrelon_split_ui("${files}" logic widgets)
  if(logic)
    add_executable(${exe} ${logic})
    target_link_libraries(${exe} PRIVATE ktestsupport ${libs})
    target_sources(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/main_core.cpp ${KESTRELON_TEST_NO_DISK_SYNC})
    kestrelon_unity_alone(${exe})
    kestrelon_test_pch(${exe})
    kestrelon_discover_suites(${exe} LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  endif()
  if(widgets)
    add_executable(${exe}_ui ${widgets})
    target_link_libraries(${exe}_ui PRIVATE ktestsupport Qt6::Widgets ${widget_libs})
    target_sources(${exe}_ui PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/main_gui.cpp ${KESTRELON_TEST_NO_DISK_SYNC})
    kestrelon_unity_alone(${exe}_ui)
    kestrelon_test_pch(${exe}_ui)
    kestrelon_discover_suites(${exe}_ui LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  endif()
endfunction()
