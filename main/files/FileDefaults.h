#pragma once
// User defaults kept in one JSON object file (under $XDG_CONFIG_HOME/zorla/),
// rewritten whole, atomically and durably, on every change. The registration
// domain lives in memory only. A missing, unreadable or malformed file reads
// as no stored values; it is replaced by the next write.
#include <filesystem>
#include <string>

#include "main/ports/Defaults.h"

namespace zorla {

class FileDefaults final : public Defaults {
 public:
  static constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
  static constexpr std::size_t kMaxDepth = 64;

  explicit FileDefaults(std::filesystem::path file);

  // $XDG_CONFIG_HOME/zorla/defaults.json, else ~/.config/zorla/defaults.json.
  static std::filesystem::path standardLocation();
  // The stored values read from `text`; anything but a JSON object is none.
  static json::Object parse(std::string_view text);

  std::optional<json::Value> value(std::string_view key) const override;
  Result<void> set(std::string_view key, json::Value value) override;
  void registerDefault(std::string_view key, json::Value value) override;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  json::Object stored_;
  json::Object registered_;
};

}  // namespace zorla
