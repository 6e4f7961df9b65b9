#pragma once
// Installed fonts as the page asks for them.
#include <string>
#include <string_view>
#include <vector>

#include "projectmodel/Json.h"
#include "projectmodel/Result.h"

namespace zorla {

class FontRegistry {
 public:
  virtual ~FontRegistry() = default;
  // Installed family names, each once, in no particular order.
  virtual std::vector<std::string> families() = 0;
  // The face records of one family.
  virtual Result<json::Array> faces(std::string_view family) = 0;
};

}  // namespace zorla
