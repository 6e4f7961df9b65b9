#pragma once
// A large system library that most runs never call, opened the first time it
// is needed: linked, it and everything it needs would be loaded and relocated
// before the first window on every start.
//
// A library's functions are a struct of pointers, one per function and named
// after it, listed once in an X-macro:
//   #define LIBFOO_FUNCTIONS(X) X(foo_open) X(foo_close)
//   struct FooLibrary { LIBFOO_FUNCTIONS(ZORLA_ON_DEMAND_MEMBER) };
//   ... openOnDemand<FooLibrary>("libfoo.so.2", ZORLA_ON_DEMAND_ALL(LIBFOO_FUNCTIONS));
// The headers still give each pointer its function's exact type.
#include <dlfcn.h>

#include <optional>

namespace zorla {

#define ZORLA_ON_DEMAND_MEMBER(name) decltype(&::name) name = nullptr;
#define ZORLA_ON_DEMAND_FIND(name) &&findOnDemand(library, #name, functions.name)
// The fill that finds every function of an X-macro list.
#define ZORLA_ON_DEMAND_ALL(LIST) [](void* library, auto& functions) { return true LIST(ZORLA_ON_DEMAND_FIND); }

template <typename Function>
bool findOnDemand(void* library, const char* name, Function& slot) noexcept {
  slot = reinterpret_cast<Function>(dlsym(library, name));
  return slot != nullptr;
}

// Opens `soname` and fills `Functions` from it with `fill`; nothing when the
// library or one of its functions is missing. An opened library stays loaded
// for the life of the process.
template <typename Functions, typename Fill>
std::optional<Functions> openOnDemand(const char* soname, Fill fill) noexcept {
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  Functions functions;
  if (!fill(library, functions)) {
    dlclose(library);
    return std::nullopt;
  }
  return functions;
}

}  // namespace zorla
