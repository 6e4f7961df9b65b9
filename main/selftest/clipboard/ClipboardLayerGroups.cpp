// The clipboard run's destination, external and raster groups: layers pasted
// between windows, saved and undone; the bridge's guards and what other
// programs put on the clipboard; and images of every kind a paste takes.
#include <algorithm>

#include "main/clipboard/NodePasteboard.h"
#include "main/selftest/clipboard/ClipboardSmoke.h"

namespace zorla::ClipboardSmoke {

namespace {

// The names of the checks, roughly in the order the groups reach them: destination, then external,
// then raster.
constexpr std::string_view kSaved = "pasted artwork saves through acknowledged native write";
constexpr std::string_view kRemapped = "cross-window instance references freshly remapped local main";
constexpr std::string_view kEditable = "pasted layer remains editable";
constexpr std::string_view kOverride = "instance text override survives native transfer and save";
constexpr std::string_view kOneUndo = "one paste undo removes artwork plus dependencies after edit undo";
constexpr std::string_view kCutAfterWrite = "native Cut removes source only after successful pasteboard write";
constexpr std::string_view kUngranted = "ungranted public bridge read rejected";
constexpr std::string_view kForged = "forged clipboard nonce rejected";
constexpr std::string_view kOutsideText = "external plain text becomes editable text instead of stale local layers";
constexpr std::string_view kMalformed = "malformed custom UTI does not mutate document or fall back";
constexpr std::string_view kOutsideSvg = "external SVG reaches validated import review";
constexpr std::string_view kJpeg = "native JPEG normalizes to a bounded PNG before reaching the editor";
constexpr std::string_view kMismatch = "pasteboard data must match its declared image type";
constexpr std::string_view kPngFirst = "native PNG takes precedence over text and creates an editable image";
constexpr std::string_view kRasterSaved = "raster paste saves through native write";
constexpr std::string_view kSavedPng = "saved PNG keeps dimensions and embedded pixels";
constexpr std::string_view kRasterUndo = "native raster paste is one undoable edit";
constexpr std::string_view kTiff = "native TIFF first frame reaches editor with corrected orientation";
constexpr std::string_view kInvalidRaster = "invalid native raster preserves document without text fallback";

// Sent as one command after the paste, so the document then has exactly two edits to take back,
// which kTwoUndos does.
constexpr std::string_view kRotate = "window.__studioCommand('rotate-right');return true;";
constexpr std::string_view kTwoUndos = "window.__studioCommand('undo');window.__studioCommand('undo');return true;";
// Both reads turn a rejection into true and an answer into false, so the check passes only when
// the bridge refuses.
constexpr std::string_view kUngrantedRead =
    "try{await window.desktop.clipboardRead();return false}catch{return true}";
// Posts to the native message handler directly instead of going through window.desktop, so the
// made-up nonce and token reach the native side as they are.
constexpr std::string_view kForgedRead =
    "try{await window.webkit.messageHandlers.studio.postMessage({type:'clipboardRead',nonce:'forged',token:'forged'});"
    "return false}catch{return true}";

using Window = std::shared_ptr<DocumentWindow>;

// One path for both sides: destination binds the window to it before saving, and readSaved opens
// it afterwards. The smoke directory must be set.
std::filesystem::path pastedFile(SelfTestRun& studio) { return *studio.hooks().smokeDirectory / "Pasted.ixa"; }

// The result points into `nodes`, so it is valid only while that vector lives and is unchanged;
// null when no node has the type.
const json::Object* firstOfType(const std::vector<json::Object>& nodes, std::string_view type) {
  for (const auto& node : nodes) {
    if (json::stringMember(node, "type") == type) return &node;
  }
  return nullptr;
}

// A missing member or a number stored as floating point gives false, so 90.0 does not count as 90.
bool integerIs(const json::Object& node, std::string_view key, std::int64_t n) {
  const auto* value = json::member(node, key);
  return value && (value->is_int64() || value->is_uint64()) && json::integer(*value) == n;
}

// The saved file's layers, or nothing when the run has failed.
std::optional<std::vector<json::Object>> readSaved(SelfTestRun& studio) {
  auto nodes = savedNodes(pastedFile(studio));
  if (!nodes) {
    studio.smokeFail(nodes.error().localizedDescription());
    return std::nullopt;
  }
  return std::move(*nodes);
}

// Checks the saved file first, then the undo, then a cut in the source window `s`, and goes on to
// external with the destination window. The file is read before the undo, though the undo changes
// only the open document.
void checkSavedPaste(SelfTestRun& studio, const Window& d, const Window& s) {
  auto nodes = readSaved(studio);
  if (!nodes) return;
  const auto* instance = firstOfType(*nodes, "instance");
  if (!instance) return studio.smokeFail("The saved project has no instance.");
  auto componentId = json::stringMember(*instance, "componentId");
  // Two conditions are needed: the id must differ from the one in the source, and a component with
  // the new id must exist in the same file. A fresh id that pointed nowhere would pass the first
  // alone.
  bool remapped = componentId && *componentId != "clipboard-main" &&
                  std::any_of(nodes->begin(), nodes->end(), [&](const json::Object& n) {
                    return json::stringMember(n, "id") == componentId && json::stringMember(n, "type") == "component";
                  });
  if (!studio.check(remapped, kRemapped)) return;
  // The rotation sent after the paste must have reached the file, which shows that the pasted
  // instance took an edit.
  if (!studio.check(integerIs(*instance, "rotation", 90), kEditable)) return;
  auto instanceId = json::stringMember(*instance, "id");
  // The test of instanceId is needed: two absent members compare equal, so without it an instance
  // with no id would match any node that has no instanceRootId.
  bool override = instanceId && std::any_of(nodes->begin(), nodes->end(), [&](const json::Object& n) {
                    return json::stringMember(n, "instanceRootId") == instanceId &&
                           json::stringMember(n, "text") == "Clipboard override";
                  });
  if (!studio.check(override, kOverride)) return;
  // The first undo takes back the rotation and the second the paste. No rows may remain, so the
  // component that came along with the instance has to go in the same step.
  studio.smokeJS(*d, std::string(kTwoUndos), on(studio, d, [s](SelfTestRun& self, const Window& dw, json::Value) {
    self.clipboardWait(*dw, layerRows(0), on(self, dw, [s](SelfTestRun& st, const Window& dw2) {
      if (!st.check(true, kOneUndo)) return;
      // The source window is brought forward for the cut, while `on` keeps carrying the
      // destination window, which the next group needs.
      present(st, s, on(st, dw2, [s](SelfTestRun& st1, const Window& dw3) {
        // Read before the cut, so that a higher count afterwards can be put down to the cut and
        // not to the earlier copy, which left layers on the clipboard as well.
        auto count = st1.app().nodePasteboard().changeCount();
        s->command("cut");
        st1.clipboardWait(*s, layerRows(0), on(st1, dw3, [count](SelfTestRun& st2, const Window& dw4) {
          // The cut's own write must have landed: the board moved and holds layers.
          auto types = st2.app().nodePasteboard().types();
          bool written = st2.app().nodePasteboard().changeCount() > count && !types.empty() &&
                         std::find(types.begin(), types.end(), NodePasteboard::nodes) != types.end();
          if (!st2.check(written, kCutAfterWrite)) return;
          external(st2, dw4);
        }));
      }));
    }));
  }));
}

// `before` was taken with the one text layer in place. It must still match once the error shows:
// "{}" may neither change the document nor let the text beside it be pasted instead.
void afterMalformed(SelfTestRun& studio, const Window& d, Snapshot before) {
  if (!studio.check(snapshot(*d) == before, kMalformed)) return;
  studio.clipboardPut(only(NodePasteboard::svg, std::string(kSvg)));
  d->command("paste");
  studio.clipboardWait(*d, kImportReview, on(studio, d, [](SelfTestRun& self, const Window& w) {
    if (!self.check(true, kOutsideSvg)) return;
    // The review is cancelled before raster starts, so the SVG adds no layer and the row counts
    // there still begin at one.
    self.smokeJS(*w, std::string(kCancelSvgImport),
                 on(self, w, [](SelfTestRun& st, const Window& w2, json::Value) { raster(st, w2); }));
  }));
}

// The two undos left the document empty, so exactly one row is expected. Layers from the cut, had
// they been pasted instead, would not show this text.
void outsideText(SelfTestRun& studio, const Window& d) {
  studio.clipboardPut(only(NodePasteboard::string, "External native text"));
  d->command("paste");
  studio.clipboardWait(*d, layerRows(1) + " && " + shows("External native text"),
                       on(studio, d, [](SelfTestRun& self, const Window& w) {
                         if (!self.check(true, kOutsideText)) return;
                         auto before = snapshot(*w);
                         // The broken layer data comes with perfectly usable text, so a fallback
                         // would add a visible layer and the snapshot would differ.
                         self.clipboardPut(PasteboardItem{{std::string(NodePasteboard::nodes), "{}"},
                                                          {std::string(NodePasteboard::string), "Must not fall back"}});
                         w->command("paste");
                         self.clipboardWait(*w, shows("Invalid Zorla clipboard data."),
                                            on(self, w, [before](SelfTestRun& st, const Window& w2) {
                                              afterMalformed(st, w2, before);
                                            }));
                       }));
}

// The same trap as in outsideText, now with bytes that are no PNG under the PNG type. The document
// is left as it was, with the TIFF layer in it, which pngCopy relies on.
void invalidRaster(SelfTestRun& studio, const Window& d) {
  auto before = snapshot(*d);
  studio.clipboardPut(PasteboardItem{{std::string(NodePasteboard::png), "invalid PNG"},
                                     {std::string(NodePasteboard::string), "Must not fall back"}});
  d->command("paste");
  studio.clipboardWait(*d, shows("Clipboard image is invalid"), on(studio, d, [before](SelfTestRun& self, const Window& w) {
    if (!self.check(snapshot(*w) == before, kInvalidRaster)) return;
    pngCopy(self, w);
  }));
}

void rotatedTiff(SelfTestRun& studio, const Window& d) {
  // The argument true asks for the turned fixture. The plain one is saved as 3 by 2, so 2 by 3 in
  // the editor shows that the orientation was applied and the sides swapped.
  auto tiff = SelfTestRun::clipboardRasterFixture(true);
  if (!tiff) return studio.smokeFail(kRasterFailure);
  studio.clipboardPut(only(NodePasteboard::tiff, std::move(*tiff)));
  d->command("paste");
  // The undo in afterRasterSave left only the text layer, so the TIFF makes two rows.
  studio.clipboardWait(*d, layerRows(2), on(studio, d, [](SelfTestRun& self, const Window& w) {
    self.smokeJS(*w, sizeShown("2", "3"), on(self, w, [](SelfTestRun& st, const Window& w2, json::Value upright) {
      if (!st.check(upright == json::Value(true), kTiff)) return;
      invalidRaster(st, w2);
    }));
  }));
}

// Looks at the pasted image in the saved file and then undoes the paste. The file must hold the
// fixture's 3 by 2 size and the picture itself as a PNG data URL, not just a reference to it.
void afterRasterSave(SelfTestRun& studio, const Window& d, json::Value saved) {
  if (!studio.check(saved == json::Value(true), kRasterSaved)) return;
  auto nodes = readSaved(studio);
  if (!nodes) return;
  const auto* image = firstOfType(*nodes, "image");
  if (!image) return studio.smokeFail("The saved project has no image.");
  auto data = json::stringMember(*image, "image");
  bool kept = integerIs(*image, "width", 3) && integerIs(*image, "height", 2) && data &&
              data->starts_with(NodePasteboard::pngDataUrlPrefix);
  if (!studio.check(kept, kSavedPng)) return;
  studio.smokeJS(*d, std::string(kUndo), on(studio, d, [](SelfTestRun& self, const Window& w, json::Value) {
    self.clipboardWait(*w, layerRows(1), on(self, w, [](SelfTestRun& st, const Window& w2) {
      if (!st.check(true, kRasterUndo)) return;
      rotatedTiff(st, w2);
    }));
  }));
}

// Offers the PNG together with text. Two rows and the name "Pasted image" show that the picture
// was chosen; had the text won, the row count would match but the name would not.
void pngOverText(SelfTestRun& studio, const Window& d, std::string png) {
  studio.clipboardPut(PasteboardItem{{std::string(NodePasteboard::png), std::move(png)},
                                     {std::string(NodePasteboard::string), "Do not paste this fallback"}});
  d->command("paste");
  studio.clipboardWait(*d, layerRows(2) + " && " + shows("Pasted image"), on(studio, d, [](SelfTestRun& self, const Window& w) {
    if (!self.check(true, kPngFirst)) return;
    self.smokeJS(*w, std::string(kSave), on(self, w, [](SelfTestRun& st, const Window& w2, json::Value saved) {
      afterRasterSave(st, w2, std::move(saved));
    }));
  }));
}

}  // namespace

// Needs the layers copied from `s` on the clipboard and an empty document in `d`: two rows are
// awaited after the paste, and checkSavedPaste later expects two undos to lead back to none. `s`
// is carried along only for the cut there.
void destination(SelfTestRun& studio, const Window& d, const Window& s) {
  present(studio, d, on(studio, d, [s](SelfTestRun& self0, const Window& d0) {
    d0->command("paste");
    self0.clipboardWait(*d0, layerRows(2), on(self0, d0, [s](SelfTestRun& self, const Window& w) {
      self.smokeJS(*w, std::string(kRotate), on(self, w, [s](SelfTestRun& st, const Window& w2, json::Value) {
        // The window gets its file before the save command, so the save goes to the path that
        // readSaved opens.
        bindToFile(*w2, pastedFile(st));
        st.smokeJS(*w2, std::string(kSave), on(st, w2, [s](SelfTestRun& st2, const Window& w3, json::Value saved) {
          if (!st2.check(saved == json::Value(true), kSaved)) return;
          checkSavedPaste(st2, w3, s);
        }));
      }));
    }));
  }));
}

// The source window was in front for the cut, so the destination is brought forward again. Both
// refused reads run before anything new is put on the clipboard and without a paste command that
// would ask for its content.
void external(SelfTestRun& studio, const Window& d) {
  present(studio, d, on(studio, d, [](SelfTestRun& self0, const Window& d0) {
    self0.smokeJS(*d0, std::string(kUngrantedRead), on(self0, d0, [](SelfTestRun& self, const Window& w, json::Value refused) {
      if (!self.check(refused == json::Value(true), kUngranted)) return;
      self.smokeJS(*w, std::string(kForgedRead), on(self, w, [](SelfTestRun& st, const Window& w2, json::Value forged) {
        if (!st.check(forged == json::Value(true), kForged)) return;
        outsideText(st, w2);
      }));
    }));
  }));
}

// Reads the clipboard natively for the first two checks, without a paste, so the document keeps
// its single text layer until pngOverText. Both fixtures are made first, so a failure there leaves
// the clipboard alone.
void raster(SelfTestRun& studio, const Window& d) {
  auto jpeg = SelfTestRun::clipboardRasterFixture(false, NodePasteboard::jpeg);
  auto png = SelfTestRun::clipboardRasterFixture(false);
  if (!jpeg || !png) return studio.smokeFail(kRasterFailure);
  studio.clipboardPut(only(NodePasteboard::jpeg, std::move(*jpeg)));
  // The PNG bytes are copied into the callback, since they are used twice more after this function
  // has returned: once under the wrong type and once under their own.
  NodePasteboard::read(studio.app().nodePasteboard(), on(studio, d, [png = *png](SelfTestRun& self, const Window& w,
                                                                           Result<json::Object> read) {
    bool normalized = read && json::stringMember(*read, "kind") == "image" &&
                      json::stringMember(*read, "data").value_or("").starts_with(NodePasteboard::pngDataUrlPrefix);
    if (!self.check(normalized, kJpeg)) return;
    // Real PNG bytes declared as JPEG: the picture itself is sound, so the expected error can come
    // only from the type not matching.
    self.clipboardPut(only(NodePasteboard::jpeg, png));
    NodePasteboard::read(self.app().nodePasteboard(), on(self, w, [png](SelfTestRun& st, const Window& w2,
                                                                  Result<json::Object> mismatched) {
      if (!st.check(!mismatched, kMismatch)) return;
      pngOverText(st, w2, png);
    }));
  }));
}

}  // namespace zorla::ClipboardSmoke
