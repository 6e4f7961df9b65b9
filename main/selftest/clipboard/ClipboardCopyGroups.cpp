// The clipboard run's Copy as PNG, text and file-manager groups: the PNG the
// selection renders to and its shortcut, text and rich text from other
// programs, and files copied in a file manager, ending with the run's finish.
#include <cairo.h>

#include <cmath>

#include "main/clipboard/NodePasteboard.h"
#include "main/menus/MenuModel.h"
#include "main/selftest/SmokeFiles.h"
#include "main/selftest/clipboard/ClipboardSmoke.h"
#include "projectmodel/render/ImageEncoder.h"
#include "projectmodel/render/ImageProbe.h"

namespace zorla::ClipboardSmoke {

namespace {

// The names of the checks, handed to check as each result is settled; kUndecodable alone goes to
// smokeFail, because without a decoded picture none of the checks on it can be made.
constexpr std::string_view kTwiceTheSize = "native Copy as PNG uses actual 2x pixel dimensions";
constexpr std::string_view kOnlyPng = "native Copy as PNG publishes only PNG without stale representations";
constexpr std::string_view kAlpha = "native Copy as PNG preserves rendered alpha";
constexpr std::string_view kNoEdit = "native Copy as PNG does not edit document state";
constexpr std::string_view kShortcut = "native Edit menu exposes Shift Command C";
constexpr std::string_view kSingleUse = "PNG write grant is single-use and replay preserves pasteboard";
constexpr std::string_view kPngPastes = "copied PNG pastes as an editable native image";
constexpr std::string_view kPngUndo = "copied PNG paste has one undo without a Copy history entry";
constexpr std::string_view kUnicode = "multi-line Unicode text from another app pastes as one editable layer";
constexpr std::string_view kRich = "rich text offered without plain text pastes its words as a text layer";
constexpr std::string_view kSvgText = "SVG received only as plain text reaches the validated import review";
constexpr std::string_view kFinderImage = "an image copied in Finder pastes its real file, not Finder's icon";
constexpr std::string_view kFinderOther = "a copied non-image file pastes nothing, neither its icon nor its name";
constexpr std::string_view kFinderGone = "a copied file that no longer exists pastes nothing";
constexpr std::string_view kFinderSvg = "an SVG copied in Finder reaches the validated import review";
constexpr std::string_view kUndecodable = "Copy as PNG produces decodable public.png";

constexpr std::string_view kFocusCanvas = "document.querySelector('svg.canvas').focus();return true;";
constexpr std::string_view kCopiedPng = "Selection copied as PNG to the Mac clipboard.";
// Gives true only when the bridge rejects the write; a write that goes through gives false and
// fails the check.
constexpr std::string_view kReplayWrite =
    "try{await window.desktop.clipboardWrite({png:'data:image/png;base64,AAAA'});return false}catch{return true}";
constexpr std::string_view kCountRows = "return document.querySelectorAll('.layer-row').length;";
// Matched through shows against what the page displays, as kCopiedPng is, so the wording here has
// to stay the same as the page's.
constexpr std::string_view kNothingToPaste = "The Mac clipboard has no supported layers, SVG, image or text.";
// Two lines, 34 bytes of UTF-8.
constexpr std::string_view kUnicodeText = "Line one\nLinia doi \u0219 \u021b \u65e5\u672c\u8a9e";
// Stops the build if the escapes are not stored as UTF-8: 21 ASCII bytes, two letters of 2 bytes
// and three characters of 3 bytes make 21 + 4 + 9 = 34.
static_assert(kUnicodeText.size() == 34);
constexpr double kMissingFileWait = 0.4;

using Window = std::shared_ptr<DocumentWindow>;

// The item of "Copy as PNG" on the Edit menu has exactly Shift and Command.
bool copyAsPngShortcut(SelfTestRun& studio) {
  // The first item titled "Edit" decides. A missing menu, submenu or command counts as a failed
  // check, not as something to skip.
  const auto& main = studio.app().menus().mainMenu();
  if (!main) return false;
  for (const auto& item : main->items()) {
    if (item->title != "Edit") continue;
    if (!item->submenu) return false;
    for (const auto& entry : item->submenu->items()) {
      const auto* id = entry->commandId();
      if (!id || *id != "copy-as-png") continue;
      return entry->keyEquivalent == "c" && entry->modifierMask == (MenuModifier::kShift | MenuModifier::kCommand);
    }
    return false;
  }
  return false;
}

// The alpha, 0 to 1, of the pixel at (x, y) of an ARGB32 surface.
std::optional<double> alphaAt(cairo_surface_t* surface, int x, int y) {
  if (x >= cairo_image_surface_get_width(surface) || y >= cairo_image_surface_get_height(surface)) return std::nullopt;
  cairo_surface_flush(surface);
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  // The pixel is copied out as one native 32-bit word, which is how cairo defines ARGB32, so alpha
  // is the top byte on either byte order. Rows are found by stride, since cairo may pad them.
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, row + x * 4, 4);
  return static_cast<double>(pixel >> 24) / 255.0;
}

// Puts one file on the clipboard as a file manager would and sends the paste. `then` runs at once,
// before the paste has shown any effect, so each caller has to wait for its own sign of the
// outcome.
void finderStep(SelfTestRun& studio, const Window& d, const std::filesystem::path& file,
                std::function<void(SelfTestRun&, const Window&)> then) {
  auto item = finderFile(studio, file);
  if (!item) return studio.smokeFail(kRasterFailure);
  studio.clipboardPut(std::move(*item));
  d->command("paste");
  then(studio, d);
}

// Runs four pastes in a fixed order, each started from the continuation of the one before: a real
// image, a text file, a missing file and an SVG. Only the image may add a row, which is why one
// snapshot taken after it serves both checks that follow.
void finderFiles(SelfTestRun& studio, const Window& d, std::int64_t baseline, const std::filesystem::path& folder) {
  finderStep(studio, d, folder / "Copied.png", [baseline, folder](SelfTestRun& self, const Window& w) {
    self.clipboardWait(*w, layerRows(baseline + 1), on(self, w, [folder](SelfTestRun& st, const Window& w2) {
      // The row count alone would also be met by a pasted icon; 9 by 5 is the size finder() gave
      // Copied.png, so it shows that the file itself was read.
      st.smokeJS(*w2, sizeShown("9", "5"), on(st, w2, [folder](SelfTestRun& st2, const Window& w3, json::Value real) {
        if (!st2.check(real == json::Value(true), kFinderImage)) return;
        auto before = snapshot(*w3);
        finderStep(st2, w3, folder / "Notes.txt", [before, folder](SelfTestRun& s3, const Window& w4) {
          s3.clipboardWait(*w4, shows(kNothingToPaste), on(s3, w4, [before, folder](SelfTestRun& s4, const Window& w5) {
            if (!s4.check(snapshot(*w5) == before, kFinderOther)) return;
            // finder() writes no Gone.png, so this path names a file that the run has not created.
            finderStep(s4, w5, folder / "Gone.png", [before, folder](SelfTestRun& s5, const Window& w6) {
              // Nothing shows for a file that is gone: look again a little later.
              s5.later(kMissingFileWait, on(s5, w6, [before, folder](SelfTestRun& s6, const Window& w7) {
                if (!s6.check(snapshot(*w7) == before, kFinderGone)) return;
                finderStep(s6, w7, folder / "Copied.svg", [](SelfTestRun& s7, const Window& w8) {
                  // The import review is as far as this step goes: it is not cancelled, because
                  // finish follows directly.
                  s7.clipboardWait(*w8, kImportReview, on(s7, w8, [](SelfTestRun& s8, const Window&) {
                    if (!s8.check(true, kFinderSvg)) return;
                    finish(s8);
                  }));
                });
              }));
            });
          }));
        });
      }));
    }));
  });
}

// Judges the copied PNG and then uses it. The checks on the picture, its types, the document and
// the menu come first, while the clipboard still holds what the copy wrote; the refused write, the
// paste and the undo follow, and text() takes over at the end.
void afterPngCopy(SelfTestRun& studio, const Window& d, Snapshot before, PasteboardFirstItem item) {
  const auto* bytes = item.bytes(NodePasteboard::png);
  std::optional<CairoSurface> image;
  if (bytes) {
    // The span only borrows the bytes held by `item`, which as a by-value parameter outlives the
    // decoding.
    std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    if (auto decoded = ImageProbe::decodeUpright(data)) image = std::move(*decoded);
  }
  if (!image) return studio.smokeFail(kUndecodable);
  cairo_surface_t* surface = image->get();
  // The layer last pasted before pngCopy is the turned TIFF, shown as 2 by 3 in rotatedTiff; at
  // twice the size that is 4 by 6 pixels.
  bool doubled = cairo_image_surface_get_width(surface) == 4 && cairo_image_surface_get_height(surface) == 6;
  if (!studio.check(doubled, kTwiceTheSize)) return;
  // The whole list is compared, so a type left over from an earlier clipboard content fails the
  // check even when the PNG itself is right.
  if (!studio.check(item.types == std::vector<std::string>{std::string(NodePasteboard::png)}, kOnlyPng)) return;
  // Pixel (2, 3) lies inside the 4 by 6 picture. The tolerance accepts alpha bytes 118 to 137, so
  // a half-transparent 128, about 0.502, passes, while an opaque or empty pixel does not.
  auto alpha = alphaAt(surface, 2, 3);
  if (!studio.check(alpha && std::abs(*alpha - 0.5) < 0.04, kAlpha)) return;
  if (!studio.check(snapshot(*d) == before, kNoEdit)) return;
  if (!studio.check(copyAsPngShortcut(studio), kShortcut)) return;
  // Taken just before the page tries to write again. An unchanged count afterwards shows that the
  // refused call did not touch the clipboard, which the rejection alone would not prove.
  auto count = studio.app().nodePasteboard().changeCount();
  studio.smokeJS(*d, std::string(kReplayWrite), on(studio, d, [count](SelfTestRun& self, const Window& w, json::Value refused) {
    if (!self.check(refused == json::Value(true) && self.app().nodePasteboard().changeCount() == count, kSingleUse)) return;
    // Pastes the PNG of the copy, still on the clipboard after the refused write. The document had
    // two rows, the text and the TIFF image, so three are expected, and two again after a single
    // undo.
    w->command("paste");
    self.clipboardWait(*w, layerRows(3), on(self, w, [](SelfTestRun& st, const Window& w2) {
      st.smokeJS(*w2, sizeShown("4", "6"), on(st, w2, [](SelfTestRun& st2, const Window& w3, json::Value editable) {
        if (!st2.check(editable == json::Value(true), kPngPastes)) return;
        st2.smokeJS(*w3, std::string(kUndo), on(st2, w3, [](SelfTestRun& s3, const Window& w4, json::Value) {
          s3.clipboardWait(*w4, layerRows(2), on(s3, w4, [](SelfTestRun& s4, const Window& w5) {
            if (!s4.check(true, kPngUndo)) return;
            text(s4, w5);
          }));
        }));
      }));
    }));
  }));
}

}  // namespace

