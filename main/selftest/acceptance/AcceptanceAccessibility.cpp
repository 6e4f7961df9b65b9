// The ax group: the desktop's accessibility tree shows our window's real
// title and its controls, the page is reachable under the web view, and what
// an accessibility client may read of the page's web process. The tree is
// read by zorla-ax-probe, beside the program: our main thread must stay free
// to answer the reads of our own tree.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "main/accessibility/AxProbe.h"
#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

using namespace smokeflow;

constexpr std::string_view kShell = "AXUIElement reads the real window title and its controls from the shell";
constexpr std::string_view kRemote = "WKWebView exposes a remote accessibility element for its page";
constexpr std::string_view kProbeProgram = "zorla-ax-probe";
constexpr std::string_view kName = "Accessible";
// The page titles its document after the document's name.
constexpr std::string_view kPageTitleSuffix = " — Zorla";
constexpr int kButtons = 3;

std::filesystem::path probeProgram() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::filesystem::path() : exe.parent_path()) / kProbeProgram;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

void judge(SelfTestRun& studio, const AxProbe::Report& report, long pid, std::function<void()> done) {
  if (!report.application && report.windowsError == 0) {
    return studio.smokeFail("AX application windows: no accessible application with process id " +
                            std::to_string(pid));
  }
  if (report.windowsError != 0 || report.windows == 0) {
    return studio.smokeFail("AX application windows: " + std::to_string(report.windowsError));
  }
  if (!studio.check(report.title == kName && report.count(AxProbe::kPushButton) >= kButtons, kShell)) return;
  // Where the toolkit gives the web view no child, the page's own root stands
  // in for it: another connection serves it and it holds our document.
  bool remote = report.webViewChildren > 0 ||
                (report.page && report.page->otherConnection && report.page->document && report.page->joined);
  if (!studio.check(remote, kRemote)) return;
  if (!report.readError) return studio.smokeFail("AX probe: the page's root was not read");
  // Every client on the accessibility bus may read every application: the
  // trusted case, in which the check holds whatever the read gave.
  int code = *report.readError;
  if (!studio.check(report.trusted || code != 0, "page-level AX stays unverified here: AXIsProcessTrusted=" +
                                                     std::string(report.trusted ? "true" : "false") +
                                                     ", WebContent read error " + std::to_string(code))) {
    return;
  }
  done();
}

}  // namespace

void SelfTestRun::acceptAccessibility(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                                 std::function<void()> done) {
  if (!app().services().processes) return smokeFail("zorla-ax-probe cannot be started");
  loadDocument(*window, acceptanceDocument("accept-ax", kName),
               resume(*this, window, [folder, done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
                 after(s, w, 0.3, [folder, done](SelfTestRun& s2, const WindowPtr&) {
                   long pid = static_cast<long>(::getpid());
                   std::vector<std::string> argv{probeProgram().string(), std::to_string(pid),
                                                 std::string(kName) + std::string(kPageTitleSuffix)};
                   auto started = s2.app().services().processes->run(
                       std::move(argv), folder, "",
                       [weak = s2.weak_from_this(), pid, done](ProcessResult result) {
                         auto self = weak.lock();
                         if (!self) return;
                         if (result.status != 0) {
                           return self->smokeFail("AX probe exited with status " + std::to_string(result.status) +
                                                  ": " + firstLine(result.error));
                         }
                         auto report = AxProbe::parse(result.output);
                         if (!report) return self->smokeFail("AX probe report: " + report.error().domain);
                         judge(*self, *report, pid, done);
                       });
                   if (!started) s2.smokeFail(started.error().localizedDescription());
                 });
               }));
}

}  // namespace zorla
