// The lifecycle run's checks of saving, of the project-file primitives and
// of restoring a saved session: each holds production code to an outcome on
// disk or in the page.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "main/selftest/LifecycleSmoke.h"
#include "main/selftest/SmokeFiles.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/AtomicFile.h"
#include "projectmodel/ProjectFileSafety.h"
#include "projectmodel/Utf8.h"

namespace zorla {

namespace {

namespace Label = LifecycleSmoke::Label;
namespace Script = LifecycleSmoke::Script;
using Window = std::shared_ptr<DocumentWindow>;

constexpr off_t kOversize = 50'000'000;
constexpr std::string_view kWrongIdentity = "wrong-window-identity";

using SmokeFiles::writeNew;

// A sparse file of exactly `size` bytes.
Result<void> writeSparse(const std::filesystem::path& file, off_t size) {
  (void)writeNew(file, "");
  // There is no O_CREAT, so if writeNew did not leave a file this open fails and reports it; that
  // is why its result can be dropped. O_NOFOLLOW refuses a symbolic link at the path.
  int fd = ::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Error::posix(errno);
  // Extends the empty file to the wanted length without writing the data, so the oversize case
  // costs little time and disk space.
  if (::ftruncate(fd, size) != 0) {
    // Kept aside because close may overwrite errno.
    int err = errno;
    ::close(fd);
    return Error::posix(err);
  }
  if (::close(fd) != 0) return Error::posix(errno);
  return {};
}

// The project's bytes now; an unreadable file reads as nothing, which no
// saved bytes equal.
std::optional<std::string> bytesOf(const std::filesystem::path& file) {
  auto bytes = ProjectFileSafety::readBounded(file);
  if (!bytes) return std::nullopt;
  return std::move(bytes.value());
}

// The project at `file` with its "name" replaced, written back atomically;
// the failure text when something went wrong.
std::optional<std::string> rename(const std::filesystem::path& file, std::string_view name,
                                  std::string_view notAnObject) {
  // Note the sense of the result: empty means success, text means failure. The other members of
  // the project stay as they were, so the outcome is still a readable project that differs from
  // the one the window last saved.
  auto bytes = ProjectFileSafety::readBounded(file);
  if (!bytes) return bytes.error().localizedDescription();
  auto parsed = json::parse(*bytes);
  if (!parsed) return parsed.error().localizedDescription();
  if (!parsed->is_object()) return std::string(notAnObject);
  parsed->get_object()["name"] = name;
  if (auto written = AtomicFile::write(json::serialize(*parsed), file); !written) {
    return written.error().localizedDescription();
  }
  return std::nullopt;
}

// What the save guards carry from one step to the next.
struct Guard {
  std::filesystem::path file;
  // The bytes on disk when the guards began. Refused saves must leave exactly these, and the final
  // overwrite must bring them back.
  std::string savedBytes;
  DocumentState savedState;
  json::Object request;
  std::string externalBytes;
  // Runs after the last check of the chain; it is passed on to verifyBundledDownload.
  std::function<void()> then;
};
using GuardPtr = std::shared_ptr<Guard>;

// A save that must be refused and leave the file as it was.
void expectRefusedSave(SelfTestRun& studio, const Window& w, const GuardPtr& guard, std::string_view label,
                       std::function<void(SelfTestRun&, const Window&)> next) {
  // The reply may come after the run or the window has gone, so both are held weakly and locked
  // again inside the callback.
  std::weak_ptr<SelfTestRun> weak = studio.weak_from_this();
  std::weak_ptr<DocumentWindow> weakWindow = w;
  w->save(guard->request, BridgeReply([weak, weakWindow, guard, label, next = std::move(next)](
                                          std::optional<json::Value> value, std::string) {
    auto self = weak.lock();
    if (!self) return;
    // Two things are tested at once: any value in the reply means the save was accepted, and
    // differing bytes mean the file was touched even though the save was refused.
    if (value || bytesOf(guard->file) != guard->savedBytes) return self->smokeFail(label);
    self->check(true, label);
    auto window = weakWindow.lock();
    if (!window) return self->smokeFail("save guard fixture");
    next(*self, window);
  }));
}

// The page saves over a file changed outside: the conflict sheet is answered
// with `button` and the page's answer and the bytes on disk are compared.
void conflictSave(SelfTestRun& studio, const Window& w, const GuardPtr& guard, int button, bool cancelPanels,
                  bool answer, bool keepsExternal, std::string_view label,
                  std::function<void(SelfTestRun&, const Window&)> next) {
  // One answer is queued for one expected conflict sheet. cancelPanels matters for the Save As
  // choice, which leads on to a save panel.
  studio.hooks().smokeConflictResponses = {button};
  studio.hooks().smokeCancelSavePanels = cancelPanels;
  std::weak_ptr<SelfTestRun> weak = studio.weak_from_this();
  std::weak_ptr<DocumentWindow> weakWindow = w;
  studio.smokeJS(*w, std::string(Script::kSave), [weak, weakWindow, guard, answer, keepsExternal, label,
                                                 next = std::move(next)](json::Value value) {
    auto self = weak.lock();
    if (!self) return;
    // Either the outside change must survive or the page's project must have replaced it; the
    // bytes on disk decide, whatever the page answered.
    const std::string& expected = keepsExternal ? guard->externalBytes : guard->savedBytes;
    if (value != json::Value(answer) || bytesOf(guard->file) != expected) return self->smokeFail(label);
    self->check(true, label);
    // Reset before the next step, so a cancelled panel does not carry over into later saves.
    self->hooks().smokeCancelSavePanels = false;
    auto window = weakWindow.lock();
    if (!window) return self->smokeFail("save guard fixture");
    next(*self, window);
  });
}

void conflictChecks(SelfTestRun& studio, const Window& w, const GuardPtr& guard) {
  // Changes the project behind the window's back, which creates the conflict that the three saves
  // below run into.
  if (auto failure = rename(guard->file, "External revision", "save guard fixture")) return studio.smokeFail(*failure);
  auto external = ProjectFileSafety::readBounded(guard->file);
  if (!external) return studio.smokeFail(external.error().localizedDescription());
  guard->externalBytes = std::move(external.value());

  // Button 0 cancels, button 1 chooses Save As with its panel cancelled, button 2 overwrites. The
  // first two must answer false and keep the external bytes; the third must answer true and
  // restore the saved ones. Overwriting comes last because it ends the conflict the others need.
  conflictSave(studio, w, guard, 0, false, false, true, Label::kConflictCancel, [guard](SelfTestRun& s, const Window& w1) {
    conflictSave(s, w1, guard, 1, true, false, true, Label::kConflictSaveAs, [guard](SelfTestRun& s1, const Window& w2) {
      conflictSave(s1, w2, guard, 2, false, true, false, Label::kOverwrite, [guard](SelfTestRun& s2, const Window& w3) {
        s2.verifyBundledDownload(w3, guard->then);
      });
    });
  });
}

}  // namespace

// Needs smokeDirectory to be set, as it is dereferenced unchecked. Each case builds its own file
// in that folder and expects the bounded reader or the writer to turn it down; on failure the run
// is already marked failed and false tells the caller to stop.
bool SelfTestRun::verifyDiskPrimitives() {
  const auto& folder = *hooks_.smokeDirectory;
  auto bounded = folder / "bounded-file";
  auto symbolic = folder / "symbolic-file";
  auto fifo = folder / "fifo-file";
  auto large = folder / "large-file";
  auto missing = folder / "missing.ixa";

  if (auto written = writeNew(bounded, "bounded input"); !written) {
    smokeFail(written.error().localizedDescription());
    return false;
  }
  std::error_code ec;
  // The link points at a small ordinary file, so a refusal comes from the link itself and not from
  // its target.
  std::filesystem::create_symlink(bounded, symbolic, ec);
  if (ec) {
    smokeFail(Error::posix(ec.value()).localizedDescription());
    return false;
  }
  if (ProjectFileSafety::readBounded(symbolic)) {
    smokeFail("symbolic input accepted");
    return false;
  }
  check(true, Label::kSymlink);

  if (::mkfifo(fifo.c_str(), 0600) != 0) {
    smokeFail("FIFO fixture");
    return false;
  }
  // Opened without a writer: a reader that waited for one would hang here.
  if (ProjectFileSafety::readBounded(fifo)) {
    smokeFail("FIFO input accepted");
    return false;
  }
  check(true, Label::kFifo);

  if (auto sparse = writeSparse(large, kOversize); !sparse) {
    smokeFail(sparse.error().localizedDescription());
    return false;
  }
  if (ProjectFileSafety::readBounded(large)) {
    smokeFail("oversize input accepted");
    return false;
  }
  check(true, Label::kOversize);

  // Claims an earlier revision of a file that was never created, as when a saved project is
  // deleted while its window is open. The call must succeed yet report nothing written and no
  // revision: a refusal is a result here, not an error.
  auto result = ProjectFileSafety::write("draft", missing, std::string("previous-revision"), true);
  if (!result) {
    smokeFail(result.error().localizedDescription());
    return false;
  }
  if (result->isWritten() || result->revision) {
    smokeFail("missing saved project overwritten");
    return false;
  }
  return check(!std::filesystem::exists(missing, ec), Label::kDeletion);
}

// Runs a chain of saves that must be refused: page not ready, wrong document identity, lock file
// present. Each step undoes its own obstacle before the next begins, so every refusal has a single
// cause. The conflict checks follow.
void SelfTestRun::verifySaveGuards(const std::shared_ptr<DocumentWindow>& window, std::function<void()> then) {
  const auto& file = window->session().file;
  std::optional<std::string> saved = file ? bytesOf(*file) : std::nullopt;
  // The bytes travel as a JSON string in the save request, so they must be valid UTF-8.
  if (!saved || !utf8::isValid(*saved) || !window->state()) return smokeFail("save guard fixture");
  auto guard = std::make_shared<Guard>();
  guard->file = *file;
  guard->savedBytes = std::move(*saved);
  guard->savedState = *window->state();
  guard->request = json::Object{{"name", "First.ixa"}, {"data", guard->savedBytes}};
  guard->then = std::move(then);

  // A command to a window whose page is not ready never reaches the page.
  window->setReady(false);
  // Nothing is tested here yet. If the command did reach the page, the revision read further down
  // would differ from the one in savedState.
  window->command("page");
  expectRefusedSave(*this, window, guard, Label::kPreReadySave, [guard](SelfTestRun& s, const Window& w) {
    // Ready again before the identity is changed; otherwise the next save could be refused for the
    // old reason.
    w->setReady(true);
    auto session = w->session();
    auto documentId = session.documentId;
    session.documentId = std::string(kWrongIdentity);
    w->setSession(session);
    expectRefusedSave(s, w, guard, Label::kMismatchedSession, [guard, documentId](SelfTestRun& s1, const Window& w1) {
      // Puts the real identity back, since the later saves come from this same window and must
      // pass that check.
      auto restored = w1->session();
      restored.documentId = documentId;
      w1->setSession(restored);
      std::weak_ptr<DocumentWindow> weakWindow = w1;
      s1.smokeJS(*w1, std::string(Script::kState), [weak = s1.weak_from_this(), weakWindow, guard](json::Value state) {
        auto self = weak.lock();
        if (!self) return;
        // Stays empty when the page's state is no object or has no usable revision.
        std::optional<std::int64_t> revision;
        if (state.is_object()) {
          if (const auto* r = json::member(state.get_object(), "revision")) revision = json::integer(*r);
        }
        if (revision != guard->savedState.revision) return self->smokeFail(Label::kPreReadyCommand);
        self->check(true, Label::kPreReadyCommand);
        auto w2 = weakWindow.lock();
        if (!w2) return self->smokeFail("save guard fixture");
        // The file is placed where the save code keeps its lock, so the next save finds the
        // project locked by someone else.
        auto lock = ProjectFileSafety::lockPath(guard->file);
        if (auto written = writeNew(lock, "native test lock"); !written) {
          return self->smokeFail(written.error().localizedDescription());
        }
        expectRefusedSave(*self, w2, guard, Label::kLock, [guard, lock](SelfTestRun& s2, const Window& w3) {
          std::error_code ec;
          // Must go before the conflict checks, whose overwrite has to succeed.
          std::filesystem::remove(lock, ec);
          conflictChecks(s2, w3, guard);
        });
      });
    });
  });
}

void SelfTestRun::verifyBundledDownload(const std::shared_ptr<DocumentWindow>& window, std::function<void()> then) {
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  // Set before the script follows the link, so the report of the cancelled panel is not missed.
  hooks_.smokeBundleCompletion = [weak, then = std::move(then)](const std::string& name, int response) {
    auto self = weak.lock();
    if (!self) return;
    if (name != "tessaron-mcp.zip" || response != 0) return self->smokeFail(Label::kBundle);
    self->check(true, Label::kBundle);
    // Continues from the queue after a short delay instead of from inside the hook that is still
    // running.
    self->app().queue().after(LifecycleSmoke::kCloseDelay, then);
  };
  // The navigation policy turns the link into a save panel, which a
  // self-test run cancels and reports through the hook.
  smokeJS(*window, std::string(Script::kBundleLink), [](json::Value) {});
}

void SelfTestRun::verifySavedRestore(const std::shared_ptr<DocumentWindow>& window, std::function<void()> then) {
  if (!window->session().file) return smokeFail("saved restore fixture");
  // A copy, because the ready callback needs the path after this function has returned.
  auto file = *window->session().file;
  // The window is closed by now, so a restore that shows this name must have read the disk and not
  // the state remembered from the window.
  if (auto failure = rename(file, "Disk revision after close", "saved restore fixture")) return smokeFail(*failure);

  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  hooks_.smokeReadyOverride = [weak, file, then = std::move(then)](const std::shared_ptr<DocumentWindow>& restored) {
    auto self = weak.lock();
    if (!self) return;
    const auto& state = restored->state();
    bool shown = state && state->name == "Disk revision after close" && !state->dirty;
    if (!self->check(shown, Label::kRestoreDisk)) return;
    auto current = ProjectFileSafety::current(file);
    std::optional<std::string> revision = current ? *current : std::nullopt;
    // The restored window must take the fingerprint of the changed file as its baseline. With the
    // old one, its next save would look like a conflict.
    if (!self->check(revision == restored->session().fingerprint, Label::kRestoreBaseline)) return;
    // Closed before going on, so the window count is what the caller had before the restore.
    restored->closeApproved();
    then();
  };
  // Clean and bound to its file: the restore opens the file as it is now.
  app().restore(window->session(), nullptr);
}

}  // namespace zorla
