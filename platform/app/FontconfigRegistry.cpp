/*
 * Lists font families and their faces through fontconfig, keeps the process's own font files
 * registered and watches the font folders. A folder event only marks the state stale and tells the
 * observer; settle() then loads a new configuration and passes it to Pango. processFonts_ is the
 * lasting record of registered files, from which they are added again whenever a configuration is
 * replaced or cleared. Each watch is a heap object whose address its signal handler holds, so the
 * handler must go before the object does.
 */
#include "platform/app/FontconfigRegistry.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "main/fonts/FontFaces.h"

namespace zorla {

namespace {

using PatternPtr = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)>;
using FontSetPtr = std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)>;

// Points into the string it is given. A temporary such as file.string() lives until the end of the
// full expression, long enough for a call that takes the result directly.
const FcChar8* bytes(const std::string& text) { return reinterpret_cast<const FcChar8*>(text.c_str()); }

// Returns a copy, since the string found belongs to the pattern and goes with it. An index past
// the last value gives nullopt, which ends the loop in namesFamily().
std::optional<std::string> text(FcPattern* font, const char* object, int index = 0) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(font, object, index, &value) != FcResultMatch || !value) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(value));
}

// Integers and doubles alike; ranges (variable fonts) and anything else are no number.
std::optional<double> number(FcPattern* font, const char* object) {
  FcValue value;
  if (FcPatternGet(font, object, 0, &value) != FcResultMatch) return std::nullopt;
  if (value.type == FcTypeInteger) return value.u.i;
  if (value.type == FcTypeDouble) return value.u.d;
  return std::nullopt;
}

bool namesFamily(FcPattern* font, std::string_view family) {
  for (int i = 0;; ++i) {
    auto name = text(font, FC_FAMILY, i);
    if (!name) return false;
    if (*name == family) return true;
  }
}

// The toolkit keeps its own view of the fonts; it must drop it.
void tellFontMap() {
  PangoFontMap* map = pango_cairo_font_map_get_default();
  // Pango can run on another font backend, which has no fontconfig configuration to replace.
  if (!PANGO_IS_FC_FONT_MAP(map)) return;
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), FcConfigGetCurrent());
  // Needed besides the line above: after a process font is added or removed the configuration is
  // the same object, and only this call makes Pango drop what it has cached.
  pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
}

}  // namespace

FontconfigRegistry::~FontconfigRegistry() {
  for (auto& w : watches_) {
    // The handlers hold raw Watch pointers, so they are cut off before watches_ frees the objects.
    g_signal_handlers_disconnect_by_data(w->monitor.get(), w.get());
    g_file_monitor_cancel(w->monitor.get());
  }
}

std::vector<std::string> FontconfigRegistry::families() {
  // The set merges the many faces of one family into one name and sorts the names by byte value.
  std::set<std::string> names;
  PatternPtr pattern(FcPatternCreate(), &FcPatternDestroy);
  ObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, nullptr), &FcObjectSetDestroy);
  FontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()), &FcFontSetDestroy);
  if (!fonts) return {};
  for (int i = 0; i < fonts->nfont; ++i) {
    // The first family name is the font's own; later ones are translations.
    if (auto family = text(fonts->fonts[i], FC_FAMILY)) names.insert(std::move(*family));
  }
  return {names.begin(), names.end()};
}

