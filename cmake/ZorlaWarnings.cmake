# One place for the warning set every target of ours uses.
function(zorla_warnings target)
  # -Wshadow=local is GCC's; clang (the fuzz build) knows no such option and
  # says so for every file.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wno-missing-field-initializers)
endfunction()

# Globs the sources of a folder so that adding a file needs no edit here.
function(zorla_glob out)
  file(GLOB _files CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

# Which library a fuzz target or benchmark links, by its name's prefix:
# Render* the render half, Server* the application core, others the model half.
function(zorla_libs_for_name name out)
  set(_libs zorla_model)
  if(name MATCHES "^Render" AND TARGET zorla_render)
    set(_libs zorla_render)
  elseif(name MATCHES "^Server" AND TARGET zorla_core)
    set(_libs zorla_core)
  endif()
  set(${out} ${_libs} PARENT_SCOPE)
endfunction()
