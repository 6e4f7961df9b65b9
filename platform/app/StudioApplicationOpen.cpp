// Command lines that name files or version links, from this process or from
// a later `zorla FILE` that found this one running. The desktop's own open
// requests have no answer to give; a command line does: its exit status says
// whether every file opened, and each failure is a line on its standard error
// (and has also shown its alert).
#include <memory>
#include <vector>

#include "platform/app/StudioApplication.h"

namespace zorla {

namespace {
constexpr int kAllOpened = 0;
constexpr int kSomeFailed = 1;
}  // namespace

int StudioApplication::onCommandLine(GApplication* application, GApplicationCommandLine* commandLine,
                                     gpointer data) noexcept {
  auto* self = static_cast<StudioApplication*>(data);
  int argc = 0;
  std::unique_ptr<gchar*, decltype(&g_strfreev)> argv(g_application_command_line_get_arguments(commandLine, &argc),
                                                        &g_strfreev);
  std::vector<std::filesystem::path> files;
  bool unusable = false;
  bool linked = false;
  for (int i = 1; i < argc; ++i) {
    // `zorla LINK` is how browsers and `gio open` hand over a version link;
    // what becomes of it is shown in the window it opens, or in an alert.
    if (self->links_.offer(argv.get()[i])) {
      linked = true;
      continue;
    }
    // Relative names are the invoking process's, not ours.
    auto file = GRef<GFile>::adopt(g_application_command_line_create_file_for_arg(commandLine, argv.get()[i]));
    std::unique_ptr<char, decltype(&g_free)> path(g_file_get_path(file.get()), &g_free);
    if (path) {
      files.emplace_back(path.get());
    } else {
      unusable = true;
      g_application_command_line_printerr(commandLine, "zorla: %s: not a local file\n", argv.get()[i]);
    }
  }
  if (files.empty()) {
    if (!unusable && !linked) g_application_activate(application);
    return unusable ? kSomeFailed : kAllOpened;
  }
  // The invoking process waits until the last reference to its command line
  // goes, which is after the files have been opened: at once once launch has
  // completed, after session restore before that.
  auto held = GRef<GApplicationCommandLine>::ref(commandLine);
  auto status = std::make_shared<int>(-1);
  self->studio_->openFiles(files, [held, status, unusable](const std::vector<Studio::OpenFailure>& failures) {
    // The alerts are for the desktop; the invoking terminal learns the same.
    for (const auto& failure : failures) {
      g_application_command_line_printerr(held.get(), "%s\n", failure.line("zorla").c_str());
    }
    *status = (failures.empty() && !unusable) ? kAllOpened : kSomeFailed;
    g_application_command_line_set_exit_status(held.get(), *status);
  });
  // The handler's return value is set as the status too: it must not undo
  // an answer that is already known.
  return *status >= 0 ? *status : kAllOpened;
}

}  // namespace zorla