// Expects the document as invalidRaster leaves it, with the layer to be copied still selected. The
// snapshot is taken before the focus moves and the command is sent, so afterPngCopy can tell
// whether copying changed anything.
void pngCopy(SelfTestRun& studio, const Window& d) {
  auto before = snapshot(*d);
  studio.smokeJS(*d, std::string(kFocusCanvas), on(studio, d, [before](SelfTestRun& self, const Window& w, json::Value) {
    w->command("copy-as-png");
    // The clipboard is read only after the page reports the copy; read earlier, it could still
    // hold the content put there by the previous step.
    self.clipboardWait(*w, shows(kCopiedPng), on(self, w, [before](SelfTestRun& st, const Window& w2) {
      st.app().nodePasteboard().readFirstItem({std::string(NodePasteboard::png)}, NodePasteboard::limit,
                                        on(st, w2, [before](SelfTestRun& s, const Window& w3, PasteboardFirstItem item) {
                                          afterPngCopy(s, w3, before, std::move(item));
                                        }));
    }));
  }));
}

// Counts the rows first and expects each paste relative to that number. Coming from afterPngCopy
// it is 2, so the Unicode text makes 3 and the rich text 4; the SVG import is cancelled and adds
// none, so finder() gets 4 as its baseline.
void text(SelfTestRun& studio, const Window& d) {
  studio.smokeJS(*d, std::string(kCountRows), on(studio, d, [](SelfTestRun& self, const Window& w, json::Value rows) {
    // Only an integer reply is usable as a baseline; anything else ends the run here.
    auto n = rows.is_int64() || rows.is_uint64() ? json::integer(rows) : std::nullopt;
    if (!n) return self.smokeFail("layer count");
    self.clipboardPut(only(NodePasteboard::string, std::string(kUnicodeText)));
    w->command("paste");
    self.clipboardWait(*w, layerRows(*n + 1), on(self, w, [n = *n](SelfTestRun& st, const Window& w2) {
      if (!st.check(true, kUnicode)) return;
      // Rich text goes on the clipboard alone, with no plain text beside it, so the words awaited
      // below can only come from the rich text.
      st.clipboardPut(only(NodePasteboard::rtf[0], richText()));
      w2->command("paste");
      st.clipboardWait(*w2, layerRows(n + 2) + " && " + shows("Rich only"), on(st, w2, [n](SelfTestRun& s3, const Window& w3) {
        if (!s3.check(true, kRich)) return;
        // The SVG is offered under the plain text type only and begins with an XML declaration, so
        // it has to be recognised by its content.
        s3.clipboardPut(only(NodePasteboard::string, "<?xml version='1.0'?>\n" + std::string(kSvg) + "\n"));
        w3->command("paste");
        s3.clipboardWait(*w3, kImportReview, on(s3, w3, [n](SelfTestRun& s4, const Window& w4) {
          if (!s4.check(true, kSvgText)) return;
          s4.smokeJS(*w4, std::string(kCancelSvgImport), on(s4, w4, [n](SelfTestRun& s5, const Window& w5, json::Value) {
            finder(s5, w5, n + 2);
          }));
        }));
      }));
    }));
  }));
}

// Writes the files that finderFiles will copy, all before the first paste, and ends the run at the
// first write that fails. The hooks must hold a smoke directory, since it is dereferenced
// unchecked.
void finder(SelfTestRun& studio, const Window& d, std::int64_t baseline) {
  const auto& folder = *studio.hooks().smokeDirectory;
  // 9 * 5 * 4 = 180 zero bytes make a fully transparent picture; only its size matters, as
  // finderFiles looks for 9 by 5.
  auto blank = ImageEncoder::png(ImageEncoder::Rgba{9, 5, std::vector<std::uint8_t>(9 * 5 * 4, 0)});
  if (!blank) return studio.smokeFail(kRasterFailure);
  for (const auto& [name, bytes] : {std::pair<const char*, std::string_view>{"Copied.png", *blank},
                                    {"Copied.svg", kSvg},
                                    {"Notes.txt", "plain"}}) {
    if (auto written = SmokeFiles::writeNew(folder / name, bytes); !written) {
      return studio.smokeFail(written.error().localizedDescription());
    }
  }
  finderFiles(studio, d, baseline, folder);
}

}  // namespace zorla::ClipboardSmoke
