// The package group's steps that each open a second document window: a new
// site previewed and exported, a new slide deck exported as PowerPoint, and a
// brand made from a template whose assets are exported. Each receives its
// window on that window's first ready message and ends with the run's window
// alone again.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "main/selftest/SmokeFlow.h"
#include "main/selftest/acceptance/PackageChecks.h"
#include "main/selftest/SelfTestRun.h"
#include "main/selftest/scripts/packageWindowsBrandExport.js.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

using namespace smokeflow;

// Drives three export paths that share one shape. withSecondWindow sets the ready hook and opens a
// window, a script in that window starts the export, the saved file is awaited and its entries are
// read with unzip, and closeSecond restores the single window before `done` runs. The site path
// goes further: it looks at the preview's pixels and opens the unpacked page. The run's window is
// passed through the callbacks beside the second one, because closeSecond needs both. A failed
// check stops the path where it is, without calling `done`.
constexpr std::string_view kFrameOpens = "Sites preview frame opens in WKWebView";
constexpr std::string_view kSiteStylesheet = "exported site opens in a bridge-free WebKit view with its stylesheet";
// Compared as a whole string, so an added, missing or reordered token fails. In particular
// allow-same-origin is absent, which by the HTML standard gives the framed page an opaque origin,
// apart from the studio's page.
constexpr std::string_view kSandbox = "allow-scripts allow-forms";
constexpr double kSaveSeconds = 30;
constexpr double kListedPause = 0.3;

// Reports a point in the middle of the frame's width and 80 px below its top, for the pixel check
// that follows. The 600 ms pause gives the frame time to paint before the snapshot. `error` is an
// empty string when no error element exists, so the key is there in both cases.
constexpr std::string_view kSitePreview =
    "await wait(()=>find('Export site'),'site bar');click('Preview');"
    "const f=await wait(()=>document.querySelector('iframe[title=\"Site preview\"]'),'site preview frame');"
    "await new Promise(z=>setTimeout(z,600));const r=f.getBoundingClientRect();"
    "const e=document.querySelector('.site-preview-error');"
    "return {x:r.left+r.width/2,y:r.top+80,sandbox:f.getAttribute('sandbox'),error:e?e.textContent:''};";

// The ZIP button has to be enabled first, as a click on a disabled button does nothing.
constexpr std::string_view kSiteExport =
    "click('Export site');"
    "await wait(()=>{const e=find('Export site ZIP');return e&&!e.disabled;},'site export ready');"
    "click('Export site ZIP');return document.title;";

// Runs in the exported page, not in the studio; `css` is the member the check reads.
constexpr std::string_view kSiteReport =
    "return {title:document.title,boxes:document.querySelectorAll('.node').length,css:document.styleSheets.length};";

// The command sits inside the wait's condition, so each try sends it again, gives the page 150 ms
// and then looks for the dialog.
constexpr std::string_view kDeckExport =
    "await wait(async()=>{await window.__studioCommand('export');await new Promise(z=>setTimeout(z,150));"
    "return document.querySelector('[aria-label=\"Export slide deck\"]');},'deck export');"
    "click('Export PowerPoint');return true;";

// Picks the template card, then returns the names of gallery controls that contain use, create,
// open or start, joined by ' | '. PackageChecks::templateChoice later takes the control to click
// from that reply. A missing card throws instead of going on with another template.
constexpr std::string_view kTemplates =
    "await window.__studioCommand('templates');"
    "const g=await wait(()=>document.querySelector('.template-gallery'),'gallery');"
    "const c=[...document.querySelectorAll('.template-choice')].find(e=>(e.textContent||'').includes('Campaign starter'));"
    "if(!c)throw new Error('No Campaign starter');c.click();await new Promise(z=>setTimeout(z,250));"
    "return names(g).filter(n=>/use|create|open|start/i.test(n)).join(' | ');";

constexpr std::string_view kBrandExport = selftestScripts::packageWindowsBrandExport;

// A missing key or a value of another type is no match, so even an empty `wanted` needs a string
// that is really there.
bool isText(const json::Object& report, std::string_view key, std::string_view wanted) {
  const auto* value = report.if_contains(key);
  return value && value->is_string() && value->get_string() == wanted;
}

