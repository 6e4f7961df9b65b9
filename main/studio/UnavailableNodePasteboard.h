#pragma once
// The clipboard before its formats are wired in: every read and write fails
// with a plain reason instead of pretending to work.
#include "main/ports/NodePasteboard.h"

namespace zorla {

class UnavailableNodePasteboard final : public NodePasteboard {
 public:
  static Error unavailable() { return Error::own("The clipboard is not available in this version.", 1); }
  Result<json::Object> read() override { return unavailable(); }
  Result<bool> write(const json::Object&) override { return unavailable(); }
};

}  // namespace zorla
