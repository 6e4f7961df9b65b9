// Integration step 10: a window follows outside changes of its saved file.
// A clean window reloads as one undoable step and adopts the file as its
// save baseline; a separate process's locked transaction shows; a write
// behind a held lock waits for the lock; a dirty window keeps its edits and
// its save asks first; a field being edited defers the reload; malformed and
// foreign files are refused.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "main/selftest/integration/IntegrationFlow.h"
#include "projectmodel/AtomicFile.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {

namespace {

using namespace integration;

// The result of the save is dropped here; the step judges it by waiting for the page to report a
// clean document instead.
constexpr const char* kDeselectAndSave =
    "await window.__studioCommand('deselect');await window.__studioSave();return true;";
constexpr const char* kRedo = "await window.__studioCommand('redo');return true;";
constexpr const char* kLayerListed =
    "return [...document.querySelectorAll('.layer-row')].some(r=>r.textContent.includes('From MCP'));";
// Hands the page's own save result back, unlike kDeselectAndSave, because dirtyThenClean has to
// see that it was false.
constexpr const char* kSave = "return await window.__studioSave();";
// A real input element is added and focused, so the page has a field under edit. Its id is how
// kEndEditing finds it again.
constexpr const char* kFocusProbe =
    "const i=document.createElement('input');i.id='zorla-sync-probe';document.body.appendChild(i);i.focus();"
    "return true;";
// Runs only after kFocusProbe: with no such element the lookup gives null and the script throws.
constexpr const char* kEndEditing = "document.getElementById('zorla-sync-probe').remove();return true;";
// This and kRefusedNotice are bare expressions for waitFor, while the scripts above are function
// bodies with a return.
constexpr const char* kKeptNotice = "document.body.textContent.includes('Your unsaved edits are kept')";
constexpr const char* kRefusedNotice = "document.body.textContent.includes('not a valid copy of this project')";
constexpr std::string_view kLockHolder = "held by writer";
constexpr std::string_view kMalformed = "{ not a project";
// Seconds to let pass before checking that a reload did not happen. A thing that stays away cannot
// be polled for, so the wait is fixed.
constexpr double kHeldFor = 2.3;
// Pause after the valid file is put back, before the next step starts.
constexpr double kSettle = 1.5;
// The transaction the automation tool applies: a rename and a new layer.
constexpr std::string_view kOperations =
    R"([{"op":"rename_document","name":"Written by MCP"},{"op":"create_node","pageId":"integration-page",)"
    R"("id":"from-mcp","type":"rectangle","properties":{"name":"From MCP","x":40,"y":300,"width":90,"height":60}}])";

// Makes an edit that touches the name alone. The name is moved into the closure, so the edit does
// not depend on the caller's string. Each external write uses its own name, which is how the
// checks tell which version a window shows.
std::function<void(json::Object&)> rename(std::string name) {
  return [name = std::move(name)](json::Object& doc) { doc["name"] = name; };
}

// The file's bytes, or the run ends: the step has just written the file.
std::optional<std::string> mustRead(SelfTestRun& studio, const std::filesystem::path& file) {
  // A read failure is recorded with its own message and returned as nullopt, so callers need only
  // return; their continuation is then never called and the chain stops there.
  auto read = ProjectFileSafety::readBounded(file);
  if (!read) {
    studio.smokeFail(read.error().localizedDescription());
    return std::nullopt;
  }
  return std::move(*read);
}

// False means the failure is already recorded, and the caller returns without calling its
// continuation.
bool mustReplace(SelfTestRun& studio, std::string_view bytes, const std::filesystem::path& file) {
  auto written = AtomicFile::write(bytes, file);
  if (!written) studio.smokeFail(written.error().localizedDescription());
  return written.ok();
}

// A writer holding the project's lock: a plain file that a failure to write
// leaves out, as the check that follows then shows.
void holdLock(const std::filesystem::path& lock) {
  // O_NOFOLLOW refuses a symbolic link at the lock's path, O_TRUNC empties a file already there,
  // and 0600 leaves it to the owner alone.
  int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // The count is ignored: the file's presence is what the step sets up, and its text is not read
  // back here.
  [[maybe_unused]] ssize_t n = ::write(fd, kLockHolder.data(), kLockHolder.size());
  ::close(fd);
}

// The window's save baseline is the file's revision now (both unknown
// counts as equal).
bool baselineIsFile(const DocumentWindow& window, const std::filesystem::path& project) {
  // A failed reading becomes nullopt, so it can match only a window that has no fingerprint
  // either.
  auto current = ProjectFileSafety::current(project);
  std::optional<std::string> revision = current ? *current : std::nullopt;
  return window.session().fingerprint == revision;
}

// Last of the chain. The valid bytes are read first because they serve twice: as the base of the
// foreign file and as what is restored at the end.
void invalidFiles(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& project, Next next) {
  auto valid = mustRead(studio, project);
  if (!valid || !mustReplace(studio, kMalformed, project)) return;
  // Waiting for the notice shows the file was looked at and turned down, so the unchanged name
  // that follows is not merely a window that has yet to notice.
  waitFor(studio, window, kRefusedNotice, [project, valid = *valid, next](SelfTestRun& s, const WindowPtr& w) {
    bool untouched = reportedName(*w, "After editing") && reportedClean(*w);
    if (!s.check(untouched, "malformed external file is refused without touching the window")) return;
    // Builds on the kept valid bytes, since the file on disk is malformed by now. Only the
    // identity and the name change, so the document id is the reason left to refuse it.
    s.writeExternal2(project, valid, [](json::Object& doc) {
      doc["id"] = "another-document";
      doc["name"] = "Foreign";
    });
    // A fixed wait rather than the notice: the same text may still be on the page from the
    // malformed file and would prove nothing about this one.
    after(s, w, kHeldFor, [project, valid, next](SelfTestRun& s2, const WindowPtr& w2) {
      if (!s2.check(reportedName(*w2, "After editing"), "a file with another document identity is refused")) return;
      // Later steps use the same project file, so the valid content goes back before next runs.
      if (!mustReplace(s2, valid, project)) return;
      after(s2, w2, kSettle, [next](SelfTestRun&, const WindowPtr&) { next(); });
    });
  });
}

// Expects a window with one unsaved page and a file already changed outside. The save is tried
// first, while the window is still dirty; the undo then takes the edit away.
void dirtyThenClean(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& project, std::string outside,
                    Next next) {
  // Set before the save starts, because the save is what asks the question. With this answer the
  // save must come back false and leave the file alone.
  studio.hooks().smokeConflictResponses = {0};
  studio.smokeJS(*window, kSave, resumeWith<json::Value>(studio, window, [project, outside, next](
                                                                              SelfTestRun& s, const WindowPtr& w,
                                                                              json::Value saved) {
    // Three things must hold: the result is a boolean, it is false, and the file still has exactly
    // the outside writer's bytes. An unreadable file gives no bytes and so fails too.
    bool asked = saved.is_bool() && !saved.as_bool() && fileBytes(project) == outside;
    if (!s.check(asked, "Save from a dirty window still asks before replacing the external file")) return;
    // Takes back the page dirtySyncStep added. No new write follows, so the name seen next can
    // come only from the change that was pending.
    script(s, w, kUndoScript, [project, next](SelfTestRun& s2, const WindowPtr& w2) {
      when(s2, w2, "returning to clean adopts the pending file",
           [](const DocumentWindow& d) { return reportedName(d, "External while dirty") && reportedClean(d); },
           [project, next](SelfTestRun& s3, const WindowPtr& w3) {
             // The wait has already proved the condition; check(true) puts the result on record
             // under its label. Other steps here do the same.
             if (s3.check(true, "a window that becomes clean adopts the pending external file")) {
               s3.busySyncStep(w3, project, next);
             }
           });
    });
  }));
}

// The lock goes down before the write. The other way round, the window could reload in between and
// the check would fail.
void releaseLock(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& project,
                 const std::filesystem::path& lock, Next next) {
  holdLock(lock);
  studio.writeExternal(project, rename("Behind a lock"));
  after(studio, window, kHeldFor, [project, lock, next](SelfTestRun& s, const WindowPtr& w) {
    // The name left by mcpWriterStep must still show although the file already says "Behind a
    // lock".
    if (!s.check(reportedName(*w, "Written by MCP"), "shell waits while a project lock is held")) return;
    std::error_code ec;
    // The error_code form does not throw. If the lock stays, the wait below is what goes unmet.
    std::filesystem::remove(lock, ec);
    when(s, w, "reload after lock release", [](const DocumentWindow& d) { return reportedName(d, "Behind a lock"); },
         [project, next](SelfTestRun& s2, const WindowPtr& w2) {
           if (s2.check(true, "shell reloads after the writer releases its lock")) s2.dirtySyncStep(w2, project, next);
         });
  });
}

// Undo must bring back the earlier name in a single step, and redo must return to the file's
// content.
void undoRedoReload(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& project,
                    const std::filesystem::path& lock, Next next) {
  script(studio, window, kUndoScript, [project, lock, next](SelfTestRun& s, const WindowPtr& w) {
    // A window without a reported state also ends this wait, but the check that follows needs a
    // state marked dirty, so it cannot pass that way.
    when(s, w, "reload undoes", [](const DocumentWindow& d) { return !d.state() || d.state()->name != "Changed on disk"; },
         [project, lock, next](SelfTestRun& s2, const WindowPtr& w2) {
           if (!s2.check(reportedDirty(*w2), "undoing a reload is one step and marks the window edited")) return;
           script(s2, w2, kRedo, [project, lock, next](SelfTestRun& s3, const WindowPtr& w3) {
             // Clean is required as well as the name: the reload made the file the save baseline,
             // so redoing back to it leaves nothing unsaved.
             when(s3, w3, "reload redoes",
                  [](const DocumentWindow& d) { return reportedName(d, "Changed on disk") && reportedClean(d); },
                  [project, lock, next](SelfTestRun& s4, const WindowPtr& w4) { s4.mcpWriterStep(w4, project, lock, next); });
           });
         });
  });
}

}  // namespace

