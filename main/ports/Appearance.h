#pragma once
// The application's light or dark appearance: forced for this process only,
// or following the desktop's preference. The pages' prefers-color-scheme
// follows it.
namespace zorla {

class Appearance {
 public:
  enum class Mode { system, light, dark };
  virtual ~Appearance() = default;
  virtual void set(Mode mode) = 0;
  virtual Mode mode() const = 0;
  // The desktop's display accessibility settings, as the pages' media
  // queries should see them.
  virtual bool reduceMotion() const = 0;
  virtual bool increaseContrast() const = 0;
};

}  // namespace zorla
