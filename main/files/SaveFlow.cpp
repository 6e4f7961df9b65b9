/*
 * Carries one save or export from the page's request to its reply. After the checks it either
 * writes straight to the window's own file or asks for a destination, lets the page put the new
 * name into a project's text, and then writes. A conflict on disk goes to the person, whose answer
 * may lead back to the panel or to another write. Pending callbacks hold the flow by shared
 * pointer, which keeps it alive between steps. A started flow ends in finish() or fail(), which
 * clear the window's in-flight mark and reply.
 */
#include "main/files/SaveFlow.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/AtomicFile.h"
#include "projectmodel/Base64.h"
#include "projectmodel/ErrorWords.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {

Error SaveFlow::openElsewhereError() {
  return Error::own("This file is already open in another window. Choose a different filename.", 3);
}

Error SaveFlow::documentChangedError() { return Error::own("The window document changed while saving.", 4); }

Error SaveFlow::figTargetError() {
  return Error::own(".fig source files cannot be overwritten. Choose a .ixa project or another export format.", 5);
}

Error SaveFlow::exportOverProjectError() {
  return Error::own("Exports cannot replace a .ixa project. Choose a different filename.", 6);
}

// Keeps the last path component, so folders in the page's name are dropped: "a/b/" gives "b". A
// name of slashes alone gives "/", an empty one stays empty.
std::string SaveFlow::fileName(std::string_view name) {
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  if (name == "/") return std::string(name);
  auto slash = name.rfind('/');
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// Takes what follows the last dot, in lower case: "Plan.v2.IXA" gives "ixa", "Plan" and "Plan."
// give an empty text. A bare ".ixa" counts as "ixa", which std::filesystem's extension() would not
// say.
std::string SaveFlow::format(std::string_view fileName) {
  auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(fileName.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); });
  return extension;
}

// Brings different spellings of one file to the same path, so that they can be compared with ==.
// The file need not exist yet: links are followed in the part of the path that exists, and the
// rest is appended as it stands.
Result<std::filesystem::path> SaveFlow::resolve(const std::filesystem::path& path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  if (ec) return Error::posix(ec.value());
  // "." and ".." go first, by the text: "a/link/.." is "a", wherever link points.
  auto resolved = std::filesystem::weakly_canonical(absolute.lexically_normal(), ec);
  if (ec) return Error::posix(ec.value());
  return resolved;
}

std::string SaveFlow::failureNotice(std::string_view fileName, const Error& error, bool project) {
  std::string text = "\u201C" + std::string(fileName) + "\u201D " + (project ? "was not saved" : "was not exported");
  // The codes below are errno values only in this domain. Without the test, an error such as
  // ProjectEnvelope::invalid(), whose code is 2, would be told as ENOENT, a folder that no longer
  // exists.
  if (error.domain != Error::posixDomain) return text + ". " + ErrorWords::reason(error);
  switch (error.code) {
    case EACCES:
    case EPERM:
      return text + " because that folder does not let you write in it. Choose a folder you can write to, such as "
                    "your home folder.";
    case EROFS: return text + " because that disk can only be read. Choose a folder on another disk.";
    case ENOSPC:
    case EDQUOT:
      return text + " because the disk is full. Free some space on it, or choose a folder on another disk.";
    case ENOENT:
    case ENOTDIR: return text + " because its folder no longer exists. Choose a folder that exists.";
    default: break;
  }
  // The system's own words help with the rarer failures.
  return text + ". Try again, or choose another folder: " + error.detail;
}

SaveFlow::SaveFlow(std::weak_ptr<DocumentWindow> window, std::string fileName, std::string format, std::string bytes,
                   std::optional<std::string> projectId, BridgeReply reply)
    : window_(std::move(window)),
      fileName_(std::move(fileName)),
      format_(std::move(format)),
      bytes_(std::move(bytes)),
      projectId_(std::move(projectId)),
      reply_(std::move(reply)) {}