std::vector<FontMember> FontconfigRegistry::members(std::string_view family) {
  // The name goes in as a value: parsed as a pattern, "DejaVu Sans:bold"
  // would ask for bold faces of DejaVu Sans.
  PatternPtr pattern(FcPatternCreate(), &FcPatternDestroy);
  std::string name(family);
  FcPatternAddString(pattern.get(), FC_FAMILY, bytes(name));
  ObjectSetPtr objects(
      FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_WIDTH, FC_SLANT, FC_FILE, FC_INDEX, nullptr),
      &FcObjectSetDestroy);
  FontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()), &FcFontSetDestroy);
  if (!fonts) return {};

  // Holds the two sort keys next to the member in the form the sort needs, numeric weight and
  // slant.
  struct Found {
    double openTypeWeight;
    int slant;
    FontMember member;
  };
  std::vector<Found> found;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    // fontconfig matches families regardless of case and spaces; only the
    // very name counts here.
    if (!namesFamily(font, family)) continue;
    auto postscript = text(font, FC_POSTSCRIPT_NAME);
    auto style = text(font, FC_STYLE);
    // A face without a PostScript name or a style name is left out.
    if (!postscript || !style) continue;
    FontMember member{std::move(*postscript), std::move(*style), std::nullopt, 0, 0, false};
    // Stays 0 when the weight is missing or a range, as in a variable font; such faces sort first
    // and keep the member's initial weight.
    double openType = 0;
    if (auto weight = number(font, FC_WEIGHT)) {
      // fontconfig has its own weight scale: its 80 (regular) becomes 400 and its 200 (bold)
      // becomes 700.
      openType = FcWeightToOpenTypeDouble(*weight);
      if (openType > 0) member.weight = FontFaces::weightTrait(openType);
    }
    // Turns a percentage of normal width into an offset around zero: 75 gives -0.25, 100 gives 0
    // and 125 gives 0.25.
    if (auto width = number(font, FC_WIDTH)) member.width = (*width - 100) / 100;
    int slant = static_cast<int>(number(font, FC_SLANT).value_or(FC_SLANT_ROMAN));
    member.italic = slant == FC_SLANT_ITALIC || slant == FC_SLANT_OBLIQUE;
    if (auto file = text(font, FC_FILE)) member.file = *file;
    member.index = static_cast<int>(number(font, FC_INDEX).value_or(0));
    found.push_back(Found{openType, slant, std::move(member)});
  }
  // fontconfig lists in no promised order; this one reads Regular, Italic,
  // Bold, Bold Italic.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    // Weight decides first, then slant, where roman is 0 and italic 100: (400, 0), (400, 100),
    // (700, 0), (700, 100). The names settle ties, so equal faces end up side by side.
    return std::tie(a.openTypeWeight, a.slant, a.member.style, a.member.postscript) <
           std::tie(b.openTypeWeight, b.slant, b.member.style, b.member.postscript);
  });
  std::vector<FontMember> out;
  out.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    // The same face in several files (listed apart since the file is asked
    // for) is one member, with the first file.
    const FontMember& m = found[i].member;
    // Compares with the previous entry found, not the last one kept, so in a run of three equal
    // faces the second and third both drop out. Faces that differ only in width both stay.
    if (i > 0 && found[i - 1].openTypeWeight == found[i].openTypeWeight && found[i - 1].slant == found[i].slant &&
        found[i - 1].member.style == m.style && found[i - 1].member.postscript == m.postscript &&
        found[i - 1].member.width == m.width) {
      continue;
    }
    out.push_back(m);
  }
  return out;
}

Result<void> FontconfigRegistry::registerProcessFont(const std::filesystem::path& file) {
  if (std::find(processFonts_.begin(), processFonts_.end(), file) != processFonts_.end()) {
    return Error::own("The font file is already registered.", 1);
  }
  FontSetPtr scanned(FcFontSetCreate(), &FcFontSetDestroy);
  // The file is scanned before the configuration is touched, and one that yields no face is
  // refused. The index -1 asks for all faces of a collection.
  if (FcFreeTypeQueryAll(bytes(file.string()), static_cast<unsigned>(-1), nullptr, nullptr, scanned.get()) == 0 ||
      !FcConfigAppFontAddFile(FcConfigGetCurrent(), bytes(file.string()))) {
    return Error::own("The font file could not be registered.", 2);
  }
  processFonts_.push_back(file);
  processFontsChanged();
  return {};
}

Result<void> FontconfigRegistry::unregisterProcessFont(const std::filesystem::path& file) {
  // Paths compare as written, so a file must be unregistered under the same spelling it was
  // registered with.
  auto found = std::find(processFonts_.begin(), processFonts_.end(), file);
  if (found == processFonts_.end()) return Error::own("The font file is not registered.", 3);
  // Erased before the loop below, which would otherwise add the file again.
  processFonts_.erase(found);
  // fontconfig cannot drop one application font: drop them all, add the rest.
  FcConfig* config = FcConfigGetCurrent();
  FcConfigAppFontClear(config);
  for (const auto& other : processFonts_) FcConfigAppFontAddFile(config, bytes(other.string()));
  processFontsChanged();
  return {};
}

void FontconfigRegistry::processFontsChanged() {
  // Pango comes first, so an observer that lays out text at once already gets the new set of
  // fonts.
  tellFontMap();
  if (changed_) changed_();
}