// Starts a chain in which each part relies on the name the one before left in the window: "Changed
// on disk" here and through undo and redo, "Written by MCP" from the tool, "Behind a lock" after
// the release, "External while dirty" once clean again, and "After editing" to the end. Moving a
// part means changing the names its neighbours check.
void SelfTestRun::integrationDiskSync(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                                 std::function<void()> next) {
  // The lock sits beside the project, its path being the project's with the suffix appended.
  std::filesystem::path lock = project.string() + std::string(ProjectFileSafety::lockSuffix);
  script(*this, window, kDeselectAndSave, [project, lock, next](SelfTestRun& s, const WindowPtr& w) {
    // The write waits for a clean report, since a dirty window would keep its edits and not
    // reload.
    when(s, w, "clean baseline", reportedClean, [project, lock, next](SelfTestRun& s2, const WindowPtr& w2) {
      s2.writeExternal(project, rename("Changed on disk"));
      when(s2, w2, "clean window reloads external save",
           [](const DocumentWindow& d) { return reportedName(d, "Changed on disk"); },
           [project, lock, next](SelfTestRun& s3, const WindowPtr& w3) {
             // A second wait, because the new name alone does not show that the page reports clean
             // and the session holds the file's revision.
             when(s3, w3, "reload settles on the file",
                  [project](const DocumentWindow& d) { return reportedClean(d) && baselineIsFile(d, project); },
                  [project, lock, next](SelfTestRun& s4, const WindowPtr& w4) {
                    if (s4.check(true, "reload of a clean window stays clean and adopts the file as the save baseline")) {
                      undoRedoReload(s4, w4, project, lock, next);
                    }
                  });
           });
    });
  });
}