void SaveFlow::start(DocumentWindow& window, const json::Object& request, BridgeReply reply) {
  const auto& state = window.state();
  const auto& documentId = window.session().documentId;
  // The session and the window's state must name the same document; while they differ, or one of
  // them is missing, the request is turned away.
  if (!window.ready() || !state || !documentId || *documentId != state->id) {
    return reply.reject(std::string(kNotOpened));
  }

  // The size is tested on the text as sent, before any decoding, and a text of exactly
  // kMaxDataBytes is already refused. A second save while one is in flight gets the same answer as
  // a malformed request.
  const auto* data = json::member(request, "data");
  const auto* name = json::member(request, "name");
  // A NUL would cut the path short in the system calls: "Plan.ixa\0.png"
  // would pass as an export and then write Plan.ixa.
  if (window.saveInFlight() || !data || !data->is_string() || data->get_string().size() >= kMaxDataBytes || !name ||
      !name->is_string() || std::string_view(name->get_string()).find('\0') != std::string_view::npos) {
    return reply.reject(std::string(kInvalidRequest));
  }

  std::string file = fileName(name->get_string());
  std::string fmt = format(file);
  // The format comes from the name's extension, not from a field of its own in the request.
  if (!DocumentWindow::exportExtensions().contains(fmt)) return reply.reject(std::string(kUnsupportedFormat));

  std::string_view text(data->get_string());
  std::string bytes;
  // When the member is missing or false, the text itself is the file's content.
  if (json::boolMember(request, "base64") == true) {
    auto decoded = Base64::decode(text);
    if (!decoded) return reply.reject(std::string(kInvalidData));
    bytes = std::move(*decoded);
  } else {
    bytes = std::string(text);
  }

  std::optional<std::string> projectId;
  if (fmt == "ixa") {
    // The text must be a project with the id of this window's document, so that one project's
    // content does not end up in another one's file.
    auto project = window.studio().project(bytes);
    if (!project) return reply.reject(project.error().localizedDescription());
    if (project->id != state->id) return reply.reject(std::string(kOtherProject));
    projectId = project->id;
  }
  bool saveAs = json::boolMember(request, "saveAs") == true;

  // Set only after the last check that can reject: from here on finish() or fail() clears the
  // mark, and a plain rejection would leave it set and block later saves.
  window.setSaveInFlight(true);
  auto flow = std::make_shared<SaveFlow>(window.weak_from_this(), std::move(file), std::move(fmt), std::move(bytes),
                                         std::move(projectId), std::move(reply));
  const auto& session = window.session();
  // A plain save of a project that has a file goes back to it, with the session's fingerprint as
  // the expected revision. An export, a Save As or a first save asks for a destination.
  if (flow->projectId_ && !saveAs && session.file) {
    flow->write(*session.file, session.fingerprint, true);
  } else {
    flow->chooseDestination();
  }
}

// Each step asks for the window anew, because it can close while a panel, the page or a sheet is
// being answered; a closed window counts as none.
std::shared_ptr<DocumentWindow> SaveFlow::openWindow() const {
  auto window = window_.lock();
  return (window && !window->isClosed()) ? window : nullptr;
}

void SaveFlow::chooseDestination() {
  auto window = openWindow();
  // Resolving with false tells the page that nothing was saved, without reporting an error.
  if (!window) return finish(false);
  Studio& studio = window->studio();
  SavePanelRequest request{fileName_, {format_}, std::nullopt};
  std::optional<std::filesystem::path> fixed;
  if (auto directory = studio.selfTest().saveDirectory()) {
    request.directory = *directory;
    // With a self-test folder the destination is settled here, and the panel is shown only to go
    // through the same steps.
    fixed = *directory / fileName_;
  }
  Panels& panels = studio.services().panels;
  PanelId id = panels.beginSavePanel(window->window(), std::move(request),
                                     [self = shared_from_this(), fixed](PanelAnswer answer) {
                                       self->panelEnded(fixed, answer.files, answer.ok);
                                     });
  // Self-test runs never wait for a person at a save panel.
  if (studio.selfTest().cancelsSavePanels() || fixed) {
    // Posted, so the panel is cancelled after this method has returned and not while it is still
    // being set up.
    studio.queue().post([&panels, id] { panels.cancelPanel(id); });
  }
}

void SaveFlow::panelEnded(const std::optional<std::filesystem::path>& fixed,
                          const std::vector<std::filesystem::path>& files, bool ok) {
  // Tested before `ok`, because a self-test's panel is cancelled and must still lead to its fixed
  // path.
  if (fixed) return nameAfter(*fixed);
  if (ok && !files.empty()) return nameAfter(files.front());
  finish(false);
}

