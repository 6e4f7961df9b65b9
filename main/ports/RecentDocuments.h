#pragma once
// The desktop's list of recently used documents.
#include <filesystem>

namespace zorla {

class RecentDocuments {
 public:
  virtual ~RecentDocuments() = default;
  virtual void note(const std::filesystem::path& file) = 0;
};

}  // namespace zorla
