// Opening projects: files handed over by the desktop, the Open panel, project
// text from a page. A file or project a window already shows brings that
// window forward instead of opening a second one.
#include <system_error>
#include <utility>

#include "main/bridge/Bootstrap.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Base64.h"
#include "projectmodel/ErrorWords.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {

namespace {

// Used both as the alert title in openURLFailure and inside OpenFailure::line, so the two report a
// failure in the same words.
constexpr const char* kUnableToOpen = "Unable to open project";

// One spelling per file: absolute, without "." and "..", symbolic links
// resolved as far as the path exists.
std::filesystem::path normalized(const std::filesystem::path& file) {
  // The error-code overloads don't throw, so a path that cannot be resolved still yields something
  // comparable: each step that fails falls back to the spelling before it. For example,
  // "/work/a/../b.ixa" becomes "/work/b.ixa" before links are looked up.
  std::error_code ec;
  std::filesystem::path absolute = file.is_absolute() ? file : std::filesystem::absolute(file, ec);
  if (ec) absolute = file;
  absolute = absolute.lexically_normal();
  auto resolved = std::filesystem::weakly_canonical(absolute, ec);
  return ec ? absolute : resolved;
}

// A window whose page has no state yet is still matched through its session's document id. A
// session without an id matches nothing.
bool showsProject(const DocumentWindow& window, std::string_view id) {
  return (window.state() && window.state()->id == id) || window.session().documentId == id;
}

}  // namespace

// Touches no window and shows no alert: a read error and a content error both go back to the
// caller. Restoring sessions and looking up a project's id use it too.
Result<ProjectEnvelope> Studio::readProject(const std::filesystem::path& file) {
  auto bytes = ProjectFileSafety::readBounded(file);
  if (!bytes) return bytes.error();
  return ProjectEnvelope::check(*bytes);
}

void Studio::bringToFront(DocumentWindow& window) { window.window().present(); }

// The first match in the order of documents_ wins. The shared pointer keeps the window alive while
// the caller works with it.
std::shared_ptr<DocumentWindow> Studio::projectWindow(std::string_view documentId) const {
  for (const auto& w : documents_) {
    if (showsProject(*w, documentId)) return w;
  }
  return nullptr;
}

// The answer tells openURLFailure and openRaw whether they still have to create a window.
bool Studio::bringProjectToFront(std::string_view documentId) {
  auto window = projectWindow(documentId);
  if (window) bringToFront(*window);
  return window != nullptr;
}

void Studio::openFiles(const std::vector<std::filesystem::path>& files) { openFiles(files, nullptr); }

// Until the application has started, files only queue up and `done` waits for openPendingFiles.
// Afterwards the files open at once and `done` runs before this returns, with an empty list if
// nothing failed.
void Studio::openFiles(const std::vector<std::filesystem::path>& files, OpenDone done) {
  if (!started_) {
    pendingFiles_.insert(pendingFiles_.end(), files.begin(), files.end());
    // Only the number of files is kept per request; their paths lie in pendingFiles_ in the same
    // order. Both lists must therefore be extended together, even for a request with no files.
    pendingOpens_.push_back(PendingOpen{files.size(), std::move(done)});
    return;
  }
  std::vector<OpenFailure> failures;
  for (const auto& file : files) {
    if (auto error = openURLFailure(file)) failures.push_back(OpenFailure{file, std::move(*error)});
  }
  if (done) done(failures);
}

void Studio::openPendingFiles() {
  // Both lists are taken out before any file opens, so the loops below run over local copies that
  // later requests cannot change.
  auto files = std::exchange(pendingFiles_, {});
  auto requests = std::exchange(pendingOpens_, {});
  std::vector<std::optional<Error>> outcomes;
  outcomes.reserve(files.size());
  for (const auto& file : files) outcomes.push_back(openURLFailure(file));
  // `next` runs on across requests, dividing the flat outcomes by each request's count. With
  // counts 2 and 1, the first request gets outcomes 0 and 1 and the second gets outcome 2, so a
  // failure at 2 reaches only the second `done`.
  std::size_t next = 0;
  for (auto& request : requests) {
    std::vector<OpenFailure> failures;
    for (std::size_t i = 0; i < request.count && next < outcomes.size(); ++i, ++next) {
      if (outcomes[next]) failures.push_back(OpenFailure{files[next], *outcomes[next]});
    }
    if (request.done) request.done(failures);
  }
}

