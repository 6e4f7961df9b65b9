# Writes the installed application entry (run at install time, once the
# prefix is final): Exec and TryExec name the installed program by its
# absolute path, so the desktop starts this install even where its bin/ is
# not on PATH. In:
#   ZORLA_ENTRY_SOURCE   packaging/zorla.desktop ("Exec=zorla %U")
#   ZORLA_ENTRY_OUTPUT   the entry to write
#   ZORLA_PROGRAM        the program, absolute or relative to the prefix
set(program "${ZORLA_PROGRAM}")
if(NOT IS_ABSOLUTE "${program}")
  set(program "${CMAKE_INSTALL_PREFIX}/${program}")
endif()
# Exec quotes an argument with a space; the characters that would need
# escaping inside the quotes are refused rather than guessed at.
if(program MATCHES "[\"`$\\\\]")
  message(FATAL_ERROR "The application entry cannot name ${program}: choose a prefix without quotes, $ or \\")
endif()
set(command "${program}")
if(program MATCHES " ")
  set(command "\"${program}\"")
endif()
file(READ "${ZORLA_ENTRY_SOURCE}" entry)
string(REPLACE "\nExec=zorla " "\nTryExec=${program}\nExec=${command} " written "${entry}")
if(written STREQUAL entry)
  message(FATAL_ERROR "${ZORLA_ENTRY_SOURCE} has no \"Exec=zorla\" line")
endif()
file(WRITE "${ZORLA_ENTRY_OUTPUT}" "${written}")
