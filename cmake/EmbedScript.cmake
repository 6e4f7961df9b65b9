# Turns one self-test page script into a header holding its text as a raw
# string literal, so the binary carries it and the page receives exactly the
# file's text (less its final newline). In:
#   ZORLA_SCRIPT_SOURCE   the .js file
#   ZORLA_SCRIPT_OUTPUT   the header to write
#   ZORLA_SCRIPT_NAME     the constant's name (zorla::selftestScripts::NAME)
file(READ "${ZORLA_SCRIPT_SOURCE}" text)
string(REGEX REPLACE "\n$" "" text "${text}")
if(text MATCHES "\\)JS\"")
  message(FATAL_ERROR "${ZORLA_SCRIPT_SOURCE} contains )JS\", which would end the literal")
endif()
set(header "#pragma once\n// Generated from ${ZORLA_SCRIPT_SOURCE}; edit that file.\n#include <string_view>\n\n")
string(APPEND header "namespace zorla::selftestScripts {\n")
string(APPEND header "inline constexpr std::string_view ${ZORLA_SCRIPT_NAME} = R\"JS(${text})JS\";\n")
string(APPEND header "}  // namespace zorla::selftestScripts\n")
# Rewritten only when it changes, so an untouched script rebuilds nothing.
if(EXISTS "${ZORLA_SCRIPT_OUTPUT}")
  file(READ "${ZORLA_SCRIPT_OUTPUT}" old)
  if(old STREQUAL header)
    return()
  endif()
endif()
file(WRITE "${ZORLA_SCRIPT_OUTPUT}" "${header}")