// Runs the command line tool twice: inspect yields the current revision, and apply is given that
// revision with the operations. The window is not told; it has to notice the changed file by
// itself.
void SelfTestRun::mcpWriterStep(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                           const std::filesystem::path& lock, std::function<void()> next) {
  runCli({"--project", project.string(), "inspect"}, "",
         [weak = weak_from_this(), held = std::weak_ptr<DocumentWindow>(window), project, lock,
          next](json::Object answer) {
           auto self = weak.lock();
           auto w = held.lock();
           // With the run gone there is nobody to report to, so this returns quietly; a closed
           // window is a failure of the step.
           if (!self) return;
           if (!w) return self->smokeFail("Integration window closed");
           auto revision = json::stringMember(answer, "revision");
           if (!revision) return self->smokeFail("automation revision");
           // The revision is copied into the argument list, so the call does not lean on the
           // answer it was read from.
           self->runCli({"--project", project.string(), "apply", "--revision", std::string(*revision)},
                        std::string(kOperations),
                        [weak, held, project, lock, next](json::Object) {
                          auto s = weak.lock();
                          auto w2 = held.lock();
                          if (!s) return;
                          if (!w2) return s->smokeFail("Integration window closed");
                          when(*s, w2, "open window shows the MCP transaction",
                               [](const DocumentWindow& d) { return reportedName(d, "Written by MCP"); },
                               [project, lock, next](SelfTestRun& s2, const WindowPtr& w3) {
                                 // The name comes from the reported state, the layer from the
                                 // page's own list; checking both shows that the rename and the
                                 // new node arrived together.
                                 evaluate(s2, w3, kLayerListed, [project, lock, next](SelfTestRun& s3, const WindowPtr& w4,
                                                                                      std::optional<json::Value> listed) {
                                   bool shown = listed && listed->is_bool() && listed->as_bool() && reportedClean(*w4);
                                   if (!s3.check(shown, "separate-process MCP transaction appears in the open clean window")) {
                                     return;
                                   }
                                   releaseLock(s3, w4, project, lock, next);
                                 });
                               });
                        });
         });
}