// With program "studio" and file "/tmp/a.ixa" the line reads "studio: /tmp/a.ixa: Unable to open
// project: " followed by the reason.
std::string Studio::OpenFailure::line(std::string_view program) const {
  std::string text(program);
  text.append(": ").append(file.string()).append(": ").append(kUnableToOpen).append(": ");
  return text.append(ErrorWords::reason(error));
}

bool Studio::openURL(const std::filesystem::path& file) { return !openURLFailure(file); }

// No value means success, which includes bringing forward a window that was already open. The path
// is compared before anything is read; the project id can only be compared after reading.
std::optional<Error> Studio::openURLFailure(const std::filesystem::path& file) {
  auto target = normalized(file);
  for (const auto& w : documents_) {
    // A window without a project file is compared by the file it was imported from, which is how a
    // ".fig" opened a second time finds its window.
    auto shown = w->session().file ? w->session().file : w->importedSource();
    if (shown && normalized(*shown) == target) {
      bringToFront(*w);
      return std::nullopt;
    }
  }

  // Shows the alert and passes the error on, so callers of openURLFailure need not show it again.
  // `window` holds the active window for the length of the call and is null when there is none.
  auto fail = [this, &target](const Error& error) -> std::optional<Error> {
    auto window = active();
    showFileError(kUnableToOpen, target, error, window.get());
    return error;
  };

  if (ProjectEnvelope::isFigFile(target)) {
    auto bytes = ProjectFileSafety::readBounded(target);
    if (!bytes) return fail(bytes.error());
    if (auto signature = ProjectEnvelope::checkFig(*bytes); !signature) return fail(signature.error());
    auto window = createWindow(WindowSession::fresh(),
                               Bootstrap::fig(target.stem().string(), Base64::encode(*bytes)));
    // The design file is remembered only as the import's source, not as the session's file.
    window->setImportedSource(target);
    return std::nullopt;
  }

  auto envelope = readProject(target);
  if (!envelope) return fail(envelope.error());
  // A copy of an open project under another path carries the same id, so it counts as opened and
  // gets no window of its own.
  if (bringProjectToFront(envelope->id)) return std::nullopt;
  WindowSession session;
  session.documentId = envelope->id;
  session.file = target;
  // A clean session with a file is what makes restore() read the file again instead of the local
  // recovery copy.
  session.dirty = false;
  createWindow(std::move(session), Bootstrap::file(envelope->raw));
  return std::nullopt;
}

// True means the project is on screen, in a new window or one already open. A failed check shows
// nothing here and goes back to the caller. The new session is given no file.
Result<bool> Studio::openRaw(std::string_view raw) {
  auto envelope = ProjectEnvelope::check(raw);
  if (!envelope) return envelope.error();
  if (bringProjectToFront(envelope->id)) return true;
  WindowSession session;
  session.documentId = envelope->id;
  createWindow(std::move(session), Bootstrap::recoveryRaw(envelope->raw));
  return true;
}

Result<void> Studio::chooseOpen(const std::shared_ptr<DocumentWindow>& window, std::function<void()> completion) {
  // Projects (".ixa", and JSON holding a project) and ".fig" design files;
  // several at once, never folders.
  OpenPanelRequest request{true, {"ixa", "json", "fig"}};
  // A missing or closed window cannot carry the sheet, so the panel gets a null parent.
  WindowPort* sheetOf = window && !window->isClosed() ? &window->window() : nullptr;
  std::weak_ptr<Studio> weak = weak_from_this();
  services_.panels.beginOpenPanel(sheetOf, std::move(request),
                                  [weak, completion = std::move(completion)](PanelAnswer answer) {
                                    auto self = weak.lock();
                                    if (self && answer.ok) {
                                      // Each file that fails shows its own alert.
                                      for (const auto& file : answer.files) (void)self->openURL(file);
                                    }
                                    // Runs after the files have been tried, and also when the
                                    // panel was cancelled or the Studio is gone, so a caller
                                    // waiting for it is released.
                                    if (completion) completion();
                                  });
  return {};
}

}  // namespace zorla