void SaveFlow::nameAfter(const std::filesystem::path& destination) {
  auto window = openWindow();
  if (!window) return finish(false);
  // An export is written as it came; only a project's text is offered to the page for renaming.
  if (!projectId_) return write(destination, std::nullopt, false);
  window->web().callAsync(kSaveNameCall, json::Object{{"value", destination.filename().string()}},
                          [self = shared_from_this(), destination](PageResult result) {
                            // Any other answer leaves the text as the save gave it.
                            const json::Value* text = result && *result ? &**result : nullptr;
                            // The window may have closed while the page answered; then the text
                            // stays as it is, and write() finds the same and finishes with false.
                            auto open = self->openWindow();
                            if (open && text && text->is_string()) {
                              std::string renamed(text->get_string());
                              auto project = open->studio().project(renamed);
                              // The page's new text replaces the old only when it is still a
                              // project with the same id. namedAfter_ is set together with it, so
                              // written() tells the page the name only if the file really holds
                              // it.
                              if (project && project->id == *self->projectId_) {
                                self->bytes_ = std::move(renamed);
                                self->namedAfter_ = destination.filename().string();
                              }
                            }
                            self->write(destination, std::nullopt, false);
                          });
}

void SaveFlow::write(const std::filesystem::path& destination, const std::optional<std::string>& expected,
                     bool checkRevision) {
  auto window = openWindow();
  if (!window) return finish(false);
  auto result = guardedWrite(*window, destination, expected, checkRevision);
  // No error means that the flow goes on elsewhere: a message to the page ends it, or the conflict
  // sheet does. Replying here as well would answer twice.
  if (result) return;
  // The page hears of it through its reply; the person also gets the file's
  // name and the reason in plain words. Self-test runs read the reply and
  // have no one to dismiss an alert.
  Studio& studio = window->studio();
  if (!studio.selfTest().running()) {
    studio.showFileError(projectId_ ? kSaveTitle : kExportTitle, destination, result.error(), window.get());
  }
  std::string name = destination.filename().string();
  json::Object outcome{{"name", name},
                       {"saved", false},
                       {"notice", failureNotice(name, result.error(), projectId_.has_value())}};
  // The error is copied into the callback because `result` is gone by then. The rejection waits
  // until the page has had the notice, and the save counts as in flight until that moment.
  tellPage(*window, kSavedFileCall, std::move(outcome),
           [self = shared_from_this(), error = result.error()] { self->fail(error); });
}

// Fails with the error to reply; a conflict or a success has been handled
// when it returns without one.
Result<void> SaveFlow::guardedWrite(DocumentWindow& window, const std::filesystem::path& destination,
                                    const std::optional<std::string>& expected, bool checkRevision) {
  // All the tests below and the write use the resolved path, so a link "a.png" that points to
  // "b.ixa" is judged as "b.ixa" and refused to an export.
  auto resolved = resolve(destination);
  if (!resolved) return resolved.error();
  const std::filesystem::path& target = *resolved;
  std::string targetFormat = format(target.filename().string());
  if (targetFormat == "fig") return figTargetError();
  if (!projectId_ && targetFormat == "ixa") return exportOverProjectError();

  for (const auto& other : window.studio().documents()) {
    // This window is skipped, since saving over its own file is allowed; a window without a file
    // has nothing to compare.
    if (other.get() == &window || !other->session().file) continue;
    // Resolved in the same way as the target, or two spellings of one file would pass as
    // different. A path that does not resolve is passed over.
    auto theirs = resolve(*other->session().file);
    if (theirs && *theirs == target) return openElsewhereError();
  }

  if (!projectId_) {
    // An export replaces what is at the target without a revision check; that check belongs to
    // projects.
    if (auto w = AtomicFile::write(bytes_, target); !w) return w.error();
    // The name the user gave, which may differ from the one the page proposed.
    tellPage(window, kSavedFileCall,
             json::Object{{"name", destination.filename().string()}, {"saved", true}},
             [self = shared_from_this()] { self->finish(true); });
    return {};
  }

  const auto& state = window.state();
  // start() tested this too, but a panel, the page or a sheet may have taken its time since, and
  // the window may hold another document by now. Writing then would tie this project's file to the
  // wrong session.
  if (!window.ready() || !state || state->id != *projectId_ || window.session().documentId != projectId_) {
    return documentChangedError();
  }
  // The version is kept under the lock once the write is sure to go ahead:
  // a conflict or a held lock replaces nothing and so keeps nothing.
  auto result = ProjectFileSafety::write(bytes_, target, expected, checkRevision,
                                         [&] { window.versions().recordSystemVersion(target, bytes_); });
  if (!result) return result.error();
  // A conflict is not passed on as an error: the sheet takes over, the in-flight mark stays set
  // and the reply waits for the answer.
  if (result->isConflict()) {
    askAboutConflict(window, target, result->revision);
    return {};
  }
  written(window, target);
  return {};
}

