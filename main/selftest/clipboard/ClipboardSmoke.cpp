// The clipboard run's start, its fixtures and its finish. The start opens the
// component fixture in the first window, copies its artwork, tries to cut the
// main component its instance uses, and opens the destination window the
// groups work in.
#include "main/selftest/clipboard/ClipboardSmoke.h"

#include <memory>
#include <system_error>

#include "main/clipboard/NodePasteboard.h"
#include "main/selftest/SmokeProjects.h"
#include "main/selftest/SmokeRun.h"
#include "projectmodel/ProjectFileSafety.h"
#include "projectmodel/Uuid.h"
#include "projectmodel/render/HeifLibrary.h"
#include "projectmodel/render/ImageEncoder.h"

namespace zorla {

namespace ClipboardSmoke {

namespace {

// Starts the clipboard run, supplies its test data and ends it. runClipboardSmoke arms a watchdog,
// makes a scratch folder and loads the fixture; control then passes through sourceOpened,
// afterCopy and afterRefusedCut by callbacks, and on to destination in a new window. A failed
// check returns without starting the next step. The steps share the run's hooks, the application's
// pasteboard and the source window, and hand the change count and revision along by value. finish
// has to mark the run as finishing before it tears things down, because the watchdog looks at that
// mark.
constexpr std::string_view kSourceOpened = "source synthetic document opened";
constexpr std::string_view kDependencies = "native Copy includes component dependencies";
constexpr std::string_view kFallbacks = "native Copy publishes SVG and text fallbacks";
constexpr std::string_view kRefusedCut = "referenced-main Cut preserves source and pasteboard before write";
constexpr std::string_view kCustomRepresentation = "custom clipboard representation";

constexpr std::string_view kCopied = "Selection copied to the Mac clipboard.";
constexpr std::string_view kMainInUse = "Instances or other layers still use this main component.";
// The main component is on the Library page, so the cut that must be refused has to be tried from
// there. The button is matched by part of its text, and find takes the first match.
constexpr std::string_view kShowLibrary =
    "[...document.querySelectorAll('.pages-list button')].find(b=>b.textContent.includes('Library')).click();"
    "window.__studioCommand('select-all');return true;";
constexpr std::string_view kShowArtwork =
    "[...document.querySelectorAll('.pages-list button')].find(b=>b.textContent.includes('Artwork')).click();"
    "window.__studioCommand('select-all');return true;";

using SmokeProjects::layer;
using SmokeProjects::with;

// "file://" and the path, every byte but unreserved ones and "/" escaped.
std::string fileUri(const std::filesystem::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // Each byte is read as unsigned: a signed char above 127 would be negative and index kHex out of
  // range. The UTF-8 bytes C3 A9 become %C3%A9.
  for (unsigned char c : file.string()) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      uri.push_back(static_cast<char>(c));
    } else {
      // The high four bits give the first digit and the low four the second, so a space, 0x20,
      // becomes %20.
      uri += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return uri;
}

// libheif hands the finished file to this callback, and userdata is the string that heic passes to
// heif_context_write. Appending keeps the bytes in order if they come in several pieces.
heif_error appendBytes(heif_context*, const void* data, size_t size, void* userdata) {
  static_cast<std::string*>(userdata)->append(static_cast<const char*>(data), size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// HEIC of the image, or empty bytes when this build has no HEVC encoder or
// the encoder refuses the image.
std::string heic(const ImageEncoder::Rgba& image) {
  std::string out;
  const HeifLibrary* heif = heifLibrary();
  if (heif == nullptr) return out;
  heif_context* context = heif->heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_image* picture = nullptr;
  heif_image_handle* handle = nullptr;
  // The chain stops at the first call that fails. Pointers it did not reach stay null, which the
  // releases at the end test for, so success and failure share one cleanup.
  if (context && heif->heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
      heif->heif_image_create(image.width, image.height, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &picture)
              .code == heif_error_Ok &&
      heif->heif_image_add_plane(picture, heif_channel_interleaved, image.width, image.height, 8).code == heif_error_Ok) {
    int stride = 0;
    std::uint8_t* plane = heif->heif_image_get_plane(picture, heif_channel_interleaved, &stride);
    for (int row = 0; plane && row < image.height; ++row) {
      // Rows are copied one at a time because the library chooses the stride, which may be wider
      // than the pixels. In the 3 by 2 fixture a row is 12 bytes: row 1 is read from offset 12 but
      // written at offset stride.
      std::copy_n(image.pixels.data() + static_cast<std::size_t>(row) * image.width * 4,
                  static_cast<std::size_t>(image.width) * 4, plane + static_cast<std::size_t>(row) * stride);
    }
    heif_writer writer{1, &appendBytes};
    // The context is written only after the image has been encoded into it. A write that fails may
    // already have appended some bytes, so out is cleared and the caller gets empty bytes instead
    // of a cut-off file.
    if (plane && heif->heif_context_encode_image(context, picture, encoder, nullptr, &handle).code == heif_error_Ok &&
        heif->heif_context_write(context, &writer, &out).code != heif_error_Ok) {
      out.clear();
    }
  }
  if (handle) heif->heif_image_handle_release(handle);
  if (picture) heif->heif_image_release(picture);
  if (encoder) heif->heif_encoder_release(encoder);
  if (context) heif->heif_context_free(context);
  return out;
}

// Runs once the page shows the refusal. count and before date from just before the cut: an equal
// change count shows that the board was left alone, and an equal revision that the document was.
void afterRefusedCut(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& s, std::int64_t count, Snapshot before) {
  bool kept = studio.app().nodePasteboard().changeCount() == count && snapshot(*s) == before;
  if (!studio.check(kept, kRefusedCut)) return;
  // The cut was tried on Library, so the source goes back to Artwork and selects the instance
  // again before the destination group gets the window.
  studio.smokeJS(*s, std::string(kShowArtwork), on(studio, s, [](SelfTestRun& self, const auto& source, json::Value) {
    std::weak_ptr<DocumentWindow> weakSource = source;
    // The hook stays set after this function returns, so it holds weak pointers and keeps neither
    // the run nor the window alive. A run that has ended is ignored; a source window that has gone
    // fails the run.
    std::weak_ptr<SelfTestRun> weak = self.weak_from_this();
    // A hook already waiting is dropped: this run owns the next ready window.
    self.hooks().smokeReadyOverride = [weak, weakSource](const std::shared_ptr<DocumentWindow>& d) {
      auto owner = weak.lock();
      if (!owner) return;
      auto src = weakSource.lock();
      if (!src) return owner->smokeFail("clipboard window closed");
      destination(*owner, d, src);
    };
    // Created after the hook is set, so that the new window finds it when it becomes ready.
    self.app().createWindow(WindowSession(), json::Object{{"kind", "new"}, {"command", "new"}});
  }));
}

void afterCopy(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& s, Result<json::Object> read) {
  const json::Array* pages = nullptr;
  // Declared outside the branch because pages points into it and is still read after the branch
  // ends.
  json::Value envelope;
  if (read) {
    auto data = json::stringMember(*read, "data");
    // A failed read, a missing data member and text that does not parse all leave pages null, so
    // they end in the same failure below.
    auto parsed = data ? json::parse(*data) : Result<json::Value>(Error::json("no data"));
    if (parsed && parsed->is_object()) envelope = std::move(*parsed);
    const auto* project = envelope.is_object() ? json::objectMember(envelope.get_object(), "project") : nullptr;
    pages = project ? json::arrayMember(*project, "pages") : nullptr;
    if (pages) {
      for (const auto& page : *pages) {
        // One entry that is not an object rejects the whole list. An empty list gets through here
        // and fails the count of two below.
        if (!page.is_object()) pages = nullptr;
        if (!pages) break;
      }
    }
  }
  if (!pages) return studio.smokeFail(kCustomRepresentation);
  // The fixture keeps the instance and its main component on separate pages. Two pages in the
  // copied project mean the main's page came along; a single page would mean it was left behind.
  if (!studio.check(pages->size() == 2, kDependencies)) return;
  auto types = studio.app().nodePasteboard().types();
  auto offers = [&types](std::string_view type) { return std::find(types.begin(), types.end(), type) != types.end(); };
  if (!studio.check(offers(NodePasteboard::svg) && offers(NodePasteboard::string), kFallbacks)) return;
  // The baseline for the refused cut, taken after the copy and before the cut. Both values are
  // captured by copy, since this function has returned by the time the callbacks run.
  auto count = studio.app().nodePasteboard().changeCount();
  auto before = snapshot(*s);
  studio.smokeJS(*s, std::string(kShowLibrary), on(studio, s, [count, before](SelfTestRun& self, const auto& source, json::Value) {
    source->command("cut");
    // The refusal is awaited as text on the page. Comparing right after the command could pass
    // simply because the cut had not been handled yet.
    self.clipboardWait(*source, shows(kMainInUse), on(self, source, [count, before](SelfTestRun& st, const auto& src) {
      afterRefusedCut(st, src, count, before);
    }));
  }));
}

// opened is what the page's load script returned, and anything but a JSON true fails. The order
// from here matters: select all, copy, wait for the message, then read the board, which might not
// hold the copy any sooner.
void sourceOpened(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& s, json::Value opened) {
  if (!studio.check(opened == json::Value(true), kSourceOpened)) return;
  studio.smokeJS(*s, std::string(kSelectAll), on(studio, s, [](SelfTestRun& self, const auto& source, json::Value) {
    source->command("copy");
    self.clipboardWait(*source, shows(kCopied), on(self, source, [](SelfTestRun& st, const auto& src) {
      NodePasteboard::read(st.app().nodePasteboard(), on(st, src, [](SelfTestRun& studio2, const auto& w, Result<json::Object> r) {
        afterCopy(studio2, w, std::move(r));
      }));
    }));
  }));
}

}  // namespace

Snapshot snapshot(const DocumentWindow& window) {
  if (!window.state()) return std::nullopt;
  return window.state()->revision;
}

// A bare expression without return, like the one shows builds, whereas sizeShown builds a whole
// script that returns its value.
std::string layerRows(std::int64_t n) {
  return "document.querySelectorAll('.layer-row').length===" + std::to_string(n);
}

std::string shows(std::string_view text) {
  // Studio::json makes a quoted and escaped literal, so quotation marks in the text cannot end the
  // script's string early.
  return "document.body.textContent.includes(" + Studio::json(json::Value(text)) + ")";
}

// The values go between single quotes unescaped, so callers must pass plain text such as 60,
// without apostrophes or backslashes. They are compared as strings, so 60 does not match 60.0. A
// missing input gives undefined through ?. and therefore false instead of an exception.
std::string sizeShown(std::string_view width, std::string_view height) {
  auto field = [](std::string_view label, std::string_view value) {
    return "[...document.querySelectorAll('input')].find(e=>e.getAttribute('aria-label')==='" + std::string(label) +
           "')?.value==='" + std::string(value) + "'";
  };
  return "return " + field("W", width) + " && " + field("H", height) + ";";
}

// The ids tie the four layers together and must change together: the instance names clipboard-main
// as component and source, its label names clipboard-label as source and clipboard-instance as
// root, and the title property targets clipboard-label.
std::string fixture() {
  json::Object mainComponent = with(
      layer("clipboard-main", "component", "Clipboard main", nullptr, 100, 100),
      {{"componentMetadata",
        json::Object{{"properties", json::Array{json::Object{{"id", "title"},
                                                             {"name", "Title"},
                                                             {"type", "text"},
                                                             {"targetId", "clipboard-label"},
                                                             {"defaultValue", "Base"},
                                                             {"description", ""}}}}}}});
  json::Object mainLabel =
      with(layer("clipboard-label", "text", "Clipboard label", "clipboard-main", 110, 110), {{"height", 32}});
  json::Object instance = with(layer("clipboard-instance", "instance", "Clipboard instance", nullptr, 400, 200),
                               {{"componentId", "clipboard-main"},
                                {"sourceId", "clipboard-main"},
                                {"overrideKeys", json::Array{}},
                                {"propertyValues", json::Object{{"title", "Clipboard override"}}}});
  // Carries the text that the instance sets for the title property in place of the default Base,
  // and lists text as overridden. Its offset from the instance, 410 - 400 = 10, equals that of the
  // main's label, 110 - 100 = 10.
  json::Object instanceLabel =
      with(layer("clipboard-instance-label", "text", "Clipboard label", "clipboard-instance", 410, 210),
           {{"height", 32},
            {"text", "Clipboard override"},
            {"sourceId", "clipboard-label"},
            {"instanceRootId", "clipboard-instance"},
            {"overrideKeys", json::Array{"text"}}});
  auto page = [](std::string_view id, std::string_view name, json::Array nodes) {
    return json::Object{{"id", id}, {"name", name}, {"nodes", std::move(nodes)}, {"comments", json::Array{}}};
  };
  json::Object project{
      {"format", "tessaron-ui"},
      {"version", 2},
      {"id", "native-clipboard-source"},
      {"name", "Clipboard source"},
      {"updatedAt", "2026-10-29T00:00:00.000Z"},
      {"colors", json::Array{}},
      {"pages", json::Array{page("clipboard-art", "Artwork", json::Array{instance, instanceLabel}),
                            page("clipboard-library", "Library", json::Array{mainComponent, mainLabel})}},
  };
  return Studio::json(project);
}

PasteboardItem only(std::string_view type, std::string bytes) {
  return PasteboardItem{{std::string(type), std::move(bytes)}};
}

std::optional<PasteboardItem> finderFile(SelfTestRun&, const std::filesystem::path& file) {
  auto icon = SelfTestRun::clipboardRasterFixture(true);
  if (!icon) return std::nullopt;
  std::string uri = fileUri(file);
  return PasteboardItem{{std::string(NodePasteboard::copiedFiles), "copy\n" + uri},
                        {std::string(NodePasteboard::uriList), uri + "\r\n"},
                        {std::string(NodePasteboard::tiff), std::move(*icon)},
                        {std::string(NodePasteboard::string), file.filename().string()}};
}

// RTF counts font size in half-points, so fs36 is 18 points. The words stand after the font and
// colour tables, which a reader must drop to be left with the text alone.
std::string richText() {
  return "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2709\n"
         "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica-Bold;}\n"
         "{\\colortbl;\\red255\\green255\\blue255;}\n"
         "\\pard\\tx560\\pardirnatural\\partightenfactor0\n"
         "\\f0\\b\\fs36 \\cf0 Rich only}";
}

Result<std::vector<json::Object>> savedNodes(const std::filesystem::path& file) {
  auto bytes = ProjectFileSafety::readBounded(file);
  if (!bytes) return bytes.error();
  auto parsed = json::parse(*bytes);
  if (!parsed) return parsed.error();
  const auto* root = parsed->if_object();
  const auto* pages = root ? json::arrayMember(*root, "pages") : nullptr;
  if (!pages) return Error::json("The saved project has no pages.");
  std::vector<json::Object> nodes;
  for (const auto& page : *pages) {
    const auto* list = page.is_object() ? json::arrayMember(page.get_object(), "nodes") : nullptr;
    if (!list) return Error::json("A page of the saved project has no layers.");
    for (const auto& node : *list) {
      // An entry that is not an object is skipped, while a page without a nodes list fails the
      // whole read. The layers of all pages land in one list, which no longer tells which page a
      // layer came from.
      if (node.is_object()) nodes.push_back(node.get_object());
    }
  }
  return nodes;
}

void present(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& window, std::function<void()> then) {
  window->window().present();
  studio.app().services().app.activate();
  // The window manager gives the focus a moment later; clipboard access
  // needs it.
  std::weak_ptr<DocumentWindow> weak = window;
  studio.until(
      "clipboard window becomes key",
      [&studio, weak] {
        // The wait holds the window weakly, so it does not keep a closed window alive; once the
        // window has gone the condition stays false.
        auto w = weak.lock();
        return w && studio.app().isKey(*w);
      },
      std::move(then));
}

void finish(SelfTestRun& studio) {
  auto& hooks = studio.hooks();
  // Set first, so that a watchdog firing during the teardown does not report a timeout.
  hooks.smokeFinishing = true;
  auto windows = studio.app().documents();
  for (const auto& w : windows) w->closeApproved();
  studio.app().nodePasteboard().clear();
  if (hooks.smokeDirectory) {
    std::error_code ec;
    // The error code overload does not throw for a file system error, so a folder that cannot be
    // removed does not stop the report.
    std::filesystem::remove_all(*hooks.smokeDirectory, ec);
  }
  studio.smokeReport(smokeRunReport(SmokeRun::clipboard, hooks.smokeChecks));
  studio.smokeTerminate();
}

}  // namespace ClipboardSmoke

std::optional<std::string> SelfTestRun::clipboardRasterFixture(bool rotated, std::optional<std::string_view> type) {
  ImageEncoder::Rgba image{3, 2, {}};
  // 3 * 2 = 6 equal pixels of four bytes, 24 in all. The unequal sides let a swap of width and
  // height show.
  for (int i = 0; i < 6; ++i) image.pixels.insert(image.pixels.end(), {204, 51, 102, 128});
  // A given type wins; without one, rotated picks TIFF over PNG. Beyond that choice rotated
  // affects the TIFF encoding alone, so a rotated PNG request gives the same bytes as a plain one.
  std::string_view chosen = type ? *type : (rotated ? NodePasteboard::tiff : NodePasteboard::png);
  // Remains an error when no type below matches, so an unknown type gives no value.
  Result<std::string> encoded = Error::json("unsupported fixture type");
  if (chosen == NodePasteboard::png) encoded = ImageEncoder::png(image);
  if (chosen == NodePasteboard::jpeg) encoded = ImageEncoder::jpeg(image);
  if (chosen == NodePasteboard::tiff) encoded = ImageEncoder::tiff(image, rotated ? 6 : 1);
  // heic reports failure as an empty string, so for this type a caller gets a value and has to
  // test it for emptiness as well.
  if (chosen == NodePasteboard::heic) return ClipboardSmoke::heic(image);
  if (!encoded) return std::nullopt;
  return std::move(*encoded);
}

void SelfTestRun::clipboardPut(PasteboardItem item) {
  auto& board = app().nodePasteboard();
  board.clear();
  // Filled by push_back because an initializer list would copy the item and its bytes instead of
  // moving them.
  std::vector<PasteboardItem> items;
  items.push_back(std::move(item));
  (void)board.replace(std::move(items));
}

void SelfTestRun::runClipboardSmoke(const std::shared_ptr<DocumentWindow>& window) {
  using namespace ClipboardSmoke;
  // Lets the run start once; a later call for another window returns here and arms no second
  // watchdog.
  if (hooks_.smokeStage != 0) return;
  hooks_.smokeStage = 1;
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  // Armed before the first step that can stall. The weak pointer means the timer does not keep a
  // finished run alive.
  later(kWatchdogSeconds, [weak] {
    auto self = weak.lock();
    if (self && !self->hooks().smokeFinishing) self->smokeFail(kTimeout);
  });
  std::error_code ec;
  auto folder = std::filesystem::temp_directory_path(ec);
  if (ec) return smokeFail(Error::posix(ec.value()).localizedDescription());
  folder /= std::string(kScratchPrefix) + Uuid::random();
  // Kept in the hooks because finish, much later in the run, removes the folder from there.
  hooks_.smokeDirectory = folder;
  std::filesystem::create_directories(folder, ec);
  if (ec) return smokeFail(Error::posix(ec.value()).localizedDescription());
  present(*this, window, on(*this, window, [](SelfTestRun& self, const auto& w) {
    // fixture already returns JSON text. Wrapping it in a value and serializing it again makes a
    // quoted script literal, so the page function receives a string and not an object.
    self.smokeJS(*w, "return await window.__studioDocument(" + Studio::json(json::Value(fixture())) + ");",
                 on(self, w, [](SelfTestRun& s, const auto& source, json::Value v) { sourceOpened(s, source, std::move(v)); }));
  }));
}

}  // namespace zorla
