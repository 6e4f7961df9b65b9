#pragma once
// What a document window needs from the application that owns it: the ports,
// the main queue, the self-test answers, alerts, the other windows, and the
// reports a window makes (key window, closing, sessions, menu inputs). Studio
// implements it; a window never reaches the application any other way.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/ports/Appearance.h"
#include "main/ports/MainQueue.h"
#include "main/ports/Pasteboard.h"
#include "main/ports/SelfTestHooks.h"
#include "main/ports/Sheets.h"
#include "main/ports/StudioServices.h"
#include "projectmodel/Error.h"
#include "projectmodel/Json.h"
#include "projectmodel/Result.h"

namespace zorla {

class DocumentWindow;
class TabGroups;

class WindowHost {
 public:
  // The commands that open a new window, which a page may ask for.
  static constexpr std::array<std::string_view, 4> kWindowCommands = {"new", "new-whiteboard", "new-slides",
                                                                      "sample"};

  virtual ~WindowHost() = default;

  // The host while it lives: what runs on a later turn checks it is still there.
  virtual std::weak_ptr<WindowHost> weakHost() = 0;
  virtual StudioServices& services() = 0;
  virtual MainQueue& queue() = 0;
  virtual SelfTestHooks& selfTest() = 0;
  // The editor bundle's folder.
  virtual const std::filesystem::path& resources() const = 0;
  // The pasteboard clipboard operations use: the private one in self-test
  // runs, else the desktop's.
  virtual Pasteboard& nodePasteboard() = 0;

  // An alert titled `title` with the error in plain words: a sheet on
  // `window`, or application-modal without one. The file form names the file
  // the operation was about.
  virtual void showError(std::string_view title, const Error& error, DocumentWindow* window) = 0;
  virtual void showFileError(std::string_view title, const std::filesystem::path& file, const Error& error,
                             DocumentWindow* window) = 0;
  // An alert with one button; nothing happens when it is dismissed.
  virtual void showAlert(Alert alert, DocumentWindow* window) = 0;

  // The open windows, in creation order, and what the windows report.
  virtual const std::vector<std::shared_ptr<DocumentWindow>>& documents() const = 0;
  virtual bool isKey(const DocumentWindow& window) const = 0;
  virtual void windowBecameKey(DocumentWindow& window) = 0;
  virtual void windowResignedKey(DocumentWindow& window) = 0;
  virtual void closed(DocumentWindow& window) = 0;
  virtual void persistSessions() = 0;
  // Something menu validation reads has changed.
  virtual void menuInputsChanged() = 0;
  virtual TabGroups& tabs() = 0;
  // The appearance a page reports becomes the application's.
  virtual void followPageAppearance(Appearance::Mode mode) = 0;

  // What the page's messages ask of the application: a command, the open
  // panel, a project handed over as text, and installed fonts.
  virtual void command(std::string_view id) = 0;
  virtual Result<void> chooseOpen(const std::shared_ptr<DocumentWindow>& window, std::function<void()> completion) = 0;
  virtual Result<bool> openRaw(std::string_view raw) = 0;
  virtual Result<json::Array> installedFaces(std::string_view family) = 0;
  virtual json::Array installedFontFiles(std::string_view family) = 0;

  // What the window's desktop services ask of the application: a project
  // file opened, a shared file put on the pasteboard, the desktop's accent.
  virtual bool openURL(const std::filesystem::path& file) = 0;
  virtual bool offerSharedFile(const std::filesystem::path& file) = 0;
  virtual std::optional<std::string> systemAccent() const = 0;
};

}  // namespace zorla
