// Integration step 4: fonts installed and removed while the application runs
// reach the open page without reopening the project, first a font of this
// process only, then a file copied into and removed from the user's font
// folder. The page's evidence is its missing-font control, whose title names
// the document's families the desktop lacks.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "main/selftest/integration/IntegrationFlow.h"
#include "main/selftest/integration/ProbeFont.h"
#include "projectmodel/AtomicFile.h"
#include "projectmodel/BoundedFile.h"

namespace zorla {

namespace {

using integration::evaluate;
using integration::Next;
using integration::waitFor;
using integration::WindowPtr;

// 16 * 1024 * 1024 is 16,777,216 bytes, the most the fixture may hold before the read is refused.
constexpr std::size_t kMaxFixture = 16 * 1024 * 1024;
// A name of its own in the user's folder, so the clean-up removes this file and no other font.
constexpr std::string_view kUserCopy = "ZorlaSmokeProbe.ttf";

// The missing-font control names the probe family, or does not.
constexpr std::string_view kMissing =
    "(m=>!!m&&m.title.includes('Qorvin'))(document.querySelector('[aria-label=\"Resolve missing fonts\"]'))";
// The exact opposite of kMissing: either no control is shown, or its title leaves the family out
// because other fonts are missing.
constexpr std::string_view kResolved =
    "(m=>!m||!m.title.includes('Qorvin'))(document.querySelector('[aria-label=\"Resolve missing fonts\"]'))";

// Asks the font service for its list at each call, so the answer follows registrations made in
// between.
bool installed(SelfTestRun& studio) {
  auto families = studio.app().services().fonts.families();
  return std::find(families.begin(), families.end(), ProbeFont::kFamily) != families.end();
}

// The result of unregistering is dropped, since the wait below shows whether the family really
// went. On success the user folder step follows with the same probe file.
void processFontRemoved(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& probe, Next next) {
  (void)studio.app().services().fonts.unregisterProcessFont(probe);
  waitFor(studio, window, kMissing, [probe, next](SelfTestRun& s, const WindowPtr& w) {
    if (s.check(true, "renderer reports removal of an installed family")) s.integrationUserFont(w, probe, next);
  });
}

void processFontListed(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& probe, Next next) {
  // Asks through the page's desktop interface, where installed() asks the native service directly.
  evaluate(studio, window, "return (await window.desktop.fonts()).includes('Qorvin');",
           [probe, next](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value> listed) {
             // A failed script, a value that is no boolean, and false all count as not listed.
             bool yes = listed && listed->is_bool() && listed->as_bool();
             if (s.check(yes, "native font list includes the new family")) processFontRemoved(s, w, probe, next);
           });
}

void processFontRegistered(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& probe, Next next) {
  // Called only once the page has reported the family missing, so the resolved state awaited here
  // is a change and not the starting point.
  if (!studio.app().services().fonts.registerProcessFont(probe)) return studio.smokeFail("process font registration");
  waitFor(studio, window, kResolved, [probe, next](SelfTestRun& s, const WindowPtr& w) {
    if (!s.check(installed(s), "Core Text lists the newly registered family")) return;
    if (!s.check(true, "renderer clears the missing font without reopening after installation")) return;
    processFontListed(s, w, probe, next);
  });
}

}  // namespace

// Writes the renamed fixture to a probe file, then goes from missing to registered, listed and
// removed, and on to the user folder.
void SelfTestRun::integrationFonts(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next) {
  const Error unreadable{"font fixture", 0};
  // Both limit failures carry the same error, as the message below does not tell them apart.
  auto fixture = BoundedFile::read(app().resources() / ProbeFont::kFixture, {kMaxFixture, unreadable, unreadable});
  if (!fixture) return smokeFail("font fixture");
  // Without a smoke directory the path is just "Probe.ttf", relative to the working directory.
  auto probe = hooks_.smokeDirectory.value_or(std::filesystem::path()) / "Probe.ttf";
  if (auto written = AtomicFile::write(ProbeFont::renamed(std::move(*fixture)), probe); !written) {
    return smokeFail(written.error().localizedDescription());
  }
  // If the family were already there, the page would not report it missing and the later changes
  // would prove nothing.
  if (!check(!installed(*this), "font fixture family starts uninstalled")) return;
  waitFor(*this, window, kMissing, [probe, next](SelfTestRun& s, const WindowPtr& w) {
    if (s.check(true, "renderer reports the uninstalled family as missing")) processFontRegistered(s, w, probe, next);
  });
}

// The process registration has ended by now, so the family can come back only through the copied
// file.
void SelfTestRun::integrationUserFont(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& probe,
                                 std::function<void()> next) {
  auto folder = app().services().fonts.userFolder();
  auto copy = folder / kUserCopy;
  std::error_code ec;
  // A copy left by a run that failed half-way.
  std::filesystem::remove(copy, ec);
  // A folder that already exists is no error. The call also resets ec, so a failed removal above
  // does not count here.
  std::filesystem::create_directories(folder, ec);
  if (ec) return smokeFail(Error::posix(ec.value()).localizedDescription());
  // Without an overwrite option this fails on an existing target, which is why an old copy is
  // removed first.
  std::filesystem::copy_file(probe, copy, ec);
  if (ec) return smokeFail(Error::posix(ec.value()).localizedDescription());
  waitFor(*this, window, kResolved, [copy, next](SelfTestRun& s, const WindowPtr& w) {
    if (!s.check(true, "a font file installed in the user font folder clears the missing font without reopening")) {
      return;
    }
    std::error_code ignored;
    // A failed removal is not reported here; the wait for the missing font would go unmet.
    std::filesystem::remove(copy, ignored);
    waitFor(s, w, kMissing, [next](SelfTestRun& s2, const WindowPtr&) {
      if (s2.check(true, "removing it from the folder reports it missing again")) next();
    });
  });
}

}  // namespace zorla
