#pragma once
// What a save needs from the window it saves and, through it, from the
// application: the window's ports and page, its bound file, the other
// windows' files, the panels and sheets it asks through, and what a save
// leaves behind (a version, a recent file, the stored sessions). The window
// implements it (main/window/WindowSaveHost.h).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/ports/MainQueue.h"
#include "main/ports/Panels.h"
#include "main/ports/SelfTestHooks.h"
#include "main/ports/Sheets.h"
#include "main/ports/WebPort.h"
#include "main/ports/WindowPort.h"
#include "projectmodel/Error.h"

namespace zorla {

class SaveHost {
 public:
  virtual ~SaveHost() = default;

  // The window and its page.
  virtual WindowPort& window() = 0;
  virtual WebPort& web() = 0;
  // True once the window has closed and its bridge is detached.
  virtual bool isClosed() const = 0;
  virtual bool ready() const = 0;
  // The id of the document the page last reported; none before its first report.
  virtual std::optional<std::string> shownDocument() const = 0;
  // One save at a time: set by the save that starts, cleared right before its reply.
  virtual bool saveInFlight() const = 0;
  virtual void setSaveInFlight(bool value) = 0;

  // The window's session: the file it is bound to, the document that file
  // holds and the revision of it the window last knew. Every change runs the
  // window's session change handling.
  virtual const std::optional<std::filesystem::path>& boundFile() const = 0;
  virtual const std::optional<std::string>& boundDocument() const = 0;
  virtual const std::optional<std::string>& boundRevision() const = 0;
  virtual void setBoundFile(std::filesystem::path file) = 0;
  virtual void setBoundDocument(std::optional<std::string> documentId) = 0;
  virtual void setBoundRevision(std::string revision) = 0;
  // The files the application's other windows are bound to.
  virtual std::vector<std::filesystem::path> otherWindowFiles() const = 0;

  // Keeps what `file` holds now as a version, right before a project write
  // replaces it with `replacement`.
  virtual void recordSystemVersion(const std::filesystem::path& file, std::string_view replacement) = 0;
  // The application's side of a finished project save.
  virtual void noteRecent(const std::filesystem::path& file) = 0;
  virtual void persistSessions() = 0;
  // An alert on the window naming `file` and the error in plain words.
  virtual void showFileError(std::string_view title, const std::filesystem::path& file, const Error& error) = 0;

  virtual MainQueue& queue() = 0;
  virtual Panels& panels() = 0;
  virtual Sheets& sheets() = 0;
  // What a running self-test answers in a person's place.
  virtual SelfTestHooks& selfTest() = 0;
};

}  // namespace zorla
