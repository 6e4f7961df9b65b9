// The installed faces group: the page learns a system family's faces from
// the native side without their files, draws each at the width the face's
// own advances give, lists them by name in the text inspector, and a chosen
// face sets its weight on the canvas.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/render/FontAdvance.h"

namespace zorla {

namespace {

using namespace smokeflow;

// Holds three accounts of one installed font family against each other: the native face list, what
// the page reports, and widths measured natively from the font files. acceptInstalledFaces takes
// the first family here with more than three faces, loads a document whose text uses it and runs
// the report script. checkReport judges the answer, listFaces reads the inspector's select, and
// applyFace picks a face and undoes it. A Chosen record, filled before the document loads, is
// shared by these asynchronous steps, and a failure at one step keeps the later ones from running.
constexpr std::array<std::string_view, 3> kFamilies = {"DejaVu Sans", "Nimbus Sans", "Liberation Sans"};
// The page and the native side must measure this same text, or their widths cannot be compared.
constexpr std::string_view kSample = "Hamburgefonstiv 0123";
// The page script spells the size out as "64px", so a change here has to be made in report() too.
constexpr double kSamplePx = 64;
constexpr double kWidthTolerance = 1.5;

// Where each PostScript name's face lives, for measuring it natively.
using FaceFiles = std::map<std::string, std::pair<std::filesystem::path, int>, std::less<>>;

// What the later steps need to know about the picked family. The files map can be smaller than the
// face list, since members without a file are left out of it.
struct Chosen {
  std::string family;
  json::Array faces;
  FaceFiles files;
};

// Returns only the script's body; the caller puts the DOM helpers in front. The face list is
// searched as JSON text for a slash, so a path in any field is noticed, whatever the field is
// called. The canvas font for a bold italic face becomes "italic 700 64px DejaVu Sans", which
// makes the page find the face by weight and style, not by its PostScript name.
std::string report(std::string_view family) {
  std::string name = json::serialize(json::Value(family));
  std::string sample = json::serialize(json::Value(kSample));
  return "const faces=await window.desktop.fontFaces(" + name +
         ");"
         "const paths=JSON.stringify(faces).includes('/');"
         "const refused=(await window.desktop.fontFaces('No such "
         "family')).length;"
         "let long;try{await "
         "window.desktop.fontFaces('x'.repeat(300));long='accepted';}catch(e){"
         "long='refused';}"
         "const c=document.createElement('canvas').getContext('2d');"
         "const widths=faces.map(f=>{c.font=(f.italic?'italic ':'')+f.weight+' "
         "64px '+" +
         name +
         ";"
         "return [f.postscript,c.measureText(" +
         sample +
         ").width];});"
         "return {count:faces.length,paths,refused,long,widths};";
}

// How many of the page's [PostScript name, width] pairs the native face's
// own advance confirms.
std::size_t matching(const json::Array& widths, const FaceFiles& files) {
  // Malformed pairs, unknown names and faces that cannot be measured are skipped without an error.
  // They still show up, because the caller compares this count with the full number of pairs.
  std::size_t count = 0;
  for (const auto& value : widths) {
    const auto* pair = value.is_array() ? &value.get_array() : nullptr;
    if (!pair || pair->size() < 2) continue;
    std::string name = (*pair)[0].is_string() ? std::string((*pair)[0].get_string()) : std::string();
    auto found = files.find(name);
    if (found == files.end()) continue;
    auto native = FontAdvance::width(found->second.first, found->second.second, kSamplePx, kSample);
    // A missing or non-numeric width becomes 0, which is far from any real width of the sample and
    // so does not match.
    double page = json::number((*pair)[1]).value_or(0);
    if (native && std::abs(page - *native) < kWidthTolerance) ++count;
  }
  return count;
}

std::vector<std::string> labels(const json::Array& faces) {
  std::vector<std::string> result;
  for (const auto& face : faces) {
    if (!face.is_object()) continue;
    // A face without a label gives an empty string and is not dropped, so listFaces still has to
    // find an option for it.
    result.emplace_back(json::stringMember(face.get_object(), "label").value_or(""));
  }
  return result;
}

// The first upright face whose weight is not 400.
std::optional<std::int64_t> applied(const json::Array& faces) {
  for (const auto& face : faces) {
    if (!face.is_object()) continue;
    const auto& record = face.get_object();
    auto weight = json::numberMember(record, "weight");
    // The italic member must be present and false; a face that does not state it is passed over.
    // With faces 400 upright, 700 italic and 700 upright, the third one is taken.
    if (weight && *weight != 400 && json::boolMember(record, "italic") == false) {
      return static_cast<std::int64_t>(*weight);
    }
  }
  return std::nullopt;
}

void applyFace(SelfTestRun& studio, const WindowPtr& window, const Chosen& chosen, std::function<void()> done) {
  auto weight = applied(chosen.faces);
  if (!weight) return studio.smokeFail("no upright face other than 400 in " + chosen.family);
  // Quoted as a string on purpose: getAttribute returns text, and the strict comparison in the
  // script would never hold against a number.
  std::string text = json::serialize(json::Value(std::to_string(*weight)));
  // The wait for the canvas comes before the undo, since undoing first could remove the weight
  // before it was seen.
  std::string body = std::string(SelfTestRun::domHelpers) + "pick('Font style'," + text +
                     ");await wait(()=>{const t=document.querySelector("
                     "'#zorla-design-canvas [data-node-id=\"accept-text\"] text');"
                     "return t&&t.getAttribute('font-weight')===" +
                     text +
                     ";},'canvas text weight');await window.__studioCommand('undo');return "
                     "true;";
  script(studio, window, std::move(body), [done = std::move(done)](SelfTestRun& s, const WindowPtr&) {
    // The evidence is the wait inside the script; this check only records it under a label.
    if (s.check(true, "choosing a face sets its weight on the canvas with one Undo")) done();
  });
}

void listFaces(SelfTestRun& studio, const WindowPtr& window, std::shared_ptr<Chosen> chosen, std::function<void()> done) {
  std::string count = std::to_string(chosen->faces.size());
  // The layer is clicked first so that the inspector shows its font controls. The select may fill
  // in later, so the wait asks for at least as many options as there are faces before the texts
  // are read.
  std::string body = std::string(SelfTestRun::domHelpers) +
                     "document.querySelector('[data-layer-id=\"accept-text\"]').click();"
                     "const s=await wait(()=>{const "
                     "e=document.querySelector('select[aria-label=\"Font style\"]');"
                     "return e&&e.options.length>=" +
                     count +
                     "&&e;},'face list in the inspector');"
                     "return [...s.options].map(o=>o.textContent);";
  evaluate(studio, window, std::move(body),
           [chosen, done = std::move(done)](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value> result) {
             std::vector<std::string> options;
             if (result && result->is_array()) {
               for (const auto& v : result->get_array()) {
                 if (!v.is_string()) {
                   // One entry that is not text discards the whole list, which then fails the size
                   // test below, as the family has more than three faces.
                   options.clear();
                   break;
                 }
                 options.emplace_back(v.get_string());
               }
             }
             // More options than faces are allowed, but each face's label has to be among them
             // exactly as written.
             bool all = options.size() >= chosen->faces.size();
             for (const auto& label : labels(chosen->faces)) {
               if (std::find(options.begin(), options.end(), label) == options.end()) all = false;
             }
             std::string joined;
             for (const auto& option : options) joined += (joined.empty() ? "" : ", ") + option;
             if (!s.check(all, "the Font style select lists the installed faces by name (" + joined + ")")) return;
             applyFace(s, w, *chosen, done);
           });
}

void checkReport(SelfTestRun& studio, const WindowPtr& window, std::shared_ptr<Chosen> chosen,
                 std::optional<json::Value> result, std::function<void()> done) {
  const auto* object = result && result->is_object() ? &result->get_object() : nullptr;
  const auto* widths = object ? json::arrayMember(*object, "widths") : nullptr;
  bool pairs = widths != nullptr;
  if (widths) {
    for (const auto& entry : *widths) pairs = pairs && entry.is_array();
  }
  // Past this line both object and widths are non-null, because widths can only be found through
  // object. The dereferences below depend on that.
  if (!pairs) return studio.smokeFail("installed faces report");
  const auto* count = json::member(*object, "count");
  const auto* refused = json::member(*object, "refused");
  auto n = static_cast<std::int64_t>(chosen->faces.size());
  std::string listed =
      "the font message returns " + std::to_string(n) + " named faces of " + chosen->family + " with no path";
  // The paths member has to be there and be false; an absent one does not pass.
  if (!studio.check(json::boolMember(*object, "paths") == false && count && json::numberEquals(*count, n), listed)) {
    return;
  }
  if (!studio.check(refused && json::numberEquals(*refused, 0) && json::stringMember(*object, "long") == "refused",
                    "an unknown family has no faces and an oversized name is refused")) {
    return;
  }
  auto matched = matching(*widths, chosen->files);
  // Every pair has to match. With 9 faces and 8 matches the check fails and its label ends in
  // (8/9).
  if (!studio.check(matched == widths->size(), "CSS weight reaches each named face, by Core Text advance width (" +
                                                   std::to_string(matched) + "/" + std::to_string(widths->size()) +
                                                   ")")) {
    return;
  }
  listFaces(studio, window, std::move(chosen), std::move(done));
}

}  // namespace

void SelfTestRun::acceptInstalledFaces(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done) {
  auto chosen = std::make_shared<Chosen>();
  for (auto family : kFamilies) {
    auto faces = app().fonts().installedFaces(family);
    // A family with three faces is passed over and one with four is taken.
    if (faces && faces->size() > 3) {
      chosen->family = family;
      break;
    }
  }
  if (chosen->family.empty()) return smokeFail("no multi-face system family");
  // Asked for again because the list in the loop above goes out of scope with each pass.
  auto faces = app().fonts().installedFaces(chosen->family);
  if (!faces) return smokeFail("no multi-face system family");
  chosen->faces = std::move(*faces);
  for (const auto& member : app().services().fonts.members(chosen->family)) {
    // emplace keeps the first entry if a PostScript name comes up twice.
    if (!member.file.empty()) chosen->files.emplace(member.postscript, std::pair{member.file, member.index});
  }
  auto project = acceptanceDocument("accept-faces", "Faces", {}, {}, [family = chosen->family](json::Array& nodes) {
    // Index 2 is the fixture's text layer, so reordering the nodes in acceptanceDocument would put
    // the family on another layer.
    nodes.at(2).as_object()["fontFamily"] = family;
  });
  loadDocument(*window, std::move(project),
               resume(*this, window, [chosen, done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
                 evaluate(s, w, std::string(SelfTestRun::domHelpers) + report(chosen->family),
                          [chosen, done](SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value> result) {
                            checkReport(s2, w2, chosen, std::move(result), done);
                          });
               }));
}

}  // namespace zorla
