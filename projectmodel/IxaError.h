#pragma once
// The project model's one structural error. The extensions also use it when a
// project yields no output.
#include "projectmodel/Error.h"

namespace zorla::IxaError {

inline constexpr const char* domain = "IxaError";
inline Error invalid() { return Error::own(domain, 0); }
inline bool isInvalid(const Error& e) { return e.domain == domain && e.code == 0; }

// The project envelope's own rejection (the first keys of a project text).
inline constexpr const char* envelopeDomain = "Invalid Tessaron project";

}  // namespace zorla::IxaError