// A JSON number may arrive as an integer or a double, such as 412 or 412.5, and both are taken.
// Anything else gives 0.
double number(const json::Object& report, std::string_view key) {
  const auto* value = report.if_contains(key);
  if (!value) return 0;
  if (value->is_int64()) return static_cast<double>(value->get_int64());
  if (value->is_double()) return value->get_double();
  return 0;
}

// The first name in `folder` that `wanted` accepts; none when the listing
// fails or holds no such name.
std::optional<std::filesystem::path> firstFile(const std::filesystem::path& folder,
                                               const std::function<bool(const std::string&)>& wanted) {
  // A folder that cannot be listed reads as no file yet, since the error_code overloads do not
  // throw. Directory order is unspecified, so when several names match, which one is returned is
  // not defined; the caller's test should fit a single file.
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    auto name = it->path().filename().string();
    if (wanted(name)) return it->path();
  }
  return std::nullopt;
}

// Waits for an archive the page names itself, then goes on with the file the
// wait found (never a second listing's) once the save has had a moment to
// finish.
void archiveAppears(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder, std::string label,
                    std::function<bool(const std::string&)> wanted,
                    std::function<void(SelfTestRun&, const WindowPtr&, std::filesystem::path)> then) {
  // Shared by the condition, which fills it, and the continuation, which reads it. A file already
  // in the folder that fits `wanted` ends the wait at once.
  auto found = std::make_shared<std::optional<std::filesystem::path>>();
  studio.until(std::move(label), [folder, wanted, found] {
    *found = firstFile(folder, wanted);
    return found->has_value();
  }, resume(studio, window, [found, then](SelfTestRun& s, const WindowPtr& w) {
    // The double dereference relies on the order: the continuation runs after the condition
    // returned true, so the optional holds a path. The path is copied before the pause starts.
    after(s, w, kListedPause, [file = **found, then](SelfTestRun& s2, const WindowPtr& w2) { then(s2, w2, file); });
  }));
}

// Closes the second window without a question, gives the run's window the
// front again and waits until it is the only document window.
void closeSecond(SelfTestRun& studio, const WindowPtr& run, const WindowPtr& second, std::string label,
                 std::function<void()> done) {
  second->closeApproved();
  run->window().present();
  studio.app().services().app.activate();
  // The window count is polled, so `done` finds just one document open. If the run itself is gone
  // the condition stays false.
  studio.until(std::move(label), [weak = studio.weak_from_this()] {
    auto self = weak.lock();
    return self && self->app().documents().size() == 1;
  }, std::move(done));
}

// Runs `body` with the window the next ready message brings, after setting
// the hook that receives it; `open` then makes that window.
void withSecondWindow(SelfTestRun& studio, const WindowPtr& run, std::function<void()> open,
                      std::function<void(SelfTestRun&, const WindowPtr& run, const WindowPtr& second)> body) {
  // The hook is stored in the run's own hooks, so a strong reference to the run here would form a
  // cycle and keep it alive. The run's window is held weakly too, and is looked up when the second
  // one reports ready.
  studio.hooks().smokeReadyOverride = [weak = studio.weak_from_this(), held = std::weak_ptr<DocumentWindow>(run),
                                       body](const WindowPtr& second) {
    auto self = weak.lock();
    if (!self) return;
    auto r = held.lock();
    // A run window that is gone or closed fails the run, since no later step could return to it.
    if (!r || r->isClosed()) return self->smokeFail("Acceptance window closed");
    body(*self, r, second);
  };
  // Last on purpose: opened earlier, the window could report ready before the hook was there to
  // receive it.
  open();
}

