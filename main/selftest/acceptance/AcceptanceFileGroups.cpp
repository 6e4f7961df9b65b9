// The open-panel and Save As groups: a page file input reaches the desktop's
// open panel, its cancel and a chosen file's real bytes reach the page with
// no path; Save As writes where the panel points and binds the window there.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "main/selftest/SmokeFiles.h"
#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

// Two separate groups on files passing between page and desktop. acceptOpenPanel adds a file input
// to the page and clicks it twice: the first click must open a panel and end in a cancel event,
// the second is answered with a prepared PNG. The page gathers both outcomes in window.__fp,
// cancel at index 0 and the choice at index 1, and the native side waits on the length of that
// list. acceptSaveAs runs the command, waits for the file, checks the window's binding and the
// project, then unbinds the window again.
constexpr std::string_view kPanelCancelled = "input file click reaches a real NSOpenPanel and Cancel reports cancel";
constexpr std::string_view kChosenBytes = "chosen file reaches the page with its real bytes";
constexpr std::string_view kNoPath = "the page receives no filesystem path";
constexpr std::string_view kSaveAsBinds = "Save As binds the window to the panel destination";
constexpr std::string_view kSaveAsValid = "Save As bytes pass native project validation";
constexpr std::string_view kChosenName = "Chosen.png";

// A change event pushes one array with a [name, size, type] record for each file, while a cancel
// pushes a plain string. The first file of the second event is therefore window.__fp[1][0]. The
// input keeps its id and stays in the page, as the later scripts look it up.
constexpr std::string_view kFileInput =
    "window.__fp=[];const i=document.createElement('input');i.type='file';i.id='accept-file';i.multiple=true;"
    "i.addEventListener('change',()=>window.__fp.push([...i.files].map(f=>[f.name,f.size,f.type])));"
    "i.addEventListener('cancel',()=>window.__fp.push('cancel'));"
    "document.body.appendChild(i);i.click();return true;";
// Clicks the same element again, so the listeners added with it record this outcome too.
constexpr std::string_view kClickAgain = "document.getElementById('accept-file').click();return true;";
// Reports the second byte of the content, or -1 when there are fewer than two. The input is
// removed once the bytes are read, so the page is left without it.
constexpr std::string_view kFileReport =
    "const rec=window.__fp[1][0];const i=document.getElementById('accept-file');const f=i.files[0];"
    "const b=new Uint8Array(await f.arrayBuffer());i.remove();"
    "return {name:rec[0],type:rec[2],path:f.webkitRelativePath||'',head:b.length>1?b[1]:-1,size:b.length};";
constexpr std::string_view kSaveAs =
    "await window.__studioCommand('page');await new Promise(z=>setTimeout(z,100));"
    "await window.__studioCommand('save-as');return true;";

using namespace smokeflow;

// The chosen file's record: its name and type, no path, its real bytes.
void fileReport(SelfTestRun& studio, const WindowPtr& window, std::function<void()> done) {
  evaluate(studio, window, std::string(kFileReport),
           [done = std::move(done)](SelfTestRun& s, const WindowPtr&, std::optional<json::Value> report) {
             if (!report || !report->is_object()) return s.smokeFail("file report");
             const auto& r = report->get_object();
             // A PNG file begins with 0x89 followed by the letters PNG, so its second byte is P,
             // which is 80. Name and type alone would not show that the content arrived.
             bool real = json::stringMember(r, "name") == kChosenName &&
                         json::stringMember(r, "type") == "image/png" && json::numberMember(r, "head") == 80.0;
             if (!s.check(real, kChosenBytes)) return;
             // The path member must be present and empty; a report without it fails.
             if (!s.check(json::stringMember(r, "path") == "", kNoPath)) return;
             done();
           });
}

// The panel was cancelled: the second click is answered with a real file.
void chooseFile(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder,
                std::function<void()> done) {
  // The caller gets here only after the open panel was counted and the page recorded its cancel,
  // so this merely records the result.
  if (!studio.check(true, kPanelCancelled)) return;
  auto fixture = SelfTestRun::clipboardRasterFixture(false);
  if (!fixture) return studio.smokeFail("raster fixture");
  auto chosen = folder / kChosenName;
  if (auto written = SmokeFiles::writeNew(chosen, *fixture); !written) {
    return studio.smokeFail(written.error().localizedDescription());
  }
  // The next file-input request is answered with the fixture, without a panel.
  studio.hooks().smokeOpenFiles = std::vector<std::filesystem::path>{chosen};
  script(studio, window, std::string(kClickAgain), [done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
    // The list already holds the cancel, so a length of 2 means the second click has been
    // answered.
    waitFor(s, w, "window.__fp.length===2", [done](SelfTestRun& s2, const WindowPtr& w2) { fileReport(s2, w2, done); });
  });
}

}  // namespace

void SelfTestRun::acceptOpenPanel(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                             std::function<void()> done) {
  // Built before the script runs, because the polling below needs it ready as its continuation.
  auto cancelled = resume(*this, window, [folder, done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
    waitFor(s, w, "window.__fp.length===1&&window.__fp[0]==='cancel'",
            [folder, done](SelfTestRun& s2, const WindowPtr& w2) { chooseFile(s2, w2, folder, done); });
  });
  // The polling condition holds only a weak pointer, so it does not keep the run alive by itself.
  // If the run is gone, the condition is just false.
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  script(*this, window, std::string(kFileInput), [weak, cancelled = std::move(cancelled)](SelfTestRun& s, const WindowPtr&) {
    s.until("open panel appears", [weak] {
      auto studio = weak.lock();
      // Exactly one panel is expected. This confirms the native side of the click, and the
      // continuation then waits for the page's side.
      return studio && studio->hooks().smokeOpenPanels == 1;
    }, cancelled);
  });
}

void SelfTestRun::acceptSaveAs(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                          std::function<void()> done) {
  // Has to be in place before the command runs, since the target polled for below is built from
  // this folder.
  hooks_.smokeSaveDirectory = folder;
  script(*this, window, std::string(kSaveAs), [folder, done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
    const auto& state = w->state();
    // The expected name follows the document's: one called Poster gives Poster.ixa, and a window
    // without state gives Untitled.ixa.
    auto target = folder / ((state ? state->name : std::string("Untitled")) + ".ixa");
    auto written = [target](SelfTestRun& s2, const WindowPtr& w2) {
      const auto& file = w2->session().file;
      // Only the last path component is compared, not the folder. The second check runs only if
      // this one passes, and it reads the project back from the full target path.
      return s2.check(file && file->filename() == target.filename(), kSaveAsBinds) &&
             s2.check(static_cast<bool>(Studio::readProject(target)), kSaveAsValid);
    };
    s.until("Save As writes", [target] {
      std::error_code ec;
      return std::filesystem::exists(target, ec);
    }, resume(s, w, [written, done](SelfTestRun& s2, const WindowPtr& w2) {
      if (!written(s2, w2)) return;
      // The groups after this one work on a window bound to no file.
      unbindFile(*w2);
      done();
    }));
  });
}

}  // namespace zorla