void FontconfigRegistry::observe(std::function<void()> changed) {
  changed_ = std::move(changed);
  // Watching starts only with an observer; rebuild() skips it as long as there is none.
  watchFolders();
}

// Applies the folder changes noted since the last call. However many events came in between, they
// cost a single rebuild.
void FontconfigRegistry::settle() {
  if (!stale_) return;
  stale_ = false;
  rebuild();
}

void FontconfigRegistry::rebuild() {
  // A configuration loaded afresh: FcInitBringUptoDate would skip a rescan
  // inside its interval.
  FcConfig* config = FcInitLoadConfigAndFonts();
  // When loading fails, the current configuration stays in use.
  if (!config) return;
  // A new configuration knows nothing of the process fonts, so they go in before it becomes
  // current.
  for (const auto& file : processFonts_) FcConfigAppFontAddFile(config, bytes(file.string()));
  FcConfigSetCurrent(config);
  // Drops only this function's reference; fontconfig holds its own to the current configuration.
  FcConfigDestroy(config);
  tellFontMap();
  // The new configuration may name folders that were not there before; those already watched are
  // skipped by watch().
  if (changed_) watchFolders();
}

std::filesystem::path FontconfigRegistry::userFolder() const {
  return std::filesystem::path(g_get_user_data_dir()) / "fonts";
}

// A folder watched both as a whole and for one child appears twice.
std::vector<std::filesystem::path> FontconfigRegistry::watchedFolders() const {
  std::vector<std::filesystem::path> out;
  for (const auto& w : watches_) out.push_back(w->folder);
  return out;
}

void FontconfigRegistry::watchFolders() {
  FcStrList* dirs = FcConfigGetFontDirs(FcConfigGetCurrent());
  if (dirs) {
    while (FcChar8* dir = FcStrListNext(dirs)) watch(reinterpret_cast<const char*>(dir), "");
    FcStrListDone(dirs);
  }
  auto user = userFolder();
  watch(user, "");
  // A user font folder made later shows first in its parent.
  watch(user.parent_path(), user.filename());
}

// Folder and child together identify a watch. An empty child lets through events for any entry;
// otherwise only events that name the child count.
void FontconfigRegistry::watch(const std::filesystem::path& folder, std::string child) {
  std::error_code error;
  bool exists = std::filesystem::is_directory(folder, error);
  auto same = std::find_if(watches_.begin(), watches_.end(),
                           [&](const auto& w) { return w->folder == folder && w->child == child; });
  if (same != watches_.end()) {
    // A monitor made while its folder was missing only polls now and then.
    if ((*same)->existed || !exists) return;
    // Replaces a watch whose folder has appeared since. The handler is disconnected first because
    // erase() frees the Watch it points to.
    g_signal_handlers_disconnect_by_data((*same)->monitor.get(), same->get());
    g_file_monitor_cancel((*same)->monitor.get());
    watches_.erase(same);
  }
  auto file = GRef<GFile>::adopt(g_file_new_for_path(folder.c_str()));
  auto monitor = GRef<GFileMonitor>::adopt(g_file_monitor_directory(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr));
  if (!monitor) return;
  // Allocated on its own so that the address given to the signal stays valid when watches_ grows.
  auto w = std::make_unique<Watch>(Watch{this, folder, std::move(child), exists, std::move(monitor)});
  g_signal_connect(w->monitor.get(), "changed", G_CALLBACK(onFolderEvent), w.get());
  watches_.push_back(std::move(w));
}

void FontconfigRegistry::onFolderEvent(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event,
                                       gpointer data) {
  auto* w = static_cast<Watch*>(data);
  // Announces an unmount that has not happened yet, so there is nothing to reload.
  if (event == G_FILE_MONITOR_EVENT_PRE_UNMOUNT) return;
  if (!w->child.empty()) {
    auto named = [&](GFile* f) {
      if (!f) return false;
      std::unique_ptr<char, decltype(&g_free)> base(g_file_get_basename(f), &g_free);
      return base && w->child == base.get();
    };
    // A rename carries two names: when "fonts.old" becomes "fonts", the child's name is in other,
    // not in file.
    if (!named(file) && !named(other)) return;
  }
  w->owner->folderChanged();
}

// Does not reload here, since copying in many fonts raises many events and each reload loads the
// whole configuration.
void FontconfigRegistry::folderChanged() {
  stale_ = true;
  if (changed_) changed_();
}

}  // namespace zorla
