#include "main/files/SaveFlow.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "main/files/ProjectEnvelope.h"
#include "projectmodel/AtomicFile.h"
#include "projectmodel/Base64.h"
#include "projectmodel/ErrorWords.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {

const std::set<std::string, std::less<>>& SaveFlow::exportExtensions() {
  static const std::set<std::string, std::less<>> extensions{
      "ixa", "png", "jpg", "jpeg", "webp", "svg", "json", "gif", "webm", "mp4", "ttf", "otf",
      "pdf", "zip", "pptx", "md", "txt", "csv", "tsv", "css", "html", "xml", "tsx", "jsx",
      "ts", "swift", "kt", "ase", "aco", "gpl", "sketchpalette", "swatches", "hex", "js", "wav"};
  return extensions;
}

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

std::string SaveFlow::fileName(std::string_view name) {
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  if (name == "/") return std::string(name);
  auto slash = name.rfind('/');
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::string SaveFlow::format(std::string_view fileName) {
  auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(fileName.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); });
  return extension;
}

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

SaveFlow::SaveFlow(std::weak_ptr<SaveHost> host, std::string fileName, std::string format, std::string bytes,
                   std::optional<std::string> projectId, BridgeReply reply)
    : host_(std::move(host)),
      fileName_(std::move(fileName)),
      format_(std::move(format)),
      bytes_(std::move(bytes)),
      projectId_(std::move(projectId)),
      reply_(std::move(reply)) {}

void SaveFlow::start(const std::shared_ptr<SaveHost>& host, const json::Object& request, BridgeReply reply) {
  const auto shown = host->shownDocument();
  const auto& documentId = host->boundDocument();
  if (!host->ready() || !shown || !documentId || *documentId != *shown) {
    return reply.reject(std::string(kNotOpened));
  }

  const auto* data = json::member(request, "data");
  const auto* name = json::member(request, "name");
  // A NUL would cut the path short in the system calls: "Plan.ixa\0.png"
  // would pass as an export and then write Plan.ixa.
  if (host->saveInFlight() || !data || !data->is_string() || data->get_string().size() >= kMaxDataBytes || !name ||
      !name->is_string() || std::string_view(name->get_string()).find('\0') != std::string_view::npos) {
    return reply.reject(std::string(kInvalidRequest));
  }

  std::string file = fileName(name->get_string());
  std::string fmt = format(file);
  if (!exportExtensions().contains(fmt)) return reply.reject(std::string(kUnsupportedFormat));

  std::string_view text(data->get_string());
  std::string bytes;
  if (json::boolMember(request, "base64") == true) {
    auto decoded = Base64::decode(text);
    if (!decoded) return reply.reject(std::string(kInvalidData));
    bytes = std::move(*decoded);
  } else {
    bytes = std::string(text);
  }

  std::optional<std::string> projectId;
  if (fmt == "ixa") {
    auto project = ProjectEnvelope::check(bytes);
    if (!project) return reply.reject(project.error().localizedDescription());
    if (project->id != *shown) return reply.reject(std::string(kOtherProject));
    projectId = project->id;
  }
  bool saveAs = json::boolMember(request, "saveAs") == true;

  host->setSaveInFlight(true);
  auto flow = std::make_shared<SaveFlow>(host, std::move(file), std::move(fmt), std::move(bytes),
                                         std::move(projectId), std::move(reply));
  if (flow->projectId_ && !saveAs && host->boundFile()) {
    flow->write(*host->boundFile(), host->boundRevision(), true);
  } else {
    flow->chooseDestination();
  }
}

std::shared_ptr<SaveHost> SaveFlow::openHost() const {
  auto host = host_.lock();
  return (host && !host->isClosed()) ? host : nullptr;
}

void SaveFlow::chooseDestination() {
  auto host = openHost();
  if (!host) return finish(false);
  SavePanelRequest request{fileName_, {format_}, std::nullopt};
  std::optional<std::filesystem::path> fixed;
  if (auto directory = host->selfTest().saveDirectory()) {
    request.directory = *directory;
    fixed = *directory / fileName_;
  }
  Panels& panels = host->panels();
  PanelId id = panels.beginSavePanel(host->window(), std::move(request),
                                     [self = shared_from_this(), fixed](PanelAnswer answer) {
                                       self->panelEnded(fixed, answer.files, answer.ok);
                                     });
  // Self-test runs never wait for a person at a save panel.
  if (host->selfTest().cancelsSavePanels() || fixed) {
    host->queue().post([&panels, id] { panels.cancelPanel(id); });
  }
}

void SaveFlow::panelEnded(const std::optional<std::filesystem::path>& fixed,
                          const std::vector<std::filesystem::path>& files, bool ok) {
  if (fixed) return nameAfter(*fixed);
  if (ok && !files.empty()) return nameAfter(files.front());
  finish(false);
}

