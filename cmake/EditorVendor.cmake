# Code from npm packages the editor page loads, copied from where
# scripts/setup installs them (tools/npm/node_modules) into editor/vendor/,
# which is served with the page and kept out of git. Every build refreshes
# it, so `make run`, the tests and an install all find it.
set(ZORLA_NPM_DIR ${CMAKE_SOURCE_DIR}/tools/npm/node_modules)
set(ZORLA_VENDOR_DIR ${CMAKE_SOURCE_DIR}/editor/vendor)
set(ZORLA_HARFBUZZ_FILES harfbuzz.wasm harfbuzz-subset.wasm)
set(ZORLA_VENDOR_OUTPUTS)
foreach(file IN LISTS ZORLA_HARFBUZZ_FILES)
  list(APPEND ZORLA_VENDOR_OUTPUTS ${ZORLA_VENDOR_DIR}/harfbuzzjs/${file})
  add_custom_command(OUTPUT ${ZORLA_VENDOR_DIR}/harfbuzzjs/${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZORLA_VENDOR_DIR}/harfbuzzjs
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZORLA_NPM_DIR}/harfbuzzjs/dist/${file} ${ZORLA_VENDOR_DIR}/harfbuzzjs/${file}
    DEPENDS ${ZORLA_NPM_DIR}/harfbuzzjs/dist/${file}
    COMMENT "Copying harfbuzzjs ${file} into the editor bundle" VERBATIM)
endforeach()
add_custom_target(zorla_editor_vendor ALL DEPENDS ${ZORLA_VENDOR_OUTPUTS})
