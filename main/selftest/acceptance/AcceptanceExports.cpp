// The export group: PNG, PDF, JPG and SVG from the page's export dialog land
// through the native save with real content, then which file names the
// native save takes and which it refuses before any panel.
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SmokeImage.h"
#include "main/selftest/SmokeXml.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Utf8.h"

namespace zorla {

namespace {

// Drives the page's export dialog four times in a chain, PNG, PDF, JPG and then SVG, and judges
// the bytes each export leaves in the folder. Each step closes the dialog and starts the next one
// from its own callback, so a failed check ends the chain and done is not called. The last step
// goes on to acceptSaveFormats, which leaves the dialog alone and hands a list of file names
// straight to the page's save call. The save directory hook is set once at the start, and the
// whole chain depends on it.
constexpr std::string_view kPdfLabel = "Export dialog PDF arrives through native save";
constexpr std::string_view kJpgLabel = "Export dialog JPG arrives through native save with real pixels";
constexpr std::string_view kSvgLabel = "Export dialog SVG arrives through native save as well-formed XML";
constexpr std::string_view kAcceptedLabel = "native save accepts each format the editor exports (15 extensions)";
constexpr std::string_view kRefusedLabel = "native save refuses executable and unnamed formats before any panel";

// The label above states the count 15, so a format added here changes the array size and that text
// together.
constexpr std::array<std::string_view, 15> kAccepted = {
    "accept.md",    "accept.ase", "accept.aco", "accept.gpl",   "accept.sketchpalette",
    "accept.swatches", "accept.hex", "accept.css", "accept.html", "accept.xml",
    "accept.tsx",   "accept.swift", "accept.kt", "accept.jpeg", "accept.webp"};
// The last name has no extension at all and stands for the unnamed case. No name may also be in
// kAccepted, because the page's report is keyed by name and the second try would overwrite the
// first.
constexpr std::array<std::string_view, 6> kRefused = {"accept.command", "accept.sh", "accept.app",
                                                      "accept.pkg",     "accept.terminal", "accept"};

// The fill of the fixture's card, #ff0000. PNG pixels are compared to it with a tolerance of 2 and
// JPG pixels with 12, since JPEG compression is lossy and shifts colours.
const std::vector<int> kRed = {255, 0, 0};

// Select everything, open the export dialog, choose a raster or SVG format
// and export it.
std::string formatExport(std::string_view format, std::string_view control, std::string_view label) {
  // The first wait takes either button, so it does not matter which of the two formats the dialog
  // opens on. The second wait is needed because the export button is looked up by the chosen
  // format's own caption. Studio::json turns each argument into a quoted script literal: "jpg"
  // with "Export JPG" gives pick('Export file format',"jpg") and later click("Export JPG").
  return "await window.__studioCommand('select-all');await window.__studioCommand('export');"
         "await wait(()=>find('Export SVG')||find('Export PNG'),'combined export dialog');"
         "pick('Export file format'," +
         Studio::json(json::Value(format)) + ");await wait(()=>find(" + Studio::json(json::Value(control)) + ")," +
         Studio::json(json::Value(label)) + ");click(" + Studio::json(json::Value(control)) + ");return true;";
}

// PDF has a control of its own here, so no format is picked first and formatExport is not used.
constexpr std::string_view kPdfExport =
    "await window.__studioCommand('select-all');await window.__studioCommand('export');"
    "await wait(()=>find('Export PDF'),'pdf control');click('Export PDF');return true;";

using namespace smokeflow;
using Saved = std::function<void(SelfTestRun&, const WindowPtr&, std::string)>;

// Runs an export script, then hands on the file it saved into the folder.
void exported(SelfTestRun& studio, const WindowPtr& window, std::string script, const std::filesystem::path& folder,
              std::string name, Saved then) {
  // The continuation is built before the script is sent and moved into the page callback, so the
  // search for the file starts only after the script has answered. The script's own result is
  // dropped: the saved file is what counts.
  auto wait = resume(studio, window, [folder, name, then = std::move(then)](SelfTestRun& s, const WindowPtr& w) {
    s.saved(folder, name, 30, [next = resumeWith<std::string>(s, w, then)](std::filesystem::path, std::string bytes) {
      next(std::move(bytes));
    });
  });
  studio.page(*window, std::move(script), [wait = std::move(wait)](std::optional<json::Value>) { wait(); });
}

// Gives a sampled pixel the same vector form as kRed, so that both can go to SelfTestRun::close.
std::vector<int> triple(const std::array<int, 3>& pixel) { return {pixel[0], pixel[1], pixel[2]}; }

void svgExport(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder,
               std::function<void()> done) {
  exported(studio, window, formatExport("svg", "Export SVG", "SVG control"), folder, "Exports.svg",
           [folder, done = std::move(done)](SelfTestRun& s, const WindowPtr& w, std::string bytes) {
             // The tests run from cheap to strict and stop at the first failure, so the XML parser
             // only sees valid UTF-8. The search for "<svg" is needed as well, because any other
             // well-formed XML would satisfy the parser.
             bool xml =
                 utf8::isValid(bytes) && bytes.find("<svg") != std::string::npos && SmokeXml::wellFormed(bytes);
             if (!s.check(xml, kSvgLabel)) return;
             s.closeDialog(*w, resume(s, w, [folder, done](SelfTestRun& s2, const WindowPtr& w2) {
               s2.acceptSaveFormats(w2, folder, done);
             }));
           });
}

void jpgExport(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder,
               std::function<void()> done) {
  exported(studio, window, formatExport("jpg", "Export JPG", "JPG control"), folder, "Exports.jpg",
           [folder, done = std::move(done)](SelfTestRun& s, const WindowPtr& w, std::string bytes) {
             auto image = SelfTestRun::decoded(bytes);
             if (!image) return s.smokeFail("exported JPG decode");
             // A JPEG file starts with the bytes FF D8. The size test comes first to keep the
             // indexing in range, and the casts matter where char is signed: there 0xFF reads as
             // -1 and would not equal 255.
             bool signature = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                              static_cast<unsigned char>(bytes[1]) == 0xD8;
             auto pixel = s.sample(*image, 50, 50);
             // An empty sample ends the step before it is dereferenced. The signature and the
             // colour share one check, so both must hold for the label to pass.
             if (!pixel || !s.check(signature && SelfTestRun::close(triple(*pixel), kRed, 12), kJpgLabel)) return;
             s.closeDialog(*w, resume(s, w, [folder, done](SelfTestRun& s2, const WindowPtr& w2) {
               svgExport(s2, w2, folder, done);
             }));
           });
}

void pdfExport(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder,
               std::function<void()> done) {
  exported(studio, window, std::string(kPdfExport), folder, "Exports.pdf",
           [folder, done = std::move(done)](SelfTestRun& s, const WindowPtr& w, std::string bytes) {
             // Only the header that opens a PDF is tested; the page content is not rendered or
             // compared.
             if (!s.check(bytes.starts_with("%PDF-"), kPdfLabel)) return;
             s.closeDialog(*w, resume(s, w, [folder, done](SelfTestRun& s2, const WindowPtr& w2) {
               jpgExport(s2, w2, folder, done);
             }));
           });
}

void pngExport(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder,
               std::function<void()> done) {
  exported(studio, window, formatExport("png", "Export PNG", "PNG control"), folder, "Exports.png",
           [folder, done = std::move(done)](SelfTestRun& s, const WindowPtr& w, std::string bytes) {
             auto image = SelfTestRun::decoded(bytes);
             if (!image) return s.smokeFail("exported PNG decode");
             // The fixture's two frames span x 100 to 600 and y 100 to 260, so a full export at
             // one pixel per unit is 500 wide, the smallest width taken below. Pixel 50,50 is then
             // page point 150,150, inside the card that covers 120 to 240 by 120 to 200. At double
             // scale it is point 125,125, still on the card.
             bool real = false;
             // A narrow image fails without being sampled.
             if (image->width >= 500) {
               auto pixel = s.sample(*image, 50, 50);
               if (!pixel) return;
               real = SelfTestRun::close(triple(*pixel), kRed, 2);
             }
             // Built before the check so that a failure also shows the measured size.
             std::string label = "Export dialog PNG arrives through native save with real pixels (" +
                                 std::to_string(image->width) + "x" + std::to_string(image->height) + ")";
             if (!s.check(real, label)) return;
             // The dialog has to be closed first, since the next script opens it again with the
             // same export command and then waits for its controls.
             s.closeDialog(*w, resume(s, w, [folder, done](SelfTestRun& s2, const WindowPtr& w2) {
               pdfExport(s2, w2, folder, done);
             }));
           });
}

// Looks at the directory entry itself without following links, so a link to a missing target still
// counts as present. The error code overload keeps a missing file from throwing; it simply gives
// false.
bool present(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

}  // namespace

void SelfTestRun::acceptDesignExports(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                                 std::function<void()> done) {
  // Must be set before the first export, because each step looks for its file in this same folder.
  // acceptSaveFormats relies on it too and does not set it.
  hooks_.smokeSaveDirectory = folder;
  // The document name "Exports" is also the stem of the four file names the steps wait for, such
  // as Exports.png, so the two must change together.
  loadDocument(*window, acceptanceDocument("accept-export", "Exports"),
               resume(*this, window, [folder, done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
                 pngExport(s, w, folder, done);
               }));
}

// Tries all names in one script run, then compares the page's answers with what is on disk.
// Neither source is enough alone: an accepted name needs the answer "true" and a file, a refused
// one needs a rejection and no file.
void SelfTestRun::acceptSaveFormats(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                               std::function<void()> done) {
  json::Array names;
  for (auto name : kAccepted) names.emplace_back(name);
  for (auto name : kRefused) names.emplace_back(name);
  // The try sits inside the loop so that one refusal does not stop the names after it. String()
  // makes each answer text: a save that resolves to false is reported as 'false', which passes
  // neither as accepted nor as refused.
  std::string script = "const out={};for(const n of " + Studio::json(names) +
                       "){try{out[n]=String(await window.desktop.save(n,'data'));}catch(e){out[n]='refused';}}"
                       "return out;";
  smokeflow::evaluate(*this, window, std::move(script), [folder, done = std::move(done)](
                                                            SelfTestRun& self, const smokeflow::WindowPtr&,
                                                            std::optional<json::Value> result) {
    if (!result || !result->is_object()) return self.smokeFail("save format report");
    const auto& report = result->get_object();
    // Only the type of the answers is tested here. A name absent from the report fails in the
    // loops below, because a missing member equals neither "true" nor "refused".
    for (const auto& [key, value] : report) {
      if (!value.is_string()) return self.smokeFail("save format report");
    }
    bool accepted = true;
    for (auto name : kAccepted) {
      if (json::stringMember(report, name) != "true" || !present(folder / std::string(name))) {
        accepted = false;
        break;
      }
    }
    if (!self.check(accepted, kAcceptedLabel)) return;
    bool refused = true;
    for (auto name : kRefused) {
      // A file left behind fails the group even when the page saw a refusal.
      if (json::stringMember(report, name) != "refused" || present(folder / std::string(name))) refused = false;
    }
    if (!self.check(refused, kRefusedLabel)) return;
    done();
  });
}

}  // namespace zorla
