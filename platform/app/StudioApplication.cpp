#include "platform/app/StudioApplication.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "main/server/EditorLocation.h"
#include "main/server/LocalEditorServer.h"
#include "main/window/DocumentWindow.h"

#ifndef ZORLA_SOURCE_EDITOR_DIR
#error "ZORLA_SOURCE_EDITOR_DIR names the source tree's editor folder"
#endif

namespace zorla {

namespace {

std::filesystem::path executableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

// A command line reaches the running instance, which answers it with an
// exit status once its files are open (StudioApplicationOpen.cpp). Self-test
// runs are unique too, under a bus name of their own.
constexpr GApplicationFlags kFlags = GApplicationFlags(G_APPLICATION_HANDLES_OPEN | G_APPLICATION_HANDLES_COMMAND_LINE);

}  // namespace

std::filesystem::path editorResources() {
  const char* overrideDir = std::getenv("ZORLA_EDITOR_DIR");
  return EditorLocation::resolve(overrideDir ? std::optional<std::string_view>(overrideDir) : std::nullopt,
                                 executableFolder(), ZORLA_SOURCE_EDITOR_DIR);
}

StudioApplication::StudioApplication(int argc, char** argv)
    : arguments_(argc, argv),
      application_(GRef<GtkApplication>::adopt(
          gtk_application_new(arguments_.applicationId(kApplicationId, ::getpid()).c_str(), kFlags))),
      defaults_(FileDefaults::standardLocation()),
      sheets_(queue_),
      panels_(queue_),
      windows_(queue_, application_.get()) {
  // The window class (WM_CLASS "zorla") whatever the program was started as:
  // the desktop entry's StartupWMClass names it.
  g_set_prgname("zorla");
  Studio::registerLaunchDefaults(arguments_, defaults_);
  StudioServices services{queue_,   defaults_, sheets_,           panels_, windows_,
                          host_,    recents_,  versions_, fonts_,            generalPasteboard_,
                          smokePasteboard_, &makeLocalEditorServer};
  services.menuBar = &menuBar_;
  services.recentProjects = &recents_;
  services.systemActions = &systemActions_;
  services.nativeServices = &nativeServices_;
  services.background = &background_;
  services.colorSampler = &colorSampler_;
  services.accentSource = &accentSource_;
  services.appearance = &appearance_;
  services.printing = &printing_;
  services.sharePicker = &sharePicker_;
  services.links = &links_;
  services.versionBrowsers = &versionBrowsers_;
  services.processes = &processes_;
  services.videoFrames = &videoFrames_;
  services.input = &input_;
  services.exportedPages = &exportedPages_;
  studio_ = std::make_shared<Studio>(std::move(services), arguments_, editorResources());
  selfTest_ = SelfTestRun::install(*studio_);
  g_signal_connect(application_.get(), "startup", G_CALLBACK(&StudioApplication::onStartup), this);
  g_signal_connect(application_.get(), "activate", G_CALLBACK(&StudioApplication::onActivate), this);
  g_signal_connect(application_.get(), "open", G_CALLBACK(&StudioApplication::onOpen), this);
  g_signal_connect(application_.get(), "command-line", G_CALLBACK(&StudioApplication::onCommandLine), this);
}

StudioApplication::~StudioApplication() {
  g_signal_handlers_disconnect_by_data(application_.get(), this);
  studio_.reset();
}

int StudioApplication::run() {
  // GApplication would refuse our own flags as unknown options: it only sees
  // the program and the files.
  std::vector<std::string> kept{arguments_.all().empty() ? std::string("zorla") : arguments_.all().front()};
  for (const auto& file : arguments_.files()) kept.push_back(file);
  std::vector<char*> argv;
  for (auto& a : kept) argv.push_back(a.data());
  argv.push_back(nullptr);
  return g_application_run(G_APPLICATION(application_.get()), static_cast<int>(kept.size()), argv.data());
}

void StudioApplication::onStartup(GApplication* application, gpointer data) noexcept {
  auto* self = static_cast<StudioApplication*>(data);
  // The application keeps running with no window open.
  g_application_hold(application);
  // Taskbars and window switchers show the installed icon (the entry's Icon).
  gtk_window_set_default_icon_name(kApplicationId);
  self->quitRequests_ = std::make_unique<QuitRequests>(self->application_.get(), self->studio_);
  // The desktop's dark preference reaches the pages from the start.
  self->appearance_.start();
  self->studio_->applicationWillFinishLaunching();
  self->studio_->applicationDidFinishLaunching();
}

void StudioApplication::onActivate(GApplication*, gpointer data) noexcept {
  auto* self = static_cast<StudioApplication*>(data);
  // The first activation is the launch itself, which opens its own window.
  if (!self->studio_->started()) return;
  // A minimised window is not one the person can see: launching again must
  // bring the windows back, as after Hide.
  bool visible = false;
  for (const auto& document : self->studio_->documents()) {
    if (document->window().isVisible() && !document->window().isMinimized()) visible = true;
  }
  self->studio_->applicationShouldHandleReopen(visible);
}

void StudioApplication::onOpen(GApplication*, GFile** files, int count, const char*, gpointer data) noexcept {
  auto* self = static_cast<StudioApplication*>(data);
  std::vector<std::filesystem::path> paths;
  for (int i = 0; i < count; ++i) {
    // A version link arrives as a URI of its own scheme.
    std::unique_ptr<char, decltype(&g_free)> uri(g_file_get_uri(files[i]), &g_free);
    if (uri && self->links_.offer(uri.get())) continue;
    std::unique_ptr<char, decltype(&g_free)> path(g_file_get_path(files[i]), &g_free);
    if (path) paths.emplace_back(path.get());
  }
  self->studio_->openFiles(paths);
}

}  // namespace zorla
