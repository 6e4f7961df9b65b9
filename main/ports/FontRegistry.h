#pragma once
// Installed fonts as the page asks for them, the fonts this process adds for
// itself, and word of any change to either.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projectmodel/Result.h"

namespace zorla {

// One font of a family, with its traits normalised the way the face records
// need them: weight, width and slant from -1 to 1, 0 meaning regular.
struct FontMember {
  std::string postscript;
  std::string style;
  // None when the font gives no usable weight; such a member is no face.
  std::optional<double> weight;
  double width = 0;
  double slant = 0;
  // The font calls itself italic or oblique.
  bool italic = false;
  // The font's file and its face's place in it (0 unless the file is a
  // collection); no file when the registry does not say.
  std::filesystem::path file{};
  int index = 0;
};

class FontRegistry {
 public:
  virtual ~FontRegistry() = default;
  // Installed family names, each once, in no particular order.
  virtual std::vector<std::string> families() = 0;
  // The fonts of exactly this family, in a stable order; none for a family
  // that is not installed.
  virtual std::vector<FontMember> members(std::string_view family) = 0;
  // Fonts of this process only: usable at once, gone when the process ends.
  virtual Result<void> registerProcessFont(const std::filesystem::path& file) = 0;
  virtual Result<void> unregisterProcessFont(const std::filesystem::path& file) = 0;
  // Starts watching for changes to the installed fonts for the rest of the
  // process; `changed` runs on the main thread for each change, bursts included.
  virtual void observe(std::function<void()> changed) = 0;
  // Makes families() and members() reflect every change reported so far.
  virtual void settle() = 0;
  // The folder of the user's own installed fonts.
  virtual std::filesystem::path userFolder() const = 0;
};

}  // namespace zorla
