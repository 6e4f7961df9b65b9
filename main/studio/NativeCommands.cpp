// The commands the application carries out itself ("native-…"), and the
// enabling and check marks of every item whose target is Studio.
#include <algorithm>
#include <array>
#include <string>

#include "main/studio/Studio.h"
#include "main/studio/StudioMenus.h"
#include "main/window/DocumentState.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Utf8.h"

namespace zorla {

namespace {

// Both nativeCommand and reachesPage search this list. An id added here is kept from the page, and
// without a matching branch in nativeCommand it is accepted and does nothing.
constexpr std::array<std::string_view, 10> kNativeCommands = {
    "native-print",         "native-share",        "native-share-png",    "native-share-pdf",
    "native-share-project", "native-browse-versions", "native-revert", "native-live-context",
    "native-sample-color",  "native-guide"};

// The product's online guide.
constexpr std::string_view kGuideAddress = "https://dravenholt.com/zorla/guide/";

constexpr double kShortcutTabStop = 310;

// Counts UTF-16 code units in UTF-8 text: a scalar above U+FFFF needs a surrogate pair, so "a"
// followed by an emoji such as U+1F600 gives 1 + 2 = 3. An invalid sequence counts as one unit.
std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  while (!text.empty()) {
    auto d = utf8::decode(text);
    units += (d.valid && d.scalar > 0xFFFF) ? 2 : 1;
    text.remove_prefix(d.length);
  }
  return units;
}

}  // namespace

// validateMenuItem disables these while the page reports no selection. The set is built once, on
// first use, and its transparent comparator lets a string_view be looked up without making a
// string.
const std::set<std::string, std::less<>>& Studio::selectionCommands() {
  static const std::set<std::string, std::less<>> commands{
      "cut",          "copy",          "copy-as-png",   "delete",        "duplicate",
      "rename",       "select-child",  "select-parent", "select-next-sibling",
      "select-previous-sibling",       "select-same-fill", "select-same-stroke", "select-same-text",
      "group",        "ungroup",       "frame-selection", "component",   "mask",
      "mask-alpha",   "mask-vector",   "mask-luminance", "move-to-page", "lock",
      "hide",         "flip-x",        "flip-y",        "rotate-left",   "rotate-right",
      "rotate-180",   "forward",       "backward",      "front",         "back",
      "auto-layout",  "union",         "subtract",      "intersect",     "exclude",
      "flatten",      "fit-selection", "find-selection", "left",         "center",
      "right",        "top",           "middle",        "bottom"};
  return commands;
}

// Returns whether the id belongs to the application, not whether anything happened: once the id is
// found in the list, a missing window or service still gives true.
bool Studio::nativeCommand(std::string_view id) {
  if (std::find(kNativeCommands.begin(), kNativeCommands.end(), id) == kNativeCommands.end()) return false;
  if (id == "native-guide") {
    if (!services_.systemActions) return true;
    // The callback may run after the Studio is gone, so it holds only a weak reference. The window
    // for the error is looked up when the error arrives, not when the command was given.
    std::weak_ptr<Studio> weak = weak_from_this();
    services_.systemActions->openURL(kGuideAddress, [weak](std::optional<Error> error) {
      auto self = weak.lock();
      if (self && error) self->showError("Unable to open the guide", *error, self->active().get());
    });
    return true;
  }
  // The guide is handled above because it needs no window; everything from here on acts on the
  // active one.
  auto window = active();
  if (!window) return true;
  if (id == "native-sample-color") {
    window->colors().sampleScreenColor();
    return true;
  }
  if (id == "native-live-context") {
    window->live().toggleLiveContext();
    return true;
  }
  if (id == "native-print") {
    window->delivery().printDocument(std::nullopt, {});
    return true;
  }
  if (id.starts_with("native-share")) {
    // Dropping the seven characters of "native-" leaves the command that delivery expects:
    // "native-share-png" becomes "share-png".
    window->delivery().shareDocument(id.substr(std::string_view("native-").size()), true, {});
    return true;
  }
  NativeServices* services = services_.nativeServices;
  if (!services) return true;
  if (id == "native-browse-versions") {
    services->browseVersions(*window);
  } else if (id == "native-revert") {
    services->revertToSaved(*window);
  }
  return true;
}

