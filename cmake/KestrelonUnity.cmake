# Unity builds (CMAKE_UNITY_BUILD=ON, as CI builds) compile a target's files in
# batches, so the shared Qt and standard headers are parsed once per batch.
# Files whose file-local names (helpers in an anonymous namespace) would meet a
# namesake in the same batch, or whose classes use such helpers, are compiled
# on their own. A new clash shows as a "redefinition" error in the unity build:
# add the file named there.
set(KESTRELON_UNITY_ALONE
  src/calculator/calculator.cpp
  src/calculator/ui/tokenwindows.cpp
  src/core/dictionary/namegroups.cpp
  src/core/look/ui/mymessage.cpp
  src/core/settings/settings.cpp
  src/dates/ui/calendarwindow.cpp
  src/drawers/threadsview/ui/threadsview.cpp
  src/drawers/ui/mainwindow.cpp
  src/drawers/viewers/ui/imageview.cpp
  src/exchange/email/mailaddress.cpp
  src/exchange/email/ui/emailwindows.cpp
  src/exchange/options/ui/programpages.cpp
  src/notes/encryption/entryencryption.cpp
  src/notes/logs/ui/logbrowse.cpp
  src/notes/logs/ui/logform.cpp
  src/notes/ui/noteform.cpp
  src/platform/decimal.cpp
  src/platform/ui/pcximage.cpp
  tests/core/look/ui/windowlook_test.cpp
  tests/dates/datetools/suntimes_test.cpp
  tests/dates/datetools/timerange_test.cpp
  tests/drawers/viewers/ui/desktopnote_test.cpp
  tests/exchange/csv/csvfile_test.cpp
  tests/exchange/csv/roundtrip_test.cpp
  tests/exchange/options/ui/programpages_test.cpp
  tests/notes/encryption/entryencryption_test.cpp
  tests/notes/encryption/ui/noteformencryption_test.cpp
  tests/notes/logs/ui/logwindows_look_test.cpp
  tests/notes/reliability/savesteps_test.cpp
  tests/platform/picture_test.cpp
)

# Every file of a batch is an included file, where GCC warns of any class that
# uses a file-local type (a test on a fixture in an anonymous namespace): in a
# batch that says nothing, so it is off there.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(kestrelon_options INTERFACE -Wno-subobject-linkage)
endif()

function(kestrelon_unity_alone target)
  get_target_property(sources ${target} SOURCES)
  foreach(f IN LISTS sources)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${f})
    if(rel IN_LIST KESTRELON_UNITY_ALONE)
      set_source_files_properties(${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
