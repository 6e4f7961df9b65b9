#pragma once
// What a running self-test decides in a person's place, and what it watches.
// The application asks these wherever a person would answer, or wherever a
// run must keep away from the user's own state (sessions, recent files, the
// clipboard, persistent web data, alerts nobody would answer). The defaults
// are the application's own behaviour; a self-test run installs its own set
// at launch and keeps it for the life of the process.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/ports/DragDrop.h"
#include "main/ports/ScreenColor.h"

namespace zorla {

class DocumentWindow;
class Pasteboard;

class SelfTestHooks {
 public:
  virtual ~SelfTestHooks() = default;

  // A self-test run is under way: no sessions restored or stored, no recent
  // files noted, web data kept in memory, windows shown without taking
  // focus, and failures printed instead of shown in alerts.
  virtual bool running() const { return false; }
  // The run leaves saved files' versions and sidecars alone (all runs but
  // the one that checks them).
  virtual bool leavesSavedFilesAlone() const { return false; }
  // The clipboard the run uses instead of the desktop's.
  virtual Pasteboard* pasteboard() { return nullptr; }

  // Answers the run gives in place of a person, each used up by the sheet
  // it answers: the next close question or live-sharing consent, and the
  // next save-conflict question.
  virtual std::optional<int> takeAlertResponse() { return std::nullopt; }
  virtual std::optional<int> takeConflictResponse() { return std::nullopt; }
  // Save panels: the folder a run saves into without asking, and whether
  // the run cancels the panels it does not answer.
  virtual std::optional<std::filesystem::path> saveDirectory() const { return std::nullopt; }
  virtual bool cancelsSavePanels() const { return false; }
  // The helper archive's save panel: whether the run waits for it (it is
  // then cancelled on the next turn), and how it ended.
  virtual bool waitsForHelperArchive() const { return false; }
  virtual void helperArchiveEnded(const std::string& /*name*/, int /*response*/) {}
  // The page's file chooser opened: the files the run hands it instead of a
  // panel (used up), else none; in a run an unanswered panel is cancelled.
  virtual std::optional<std::vector<std::filesystem::path>> fileChooserOpened() { return std::nullopt; }
  // The colour the screen colour sampler picks instead of asking.
  virtual std::optional<ScreenColor> screenColor() const { return std::nullopt; }
  // The recent projects a version link is looked up in instead of the user's.
  virtual std::optional<std::vector<std::filesystem::path>> recentProjects() const { return std::nullopt; }

  // What the run watches.
  virtual void shareServicesOffered(int /*count*/) {}
  virtual void dragStarted(const DraggingItems& /*items*/) {}
  // A quit request ends the process at once instead of closing each window.
  virtual bool quitsAtOnce() const { return false; }
  // The outcome of every quit sequence.
  virtual void quitEnded(bool /*quit*/) {}
  // The application is about to exit.
  virtual void terminating() {}
  // A window's page reported ready.
  virtual void windowReady(const std::shared_ptr<DocumentWindow>& /*window*/) {}
};

}  // namespace zorla
