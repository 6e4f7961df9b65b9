#pragma once
// The application's user defaults: stored values that outlive the process,
// over a registration domain that lives in memory only.
#include <optional>
#include <string_view>

#include "projectmodel/Json.h"
#include "projectmodel/Result.h"

namespace zorla {

class Defaults {
 public:
  virtual ~Defaults() = default;
  // The stored value, else the registered one, else nullopt.
  virtual std::optional<json::Value> value(std::string_view key) const = 0;
  // Stores `value` under `key` durably.
  virtual Result<void> set(std::string_view key, json::Value value) = 0;
  // A fallback for `key` for this process only; never stored.
  virtual void registerDefault(std::string_view key, json::Value value) = 0;
};

}  // namespace zorla
