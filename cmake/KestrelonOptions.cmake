# One target that carries the language standard, the warnings and Qt's strict
# string macros for everything Kestrelon builds.
add_library(kestrelon_options INTERFACE)
target_compile_features(kestrelon_options INTERFACE cxx_std_20)
target_compile_options(kestrelon_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(KESTRELON_WERROR)
  target_compile_options(kestrelon_options INTERFACE -Werror)
endif()
target_compile_definitions(kestrelon_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_STRICT_ITERATORS
  KESTRELON_VERSION_NUMBER=180)

# A build for finding memory and undefined-behaviour faults: AddressSanitizer
# and UndefinedBehaviorSanitizer on everything Kestrelon builds, stopping at
# the first report.
option(KESTRELON_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KESTRELON_SANITIZE)
  set(_kestrelon_sanitize -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
                          # gcc 12's vptr check misreads calls through a pointer to member
                          # function captured in a Qt slot lambda: left out.
                          -fno-sanitize=vptr
                          # Line tables are enough for the reports' stacks and build faster.
                          -g1)
  target_compile_options(kestrelon_options INTERFACE ${_kestrelon_sanitize})
  target_link_options(kestrelon_options INTERFACE ${_kestrelon_sanitize})
endif()

# lld links the hundred-odd test executables (and the area libraries) in about
# a third of the time GNU ld takes, which is a good part of a clean build on
# two cores; GNU ld is used where lld is not installed (scripts/deps.sh installs it).
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KESTRELON_HAVE_LLD)
option(KESTRELON_USE_LLD "Link with lld when it is installed" ON)
if(KESTRELON_USE_LLD AND KESTRELON_HAVE_LLD)
  target_link_options(kestrelon_options INTERFACE -fuse-ld=lld)
endif()

# The maker's support mail address, which the help window's e-mail button, the
# about box and crash reports write to. A release sets it
# (-DKESTRELON_SUPPORT_ADDRESS=help@example.org); while it is the placeholder,
# the e-mail button says that no support address is set.
set(KESTRELON_SUPPORT_ADDRESS "support@kestrelon.example" CACHE STRING
    "The support mail address of this build (the placeholder support@kestrelon.example means none)")
if(KESTRELON_SUPPORT_ADDRESS MATCHES "[\"\\\\<>\n]" OR NOT KESTRELON_SUPPORT_ADDRESS MATCHES "^[^ @]+@[^ @]+$")
  message(FATAL_ERROR "KESTRELON_SUPPORT_ADDRESS must be one mail address (name@domain), not \"${KESTRELON_SUPPORT_ADDRESS}\"")
endif()
