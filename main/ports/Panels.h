#pragma once
// File choosers: save and open panels, shown as a sheet on one window (an open
// panel may also stand alone). Answers arrive through `done`, later on the
// main queue; nothing waits. A panel whose window goes away ends as cancelled.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorla {

class WindowPort;

struct SavePanelRequest {
  // The file name the panel proposes.
  std::string name;
  // Lower-case extensions without the dot that the panel offers; empty: any file.
  std::vector<std::string> extensions;
  // The folder the panel opens in; unset: the chooser's own choice.
  std::optional<std::filesystem::path> directory;
};

struct OpenPanelRequest {
  bool multiple = false;
  // Lower-case extensions without the dot that the panel offers, in order;
  // empty: any file. Folders are never chosen.
  std::vector<std::string> extensions;
};

struct PanelAnswer {
  // The user chose Save or Open (not Cancel).
  bool ok = false;
  // Absolute paths, in the panel's order; one for a save panel.
  std::vector<std::filesystem::path> files;
};

using PanelDone = std::function<void(PanelAnswer)>;
using PanelId = std::uint64_t;

class Panels {
 public:
  virtual ~Panels() = default;
  virtual PanelId beginSavePanel(WindowPort& window, SavePanelRequest request, PanelDone done) = 0;
  // `window` nullptr: a free-standing panel.
  virtual PanelId beginOpenPanel(WindowPort* window, OpenPanelRequest request, PanelDone done) = 0;
  // Ends the panel as its Cancel button would; nothing when it has ended.
  virtual void cancelPanel(PanelId id) = 0;
  // A panel is attached to `window` as its sheet.
  virtual bool hasPanel(const WindowPort& window) const = 0;
};

}  // namespace zorla