// True for any id not excluded here, unknown ones included. validateMenuItem uses it to exempt the
// application's own and window commands from the dialog rule, so the guide stays available behind
// a dialog.
bool Studio::reachesPage(std::string_view id) {
  return std::find(kNativeCommands.begin(), kNativeCommands.end(), id) == kNativeCommands.end() &&
         std::find(kWindowCommands.begin(), kWindowCommands.end(), id) == kWindowCommands.end() && id != "open" &&
         id != "reopen-closed";
}

// The result enables or disables the item, while the check mark is written to item.state. The
// native commands with conditions of their own are settled first; the rest depend on the menu
// state the page last reported.
bool StudioMenus::validateMenuItem(MenuItem& item) {
  const std::string* command = item.commandId();
  if (!command) return true;
  const std::string_view id = *command;
  auto window = studio_.active();
  // While the page shows a modal dialog nothing may change or export the
  // document behind it. The sampler stays: its colour goes to the page's
  // recent colours, and a colour picker is no such dialog.
  const bool dialog = window && window->state() && window->state()->menu && window->state()->menu->dialog;

  // A delivery already under way disables printing and every form of sharing.
  if (id == "native-print" || id.starts_with("native-share")) {
    return window && window->ready() && !window->delivery().delivering() && !dialog;
  }
  if (id == "native-browse-versions") {
    return window && window->ready() && window->session().file.has_value() && !dialog;
  }
  if (id == "native-sample-color") return window && window->ready() && !window->colors().colorSampling();
  if (id == "native-revert") {
    return window && window->ready() && window->session().file && window->state() && window->state()->dirty &&
           !dialog;
  }
  if (id == "native-live-context") {
    if (!window) {
      // With no window there is no sharing to show, so a mark left from an earlier window is
      // cleared.
      item.state = 0;
      return false;
    }
    // The check mark follows the window's sharing even while the item is disabled.
    item.state = window->session().shareLive ? 1 : 0;
    if (!window->ready() || !window->session().file || dialog) return false;
    if (!window->state() || !window->state()->menu) return true;
    // The page reports this block as an entry in its checked set, though it is no check mark;
    // without a menu state the item stays enabled.
    return !window->state()->menu->checked.contains(std::string("live-context-blocked"));
  }

  // With no menu state to judge by, the item is enabled and its check mark is left as it was.
  if (!window || !window->state() || !window->state()->menu) return true;
  const MenuState& menu = *window->state()->menu;
  // Set before the returns below, so that a disabled item also shows the right mark.
  if (checkableCommands().contains(id)) item.state = menu.checked.contains(*command) ? 1 : 0;
  // Only a text field of the dialog may still take its own text commands.
  if (menu.dialog && studio_.reachesPage(id)) return menu.editing && DocumentWindow::textFieldCommand(id);
  // While the page edits a text field every command reaches that field.
  if (menu.editing) return true;
  if (id == "undo") return menu.undo;
  if (id == "redo") return menu.redo;
  if (studio_.selectionCommands().contains(id)) return menu.selection;
  return true;
}

// Puts the label after a tab in the title and records where it lies, in UTF-16 units rather than
// bytes. For "Open" and "Ctrl+O" the length is 4 + 1 + 6 = 11, and the secondary range starts at 5
// and spans 6.
void StudioMenus::shortcutLabel(MenuItem& item, std::string_view label) {
  AttributedTitle title;
  title.string = item.title + "\t" + std::string(label);
  const std::size_t titleUnits = utf16Length(item.title);
  const std::size_t labelUnits = utf16Length(label);
  title.length = titleUnits + 1 + labelUnits;
  title.tabStop = kShortcutTabStop;
  title.secondaryLocation = titleUnits + 1;
  title.secondaryLength = labelUnits;
  item.attributedTitle = std::move(title);
  // The menu is told only once the new title is in place; an item outside any menu has nobody to
  // tell.
  if (auto menu = item.menu()) menu->changed();
}

}  // namespace zorla