// The callbacks are written in reverse. In time the order is: the export script at the bottom,
// archiveAppears, zipEntries, `listed`, unpacking, openExported, `opened`, and finally
// closeSecond.
void siteExported(SelfTestRun& studio, const WindowPtr& run, const WindowPtr& site, const std::filesystem::path& folder,
                  std::function<void()> done) {
  auto opened = [run, done](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value> reply) {
    // At least one stylesheet must have loaded in the exported page; a missing or non-integer
    // count fails.
    auto css = reply && reply->is_object() ? reply->get_object().if_contains("css") : nullptr;
    if (!s.check(css && css->is_int64() && css->get_int64() > 0, kSiteStylesheet)) return;
    closeSecond(s, run, w, "site window closed", done);
  };
  auto listed = [opened](SelfTestRun& s, const WindowPtr& w, std::filesystem::path file, std::vector<std::string> entries) {
    // The name must match exactly, so index.html has to lie at the top of the archive;
    // "site/index.html" would not count.
    bool hasIndex = false;
    for (const auto& entry : entries) hasIndex = hasIndex || entry == "index.html";
    if (!hasIndex) return s.smokeFail("site ZIP has no index.html: " + PackageChecks::entryList(entries));
    // The condition is simply true because the test was made earlier: zipEntries fails the run on
    // a bad archive and does not call back. This line records the pass with its number of entries.
    if (!s.check(true, "Sites ZIP saved natively and passes unzip integrity (" + std::to_string(entries.size()) +
                           " entries)")) {
      return;
    }
    s.unzipped(file, resumeWith<std::filesystem::path>(s, w, [opened](SelfTestRun& s2, const WindowPtr& w2,
                                                                      std::filesystem::path root) {
      // The unpacked folder goes along with the page, which refers to its other files relative to
      // it.
      s2.openExported(root / "index.html", root, std::string(kSiteReport),
                      resumeWith<std::optional<json::Value>>(s2, w2, opened));
    }));
  };
  studio.page(*site, std::string(kSiteExport), resumeWith<std::optional<json::Value>>(
      studio, site, [folder, listed](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value>) {
        // The page chooses the name, so only its ending is known: "Demo-site.zip" fits, "Demo.zip"
        // does not.
        archiveAppears(s, w, folder, "site archive", [](const std::string& n) { return n.ends_with("-site.zip"); },
                       [listed](SelfTestRun& s2, const WindowPtr& w2, std::filesystem::path file) {
                         s2.zipEntries(file, resumeWith<std::vector<std::string>>(
                             s2, w2, [file, listed](SelfTestRun& s3, const WindowPtr& w3, std::vector<std::string> e) {
                               listed(s3, w3, file, std::move(e));
                             }));
                       });
      }));
}

}  // namespace

void SelfTestRun::acceptSiteZip(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                           std::function<void()> done) {
  // Second step of the site path, after the preview script: judges the frame's attributes first,
  // then its pixels.
  auto previewed = [folder, done](SelfTestRun& s, const WindowPtr& run, const WindowPtr& site,
                                  std::optional<json::Value> reply) {
    if (!reply || !reply->is_object()) return s.smokeFail("site preview report");
    const auto& report = reply->get_object();
    if (!s.check(isText(report, "error", "") && isText(report, "sandbox", kSandbox), kFrameOpens)) return;
    double x = number(report, "x"), y = number(report, "y");
    site->web().snapshot(resumeWith<std::optional<WebImage>>(
        s, site, [run, folder, done, x, y](SelfTestRun& s2, const WindowPtr& w, std::optional<WebImage> image) {
          if (!image || image->pixels.empty()) return s2.smokeFail("site snapshot");
          // The sampled area reaches 150 to the left of the point and 60 above it. With a frame at
          // left 200, top 100 and width 800 the point is (600, 180) and the area starts at (450,
          // 120), 20 px below the frame's top edge, so it stays clear of what lies above the
          // frame.
          int colors = PackageChecks::distinctColors(*image, static_cast<int>(x - 150), static_cast<int>(y - 60),
                                                     300, 200);
          // A blank frame shows a single colour, so two are the least that prove content.
          if (!s2.check(colors >= 2, "Sites preview frame paints page content in WKWebView (" +
                                         std::to_string(colors) + " distinct colors)")) {
            return;
          }
          siteExported(s2, run, w, folder, done);
        }));
  };
  withSecondWindow(
      *this, window,
      [weak = weak_from_this(), held = std::weak_ptr<DocumentWindow>(window)] {
        auto self = weak.lock();
        auto w = held.lock();
        // The script's reply is ignored; the path goes on from the ready hook when the new window
        // reports.
        if (self && w) self->js(*w, "await window.__studioCommand('new-site');return true;", [](auto) {});
      },
      [previewed](SelfTestRun& s, const WindowPtr& run, const WindowPtr& site) {
        s.page(*site, std::string(kSitePreview), resumeWith<std::optional<json::Value>>(
            s, site, [run, previewed](SelfTestRun& s2, const WindowPtr& w, std::optional<json::Value> reply) {
              previewed(s2, run, w, std::move(reply));
            }));
      });
}

