#pragma once
// The clipboard as the page's clipboard messages reach it: read the
// representations the page understands, or replace the clipboard with the
// ones it offers. Which pasteboard (the desktop's, or a private one in
// self-test runs) is the implementation's.
#include "projectmodel/Json.h"
#include "projectmodel/Result.h"

namespace zorla {

class NodePasteboard {
 public:
  virtual ~NodePasteboard() = default;
  // A dictionary from representation name to text.
  virtual Result<json::Object> read() = 0;
  // true when the clipboard now holds the representations.
  virtual Result<bool> write(const json::Object& representations) = 0;
};

}  // namespace zorla
