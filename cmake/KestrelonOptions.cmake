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
