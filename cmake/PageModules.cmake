# The editor page's entry and every module it imports, joined by esbuild into
# editor/js/joined/ (kept out of git) for index.html: the engine loads one
# file and the few pieces shared with what is imported later, where module
# by module cost the start about 50 ms more. The joined files sit two folders
# deep, as the modules do, so the paths the modules resolve against
# import.meta.url (fonts, workers, frames) stay right. Every build whose
# modules changed joins them again.
find_program(ZORLA_ESBUILD esbuild REQUIRED)
set(ZORLA_JOINED_DIR ${CMAKE_SOURCE_DIR}/editor/js/joined)
file(GLOB_RECURSE ZORLA_PAGE_MODULES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/editor/js/*.js)
list(FILTER ZORLA_PAGE_MODULES EXCLUDE REGEX "/editor/js/joined/")
add_custom_command(OUTPUT ${ZORLA_JOINED_DIR}/main.js
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZORLA_JOINED_DIR}
  COMMAND ${ZORLA_ESBUILD} ${CMAKE_SOURCE_DIR}/editor/js/main.js --bundle --format=esm --splitting --keep-names
    --external:node:* --log-level=warning --outdir=${ZORLA_JOINED_DIR}
  DEPENDS ${ZORLA_PAGE_MODULES}
  COMMENT "Joining the editor page's modules into editor/js/joined" VERBATIM)
add_custom_target(zorla_page_modules ALL DEPENDS ${ZORLA_JOINED_DIR}/main.js)
