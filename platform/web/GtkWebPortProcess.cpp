// Which process renders a web view's page, and a signal to exactly that
// process. WebKitGTK starts its web processes through bubblewrap, in a pid
// namespace of their own (a grandchild of ours, which sees itself as pid 2),
// and tells the application no pid; our web-process extension names each
// process after the page it renders, and we look for that name among our own
// descendants in /proc. The engine's GPU process, when WebGL is drawn in
// one, is found the same way by the name WebKit gives it.
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "main/selftest/WebProcessTag.h"
#include "platform/web/GtkWebPort.h"

#ifndef ZORLA_BUILD_WEB_PROCESS_DIR
#error "ZORLA_BUILD_WEB_PROCESS_DIR names the build tree's web-process extension folder"
#endif
#ifndef ZORLA_INSTALLED_WEB_PROCESS_DIR
#error "ZORLA_INSTALLED_WEB_PROCESS_DIR names the extension folder relative to the install prefix"
#endif

namespace zorla {

namespace {

constexpr const char* kProc = "/proc";

// Beside an installed program: <prefix>/bin/zorla and <prefix>/<libdir>/zorla/web-process;
// otherwise the build tree's folder. Never a folder named by the environment:
// whatever is in it runs inside every page's process.
std::filesystem::path extensionFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto installed = exe.parent_path().parent_path() / ZORLA_INSTALLED_WEB_PROCESS_DIR;
    if (std::filesystem::is_directory(installed, ec)) return installed;
  }
  std::filesystem::path built = ZORLA_BUILD_WEB_PROCESS_DIR;
  if (std::filesystem::is_directory(built, ec)) return built;
  return {};
}

// Whether the view's settings have WebKit draw WebGL in its GPU process.
bool webglInGpuProcess(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  WebKitFeatureList* features = webkit_settings_get_all_features();
  bool enabled = false;
  for (gsize i = 0, n = webkit_feature_list_get_length(features); i < n; ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const char* id = webkit_feature_get_identifier(feature);
    if (id && std::string_view(id) == "UseGPUProcessForWebGL") {
      enabled = webkit_settings_get_feature_enabled(settings, feature);
      break;
    }
  }
  webkit_feature_list_unref(features);
  return enabled;
}

}  // namespace

void GtkWebPort::prepareWebProcesses() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  auto folder = extensionFolder();
  // Without the extension pages still work; only the renderer cannot be told.
  if (folder.empty()) return;
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_set_web_process_extensions_directory(context, folder.c_str());
  // The sandbox shows a web process only the system's folders unless told.
  webkit_web_context_add_path_to_sandbox(context, folder.c_str(), TRUE);
}

Result<int> GtkWebPort::webProcessIdentifier() const {
  auto pid = WebProcessTag::findOne(kProc, ::getpid(), webkit_web_view_get_page_id(view_.get()));
  if (!pid) return pid.error();
  return static_cast<int>(*pid);
}

Result<void> GtkWebPort::signalWebProcess(int pid, int signal) {
  // Checked right before the signal: the page may have moved to another
  // process since its pid was found.
  auto tag = WebProcessTag::name(webkit_web_view_get_page_id(view_.get()));
  if (!tag) return Error::own("The process no longer renders this page.", 4);
  return WebProcessTag::signalIfMatches(kProc, pid, ::getpid(), *tag, signal);
}

std::optional<int> GtkWebPort::gpuProcessIdentifier() const {
  auto pid = WebProcessTag::findGpuProcess(kProc, ::getpid(), webglInGpuProcess(view_.get()));
  if (!pid) return std::nullopt;
  return static_cast<int>(*pid);
}

Result<void> GtkWebPort::signalGpuProcess(int pid, int signal) {
  if (!webglInGpuProcess(view_.get())) return Error::own("This view draws no WebGL in a GPU process.", 5);
  return WebProcessTag::signalIfMatches(kProc, pid, ::getpid(), WebProcessTag::kGpuProcessName, signal);
}

}  // namespace zorla