void SelfTestRun::acceptPowerPoint(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                              std::function<void()> done) {
  withSecondWindow(
      *this, window, [weak = weak_from_this()] {
        // Sent to the app instead of a page, so the run's window is not needed to open the deck.
        if (auto self = weak.lock()) self->app().command("new-slides");
      },
      [folder, done](SelfTestRun& s, const WindowPtr& run, const WindowPtr& deck) {
        s.page(*deck, std::string(kDeckExport), resumeWith<std::optional<json::Value>>(
            s, deck, [run, folder, done](SelfTestRun& s2, const WindowPtr& w, std::optional<json::Value>) {
              // The file name follows the document's name, so an exact path can be awaited, unlike
              // the archives above. A window without state is expected to save "Untitled.pptx".
              auto name = (w->state() ? w->state()->name : std::string("Untitled")) + ".pptx";
              s2.saved(folder, name, kSaveSeconds, resumeWith<std::filesystem::path, std::string>(
                  s2, w, [run, done](SelfTestRun& s3, const WindowPtr& w2, std::filesystem::path file, std::string bytes) {
                    s3.zipEntries(file, resumeWith<std::vector<std::string>>(
                        s3, w2, [run, done, size = bytes.size()](SelfTestRun& s4, const WindowPtr& w3,
                                                                 std::vector<std::string> entries) {
                          // An Office Open XML package must have [Content_Types].xml at its top,
                          // and ppt/presentation.xml is the usual main part of a deck. Both must
                          // be listed.
                          bool presentation = false, types = false;
                          for (const auto& e : entries) {
                            presentation = presentation || e == "ppt/presentation.xml";
                            types = types || e == "[Content_Types].xml";
                          }
                          if (!s4.check(presentation && types,
                                        "PowerPoint export saves natively as a valid .pptx package (" +
                                            std::to_string(size) + " bytes, " + std::to_string(entries.size()) +
                                            " parts)")) {
                            return;
                          }
                          closeSecond(s4, run, w3, "deck window closed", done);
                        }));
                  }));
            }));
      });
}

void SelfTestRun::acceptBrand(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                         std::function<void()> done) {
  // Runs last, once the brand window is ready; the gallery steps below come first and take place
  // in the run's window.
  auto exported = [folder, done](SelfTestRun& s, const WindowPtr& run, const WindowPtr& brand) {
    s.page(*brand, std::string(kBrandExport), resumeWith<std::optional<json::Value>>(
        s, brand, [run, folder, done](SelfTestRun& s2, const WindowPtr& w, std::optional<json::Value>) {
          archiveAppears(
              s2, w, folder, "brand archive",
              [](const std::string& n) { return n.find("assets") != std::string::npos && n.ends_with(".zip"); },
              [run, done](SelfTestRun& s3, const WindowPtr& w2, std::filesystem::path file) {
                s3.zipEntries(file, resumeWith<std::vector<std::string>>(
                    s3, w2, [run, done](SelfTestRun& s4, const WindowPtr& w3, std::vector<std::string> entries) {
                      // The manifest must be at the archive's top under its exact name, while a
                      // PNG in any folder will do.
                      bool manifest = false, png = false;
                      for (const auto& e : entries) {
                        manifest = manifest || e == "manifest.json";
                        png = png || e.ends_with(".png");
                      }
                      if (!s4.check(manifest && png,
                                    "brand assets ZIP saved natively with its manifest and rendered assets (" +
                                        std::to_string(entries.size()) + " entries)")) {
                        return;
                      }
                      closeSecond(s4, run, w3, "brand window closed", done);
                    }));
              });
        }));
  };
  page(*window, std::string(kTemplates), resumeWith<std::optional<json::Value>>(
      *this, window, [exported](SelfTestRun& s, const WindowPtr& run, std::optional<json::Value> reply) {
        auto choice = PackageChecks::templateChoice(reply);
        // Encoded as JSON, the name becomes a valid JavaScript literal, so quotes or backslashes
        // in it cannot break the script. Without a choice the script receives null.
        std::string control = choice ? Studio::json(json::Value(*choice)) : std::string("null");
        withSecondWindow(
            s, run,
            [weak = s.weak_from_this(), held = std::weak_ptr<DocumentWindow>(run), control] {
              auto self = weak.lock();
              auto w = held.lock();
              if (!self || !w) return;
              // The reply is dropped here as well: the click is expected to open the window, and
              // its ready message starts `exported`.
              self->page(*w, "click(" + control + ",document.querySelector('.template-gallery'));return true;",
                         [](auto) {});
            },
            exported);
      }));
}

}  // namespace zorla
