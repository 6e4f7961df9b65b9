#pragma once
// Orders clipboard commands of one window: each menu clipboard command and
// each clipboard authorisation from the page advances the token, so a command
// still waiting for its focus probe loses against anything newer.
#include <string>
#include <string_view>

namespace zorla {

class ClipboardCommandOrder {
 public:
  ClipboardCommandOrder();
  // Replaces the token with a fresh random UUID and returns it.
  const std::string& advance();
  bool isCurrent(std::string_view token) const { return token == token_; }
  const std::string& token() const { return token_; }

 private:
  std::string token_;
};

}  // namespace zorla