void SaveFlow::written(DocumentWindow& window, const std::filesystem::path& destination) {
  // One field at a time: each assignment runs the session change handling.
  auto s = window.session();
  s.file = destination;
  window.setSession(s);
  // Copied afresh before each field, so that what the handling of the previous assignment changed
  // is kept and not overwritten from an older copy.
  s = window.session();
  s.documentId = projectId_;
  window.setSession(s);
  s = window.session();
  // The next plain save passes this as the expected revision, so it must describe the bytes just
  // written, including a text the page renamed.
  s.fingerprint = ProjectFileSafety::fingerprint(bytes_);
  window.setSession(s);
  window.window().setRepresentedFile(destination);
  Studio& studio = window.studio();
  // Self-test runs stay out of the person's list of recent files.
  if (!studio.selfTest().running()) studio.services().recents.note(destination);
  studio.persistSessions();
  // Empty after a plain save, and when the page's renamed text was not taken; there is then no
  // name to tell.
  if (!namedAfter_) return finish(true);
  // The page takes the file's name now that the file holds it.
  tellPage(window, DocumentWindow::kFileNameCall, json::Value(*namedAfter_),
           [self = shared_from_this()] { self->finish(true); });
}

void SaveFlow::tellPage(DocumentWindow& window, std::string_view call, json::Value value, std::function<void()> then) {
  // Whatever the page answers, the save's own reply follows.
  window.web().callAsync(call, json::Object{{"value", std::move(value)}},
                         [then = std::move(then)](PageResult) { then(); });
}

void SaveFlow::askAboutConflict(DocumentWindow& window, std::filesystem::path destination,
                                std::optional<std::string> revision) {
  Studio& studio = window.studio();
  // Without a revision the message for a removed file is used, with one the message for a changed
  // file. The order of the buttons must agree with kSaveAs and kOverwrite, by which
  // conflictAnswered() reads the number.
  Alert alert{std::string(revision ? kChangedMessage : kRemovedMessage), std::string(kConflictInformative),
              {"Cancel", "Save As\u2026", "Overwrite"}, kCancel};
  MainQueue& queue = studio.queue();
  studio.services().sheets.beginSheet(
      window.window(), std::move(alert),
      [self = shared_from_this(), &queue, destination = std::move(destination), revision](int button) {
        // Posted, so that the next step, which may open a panel or another sheet, starts after the
        // sheet's own callback has returned.
        queue.post([self, button, destination, revision] { self->conflictAnswered(button, destination, revision); });
      });
  // A self-test's prepared answer goes through the real button, queued after the sheet was begun.
  // The window is held weakly, so the click is dropped when it has closed.
  if (auto answer = studio.selfTest().takeConflictResponse()) {
    int button = *answer;
    queue.post([weak = window_, button] {
      if (auto w = weak.lock(); w && !w->isClosed()) w->studio().services().sheets.clickSheetButton(w->window(), button);
    });
  }
}

void SaveFlow::conflictAnswered(int button, const std::filesystem::path& destination,
                                const std::optional<std::string>& revision) {
  switch (button) {
    // Save As starts again at the panel with the bytes held now; whatever is neither Save As nor
    // Overwrite counts as Cancel.
    case kSaveAs: return chooseDestination();
    // Against the revision just found: if it changed once more, the question comes again.
    case kOverwrite: return write(destination, revision, true);
    default: return finish(false);
  }
}

void SaveFlow::finish(json::Value value) {
  // The mark is cleared before the reply, so a save the page starts on hearing it is not refused.
  // window_ is locked directly instead of through openWindow(), so a closed window that still
  // exists is cleared too, and the reply goes out even when the window is gone.
  if (auto window = window_.lock()) window->setSaveInFlight(false);
  reply_.resolve(std::move(value));
}

void SaveFlow::fail(const Error& error) {
  // In the same order as finish(), so the page can try again as soon as it learns of the failure.
  if (auto window = window_.lock()) window->setSaveInFlight(false);
  reply_.reject(error.localizedDescription());
}

}  // namespace zorla
