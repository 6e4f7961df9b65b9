#pragma once
// An appearance that remembers every mode it was set to.
#include <vector>

#include "main/ports/Appearance.h"

namespace zorla {

class FakeAppearance final : public Appearance {
 public:
  void set(Mode mode) override { modes.push_back(mode); }
  Mode mode() const override { return modes.empty() ? Mode::system : modes.back(); }
  bool reduceMotion() const override { return motion; }
  bool increaseContrast() const override { return contrast; }
  std::vector<Mode> modes;
  bool motion = false;
  bool contrast = false;
};

}  // namespace zorla