void SaveFlow::nameAfter(const std::filesystem::path& destination) {
  auto host = openHost();
  if (!host) return finish(false);
  if (!projectId_) return write(destination, std::nullopt, false);
  host->web().callAsync(kSaveNameCall, json::Object{{"value", destination.filename().string()}},
                          [self = shared_from_this(), destination](PageResult result) {
                            // Any other answer leaves the text as the save gave it.
                            const json::Value* text = result && *result ? &**result : nullptr;
                            auto open = self->openHost();
                            if (open && text && text->is_string()) {
                              std::string renamed(text->get_string());
                              auto project = ProjectEnvelope::check(renamed);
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
  auto host = openHost();
  if (!host) return finish(false);
  auto result = guardedWrite(*host, destination, expected, checkRevision);
  if (result) return;
  // The page hears of it through its reply; the person also gets the file's
  // name and the reason in plain words. Self-test runs read the reply and
  // have no one to dismiss an alert.
  if (!host->selfTest().running()) {
    host->showFileError(projectId_ ? kSaveTitle : kExportTitle, destination, result.error());
  }
  std::string name = destination.filename().string();
  json::Object outcome{{"name", name},
                       {"saved", false},
                       {"notice", failureNotice(name, result.error(), projectId_.has_value())}};
  tellPage(*host, kSavedFileCall, std::move(outcome),
           [self = shared_from_this(), error = result.error()] { self->fail(error); });
}

// Fails with the error to reply; a conflict or a success has been handled
// when it returns without one.
Result<void> SaveFlow::guardedWrite(SaveHost& host, const std::filesystem::path& destination,
                                    const std::optional<std::string>& expected, bool checkRevision) {
  auto resolved = resolve(destination);
  if (!resolved) return resolved.error();
  const std::filesystem::path& target = *resolved;
  std::string targetFormat = format(target.filename().string());
  if (targetFormat == "fig") return figTargetError();
  if (!projectId_ && targetFormat == "ixa") return exportOverProjectError();

  for (const auto& other : host.otherWindowFiles()) {
    auto theirs = resolve(other);
    if (theirs && *theirs == target) return openElsewhereError();
  }

  if (!projectId_) {
    if (auto w = AtomicFile::write(bytes_, target); !w) return w.error();
    // The name the user gave, which may differ from the one the page proposed.
    tellPage(host, kSavedFileCall,
             json::Object{{"name", destination.filename().string()}, {"saved", true}},
             [self = shared_from_this()] { self->finish(true); });
    return {};
  }

  const auto shown = host.shownDocument();
  if (!host.ready() || !shown || *shown != *projectId_ || host.boundDocument() != projectId_) {
    return documentChangedError();
  }
  // The version is kept under the lock once the write is sure to go ahead:
  // a conflict or a held lock replaces nothing and so keeps nothing.
  auto result = ProjectFileSafety::write(bytes_, target, expected, checkRevision,
                                         [&] { host.recordSystemVersion(target, bytes_); });
  if (!result) return result.error();
  if (result->isConflict()) {
    askAboutConflict(host, target, result->revision);
    return {};
  }
  written(host, target);
  return {};
}

void SaveFlow::written(SaveHost& host, const std::filesystem::path& destination) {
  // One field at a time: each assignment runs the session change handling.
  host.setBoundFile(destination);
  host.setBoundDocument(projectId_);
  host.setBoundRevision(ProjectFileSafety::fingerprint(bytes_));
  host.window().setRepresentedFile(destination);
  if (!host.selfTest().running()) host.noteRecent(destination);
  host.persistSessions();
  if (!namedAfter_) return finish(true);
  // The page takes the file's name now that the file holds it.
  tellPage(host, kFileNameCall, json::Value(*namedAfter_),
           [self = shared_from_this()] { self->finish(true); });
}

void SaveFlow::tellPage(SaveHost& host, std::string_view call, json::Value value, std::function<void()> then) {
  // Whatever the page answers, the save's own reply follows.
  host.web().callAsync(call, json::Object{{"value", std::move(value)}},
                         [then = std::move(then)](PageResult) { then(); });
}

void SaveFlow::askAboutConflict(SaveHost& host, std::filesystem::path destination,
                                std::optional<std::string> revision) {
  Alert alert{std::string(revision ? kChangedMessage : kRemovedMessage), std::string(kConflictInformative),
              {"Cancel", "Save As\u2026", "Overwrite"}, kCancel};
  MainQueue& queue = host.queue();
  host.sheets().beginSheet(
      host.window(), std::move(alert),
      [self = shared_from_this(), &queue, destination = std::move(destination), revision](int button) {
        queue.post([self, button, destination, revision] { self->conflictAnswered(button, destination, revision); });
      });
  if (auto answer = host.selfTest().takeConflictResponse()) {
    int button = *answer;
    queue.post([weak = host_, button] {
      if (auto h = weak.lock(); h && !h->isClosed()) h->sheets().clickSheetButton(h->window(), button);
    });
  }
}

void SaveFlow::conflictAnswered(int button, const std::filesystem::path& destination,
                                const std::optional<std::string>& revision) {
  switch (button) {
    case kSaveAs: return chooseDestination();
    // Against the revision just found: if it changed once more, the question comes again.
    case kOverwrite: return write(destination, revision, true);
    default: return finish(false);
  }
}

void SaveFlow::finish(json::Value value) {
  if (auto host = host_.lock()) host->setSaveInFlight(false);
  reply_.resolve(std::move(value));
}

void SaveFlow::fail(const Error& error) {
  if (auto host = host_.lock()) host->setSaveInFlight(false);
  reply_.reject(error.localizedDescription());
}

}  // namespace zorla