// Makes an unsaved edit by adding a page, then changes the file behind it.
void SelfTestRun::dirtySyncStep(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                           std::function<void()> next) {
  script(*this, window, kAddPageScript, [project, next](SelfTestRun& s, const WindowPtr& w) {
    // The dirty report must come before the outside write, or the window could still count as
    // clean and simply reload.
    when(s, w, "dirty before external", reportedDirty, [project, next](SelfTestRun& s2, const WindowPtr& w2) {
      s2.writeExternal(project, rename("External while dirty"));
      // Kept for dirtyThenClean, which compares the file with these bytes to show that the save
      // replaced nothing.
      auto outside = mustRead(s2, project);
      if (!outside) return;
      waitFor(s2, w2, kKeptNotice, [project, outside = *outside, next](SelfTestRun& s3, const WindowPtr& w3) {
        // "Behind a lock" is the name from before the write; "External while dirty" here would
        // mean the edits were thrown away.
        bool kept = reportedDirty(*w3) && reportedName(*w3, "Behind a lock");
        if (!s3.check(kept, "dirty window keeps its edits and is told about the external change")) return;
        dirtyThenClean(s3, w3, project, outside, next);
      });
    });
  });
}

void SelfTestRun::busySyncStep(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                          std::function<void()> next) {
  // The field has focus before the file changes, so the reload meets a page already being edited.
  script(*this, window, kFocusProbe, [project, next](SelfTestRun& s, const WindowPtr& w) {
    s.writeExternal(project, rename("After editing"));
    after(s, w, kHeldFor, [project, next](SelfTestRun& s2, const WindowPtr& w2) {
      if (!s2.check(reportedName(*w2, "External while dirty"), "shell defers reload while a field is being edited")) {
        return;
      }
      // Removing the field is all that changes; the file is not written again, so the reload that
      // follows is the deferred one.
      script(s2, w2, kEndEditing, [project, next](SelfTestRun& s3, const WindowPtr& w3) {
        when(s3, w3, "deferred reload", [](const DocumentWindow& d) { return reportedName(d, "After editing"); },
             [project, next](SelfTestRun& s4, const WindowPtr& w4) {
               if (s4.check(true, "deferred reload completes after editing ends")) invalidFiles(s4, w4, project, next);
             });
      });
    });
  });
}

}  // namespace zorla
