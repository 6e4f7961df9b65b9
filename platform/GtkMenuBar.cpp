/*
 * Shows a Menu tree as the GTK application's menu bar and sends clicks and key presses back to it.
 * draw() keeps one GMenu per Menu in drawn_, and fill() turns its items into sections, submenus
 * and "app." actions, whose names lead back to the items through items_. install() sets a new
 * tree; refresh() later rebuilds the menus that changed and copies enabled and checked states. Key
 * presses reach handleKey() through a controller on each application window, and it asks the menu
 * tree itself for a match.
 */
#include "platform/GtkMenuBar.h"

#include "main/menus/Accelerator.h"
#include "platform/DesktopAccelerators.h"
#include "projectmodel/Utf8.h"

namespace zorla {

namespace {

// Menu labels take "_" as a mnemonic mark; titles mean it literally.
std::string escapeUnderscores(std::string_view title) {
  std::string out;
  for (char c : title) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

std::optional<guint> keyvalOf(std::string_view key) {
  if (key == MenuKey::kLeftArrow) return GDK_KEY_Left;
  if (key == MenuKey::kRightArrow) return GDK_KEY_Right;
  if (key == MenuKey::kUpArrow) return GDK_KEY_Up;
  if (key == MenuKey::kDownArrow) return GDK_KEY_Down;
  if (key == MenuKey::kReturn) return GDK_KEY_Return;
  if (key == MenuKey::kBackspace) return GDK_KEY_BackSpace;
  if (key == MenuKey::kTab) return GDK_KEY_Tab;
  if (key.empty()) return std::nullopt;
  auto d = utf8::decode(key);
  // Just one whole character names a key: "s" passes, while "ab" decodes one byte of its two and
  // is refused.
  if (!d.valid || d.length != key.size()) return std::nullopt;
  guint keyval = gdk_unicode_to_keyval(d.scalar);
  // Characters GDK has no key for come back tagged; there is no key to name.
  if (keyval & 0x01000000) return std::nullopt;
  return keyval;
}

// The key's keyval without modifiers in layout `group`.
std::optional<guint> unshifted(GdkDisplay* display, guint keycode, guint group) {
  guint base = 0;
  // With no modifiers passed in, Shift+1 on a US keyboard gives "1" and not "!"; Shift travels in
  // the mask instead.
  if (!gdk_display_translate_key(display, keycode, GdkModifierType(0), static_cast<int>(group), &base, nullptr,
                                 nullptr, nullptr)) {
    return std::nullopt;
  }
  return base;
}

std::optional<std::string> characterOf(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Left: return std::string(MenuKey::kLeftArrow);
    case GDK_KEY_Right: return std::string(MenuKey::kRightArrow);
    case GDK_KEY_Up: return std::string(MenuKey::kUpArrow);
    case GDK_KEY_Down: return std::string(MenuKey::kDownArrow);
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return std::string(MenuKey::kReturn);
    case GDK_KEY_BackSpace: return std::string(MenuKey::kBackspace);
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab: return std::string(MenuKey::kTab);
    default: break;
  }
  // Lower case, as the mask already tells of Shift. A key with no character, such as F5, gives 0
  // and is refused by the next test.
  gunichar c = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
  if (c < 0x20 || c == 0x7F) return std::nullopt;
  std::string out;
  utf8::append(out, c);
  return out;
}

}  // namespace

GtkMenuBar::GtkMenuBar(GtkApplication* application) : application_(application) {
  windowAdded_ = g_signal_connect(application_, "window-added", G_CALLBACK(&GtkMenuBar::onWindowAdded), this);
}

GtkMenuBar::~GtkMenuBar() {
  if (windowAdded_) g_signal_handler_disconnect(application_, windowAdded_);
  // Windows can outlive this object, and their key controllers hold a bare pointer to it.
  for (GList* w = gtk_application_get_windows(application_); w; w = w->next) {
    auto controllers = GRef<GListModel>::adopt(gtk_widget_observe_controllers(GTK_WIDGET(w->data)));
    for (guint i = 0; i < g_list_model_get_n_items(controllers.get()); ++i) {
      auto controller = GRef<GObject>::adopt(G_OBJECT(g_list_model_get_item(controllers.get(), i)));
      g_signal_handlers_disconnect_by_data(controller.get(), this);
    }
  }
  for (auto& [menu, drawn] : drawn_) dropActions(drawn);
}

std::optional<std::string> GtkMenuBar::acceleratorText(std::string_view key, std::uint32_t mask) {
  auto keyval = keyvalOf(key);
  if (!keyval) return std::nullopt;
  const char* name = gdk_keyval_name(*keyval);
  if (!name) return std::nullopt;
  std::string text;
  // The Control key plays Command, so the model's Control moves to Super; keyEquivalent() must map
  // back the same way. "s" with Command and Shift gives "<Control><Shift>s".
  if (mask & MenuModifier::kControl) text += "<Super>";
  if (mask & MenuModifier::kCommand) text += "<Control>";
  if (mask & MenuModifier::kOption) text += "<Alt>";
  if (mask & MenuModifier::kShift) text += "<Shift>";
  text += name;
  guint parsedKey = 0;
  GdkModifierType parsedMods{};
  if (!gtk_accelerator_parse(text.c_str(), &parsedKey, &parsedMods)) return std::nullopt;
  return text;
}

std::optional<std::string> GtkMenuBar::labelAccelerator(std::string_view label) {
  return acceleratorText(Accelerator::keyOf(label), Accelerator::modifiersOf(label));
}

// Ctrl+Shift+S comes back as "s" with Command and Shift. The modifiers are tested before the
// layout is asked, so plain typing ends early.
std::optional<std::pair<std::string, std::uint32_t>> GtkMenuBar::keyEquivalent(GdkDisplay* display, guint keycode,
                                                                              GdkModifierType state, guint group) {
  std::uint32_t mask = 0;
  if (state & GDK_CONTROL_MASK) mask |= MenuModifier::kCommand;
  if (state & GDK_ALT_MASK) mask |= MenuModifier::kOption;
  if (state & GDK_SHIFT_MASK) mask |= MenuModifier::kShift;
  if (state & GDK_SUPER_MASK) mask |= MenuModifier::kControl;
  // Every key equivalent holds Command or Control; other keys are typing.
  if (!(mask & (MenuModifier::kCommand | MenuModifier::kControl))) return std::nullopt;
  auto base = unshifted(display, keycode, group);
  if (!base) return std::nullopt;
  auto character = characterOf(*base);
  if (!character) return std::nullopt;
  return std::make_pair(std::move(*character), mask);
}

bool GtkMenuBar::handleKey(GdkDisplay* display, guint keycode, GdkModifierType state, guint group) {
  if (!mainMenu_) return false;
  // The action may replace the menus; keep them while it runs.
  auto menu = mainMenu_;
  auto base = unshifted(display, keycode, group);
  // The desktop's own accelerators are looked up first, from the unshifted key and the raw
  // modifier state. Once one matches, the menu's answer for it is final and the steps below are
  // not tried.
  if (auto desktop = base ? DesktopAccelerators::modelKey(*base, state) : std::nullopt) {
    return menu->performKeyEquivalent(desktop->first, desktop->second);
  }
  auto key = keyEquivalent(display, keycode, state, group);
  if (!key) return false;
  // A key the desktop keeps for itself (Super+Tab) stays the desktop's.
  if (DesktopAccelerators::shown(key->first, key->second)) return false;
  if (menu->performKeyEquivalent(key->first, key->second)) return true;
  // Shortcuts are Latin letters: under another layout try the first one.
  if (group != 0) {
    auto latin = keyEquivalent(display, keycode, state, 0);
    // With a Russian second layout, Ctrl and the C key first give the Cyrillic letter on it, then
    // "c" from layout 0. The same character is not tried twice.
    if (latin && latin->first != key->first) return menu->performKeyEquivalent(latin->first, latin->second);
  }
  return false;
}

// The old actions go first, while drawn_ still knows their names. mainMenu_ must be set before
// draw(), because fill() tells the bar from other menus by comparing with it. Null takes the menu
// bar away.
void GtkMenuBar::install(std::shared_ptr<Menu> mainMenu) {
  for (auto& [menu, drawn] : drawn_) dropActions(drawn);
  drawn_.clear();
  mainMenu_ = std::move(mainMenu);
  if (!mainMenu_) {
    gtk_application_set_menubar(application_, nullptr);
    return;
  }
  Drawn& root = draw(mainMenu_);
  gtk_application_set_menubar(application_, G_MENU_MODEL(root.model.get()));
  for (GList* w = gtk_application_get_windows(application_); w; w = w->next) attach(GTK_WINDOW(w->data));
  syncStates();
}

void GtkMenuBar::refresh() {
  if (!mainMenu_) return;
  for (auto it = drawn_.begin(); it != drawn_.end();) {
    // The walk below cannot reach a menu that no longer exists, so its actions are taken off the
    // application here.
    if (it->second.menu.expired()) {
      dropActions(it->second);
      it = drawn_.erase(it);
    } else {
      ++it;
    }
  }
  // Redraw every menu whose items changed, from the top down.
  std::vector<std::shared_ptr<Menu>> pending{mainMenu_};
  while (!pending.empty()) {
    auto menu = pending.back();
    pending.pop_back();
    // draw() refills only a stale menu, but the walk goes on below an unchanged one, since a
    // submenu can change without its parent.
    draw(menu);
    for (const auto& item : menu->items()) {
      if (item->submenu) pending.push_back(item->submenu);
    }
  }
  syncStates();
}

GtkMenuBar::Drawn& GtkMenuBar::draw(const std::shared_ptr<Menu>& menu) {
  auto [it, added] = drawn_.try_emplace(menu.get());
  Drawn& drawn = it->second;
  // drawn_ is keyed by address, so an expired entry means a new Menu now sits where a dead one
  // was. It gets a fresh GMenu, and the cleared revision makes stale() true; fill() then drops the
  // dead menu's actions.
  if (added || drawn.menu.expired()) {
    drawn.menu = menu;
    drawn.model = GRef<GMenu>::adopt(g_menu_new());
    drawn.revision.reset();
  }
  if (stale(drawn, *menu)) fill(drawn, *menu);
  return drawn;
}

bool GtkMenuBar::stale(const Drawn& drawn, const Menu& menu) {
  if (drawn.revision != menu.revision()) return true;
  // The parent drew these as plain disabled items. When one gains items the parent's own revision
  // may stay the same, yet its entry must become a real submenu.
  for (const auto& weak : drawn.emptySubmenus) {
    auto submenu = weak.lock();
    if (submenu && submenu->numberOfItems() > 0) return true;
  }
  return false;
}

void GtkMenuBar::dropActions(Drawn& drawn) {
  for (const auto& name : drawn.actions) {
    g_action_map_remove_action(G_ACTION_MAP(application_), name.c_str());
    items_.erase(name);
  }
  drawn.actions.clear();
}

void GtkMenuBar::fill(Drawn& drawn, Menu& menu) {
  dropActions(drawn);
  g_menu_remove_all(drawn.model.get());
  drawn.revision = menu.revision();
  drawn.emptySubmenus.clear();
  const bool bar = &menu == mainMenu_.get();
  // Items between separators form one section; the menu bar itself has none.
  auto section = GRef<GMenu>::adopt(g_menu_new());
  auto flush = [&] {
    // Leading, trailing and doubled separators leave an empty section, which is not added.
    if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) == 0) return;
    g_menu_append_section(drawn.model.get(), nullptr, G_MENU_MODEL(section.get()));
    section = GRef<GMenu>::adopt(g_menu_new());
  };
  GMenu* target = bar ? drawn.model.get() : section.get();
  for (const auto& item : menu.items()) {
    // Read again for each item, as flush() may have put a new GMenu in section.
    target = bar ? drawn.model.get() : section.get();
    if (item->isSeparator) {
      if (!bar) flush();
      continue;
    }
    if (item->submenu) {
      // draw() may refill the submenu; `drawn` stays valid (map nodes are stable).
      Drawn& sub = draw(item->submenu);
      // Linking the submenu's GMenu is enough: later refills of it show up without touching this
      // menu. The bar links empty menus too, so their titles stay in place.
      if (item->submenu->numberOfItems() > 0 || bar) {
        g_menu_append_submenu(target, escapeUnderscores(item->title).c_str(), G_MENU_MODEL(sub.model.get()));
        continue;
      }
      // An empty submenu (Services, which this desktop never fills; Revert
      // To before it has versions) would open an empty popover: it is drawn
      // as a disabled item until it has items.
      std::string name = actionName(*item);
      // It gets no "activate" handler and no entry in items_, so syncStates() does not enable it.
      auto action = GRef<GSimpleAction>::adopt(g_simple_action_new(name.c_str(), nullptr));
      g_simple_action_set_enabled(action.get(), FALSE);
      g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action.get()));
      drawn.actions.push_back(name);
      drawn.emptySubmenus.push_back(item->submenu);
      auto entry = GRef<GMenuItem>::adopt(g_menu_item_new(escapeUnderscores(item->title).c_str(), ("app." + name).c_str()));
      g_menu_append_item(target, entry.get());
      continue;
    }
    std::string name = actionName(*item);
    auto action = GRef<GSimpleAction>::adopt(
        item->checkable ? g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(item->state != 0))
                        : g_simple_action_new(name.c_str(), nullptr));
    g_simple_action_set_enabled(action.get(), item->enabled);
    // With a handler connected, GIO does not toggle a stateful action by itself, so the check mark
    // follows item->state through syncStates().
    g_signal_connect(action.get(), "activate", G_CALLBACK(&GtkMenuBar::onActivate), this);
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action.get()));
    drawn.actions.push_back(name);
    items_[name] = item;

    std::string label = item->title;
    std::optional<std::string> accel;
    if (!item->keyEquivalent.empty()) {
      // Asked first, as in handleKey(), so that the label does not show a key which that method
      // turns down.
      accel = DesktopAccelerators::shown(item->keyEquivalent, item->modifierMask);
      if (!accel) accel = acceleratorText(item->keyEquivalent, item->modifierMask);
    } else if (item->attributedTitle && item->attributedTitle->string.starts_with(item->title + "\t")) {
      // A shortcut that is only shown: GTK draws accelerators right-aligned
      // and dimmed, as the label asks; one GTK cannot name stays in the text.
      std::string shortcut = item->attributedTitle->string.substr(item->title.size() + 1);
      accel = labelAccelerator(shortcut);
      // For the title "Copy" the shortcut begins at index 5, after the tab.
      if (!accel) label += "   " + shortcut;
    }
    auto entry = GRef<GMenuItem>::adopt(g_menu_item_new(escapeUnderscores(label).c_str(), ("app." + name).c_str()));
    if (accel) g_menu_item_set_attribute(entry.get(), "accel", "s", accel->c_str());
    g_menu_append_item(target, entry.get());
  }
  if (!bar) flush();
}

// Brings enabled and checked states up to date without rebuilding a menu. An item that is gone is
// skipped, and values are written only when they differ, which spares needless change signals.
void GtkMenuBar::syncStates() {
  for (const auto& [name, weak] : items_) {
    auto item = weak.lock();
    GAction* action = g_action_map_lookup_action(G_ACTION_MAP(application_), name.c_str());
    if (!item || !G_IS_SIMPLE_ACTION(action)) continue;
    if (g_action_get_enabled(action) != item->enabled) g_simple_action_set_enabled(G_SIMPLE_ACTION(action), item->enabled);
    if (item->checkable) {
      auto state = GRef<GVariant>::adopt(g_action_get_state(action));
      bool on = item->state != 0;
      if (!state || g_variant_get_boolean(state.get()) != on) {
        g_simple_action_set_state(G_SIMPLE_ACTION(action), g_variant_new_boolean(on));
      }
    }
  }
}

void GtkMenuBar::attach(GtkWindow* window) {
  if (!GTK_IS_APPLICATION_WINDOW(window)) return;
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);
  // Once per window: a window added again keeps its controller.
  if (g_object_get_data(G_OBJECT(window), "zorla-menu-keys")) return;
  GtkEventController* keys = gtk_event_controller_key_new();
  // Before the focused web view: shortcuts belong to the menus.
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed", G_CALLBACK(&GtkMenuBar::onKeyPressed), this);
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
  // The window owns the controller; this pointer only marks the window as done, so install() may
  // call attach() for it again.
  g_object_set_data(G_OBJECT(window), "zorla-menu-keys", keys);
}

void GtkMenuBar::onWindowAdded(GtkApplication*, GtkWindow* window, gpointer data) noexcept {
  static_cast<GtkMenuBar*>(data)->attach(window);
}

// Works from the hardware keycode and layout, not the keyval GTK passes, which already has Shift
// applied. TRUE stops the key before the web view sees it; FALSE lets it through.
gboolean GtkMenuBar::onKeyPressed(GtkEventControllerKey* controller, guint, guint keycode, GdkModifierType state,
                                  gpointer data) noexcept {
  auto* self = static_cast<GtkMenuBar*>(data);
  auto* base = GTK_EVENT_CONTROLLER(controller);
  GdkEvent* event = gtk_event_controller_get_current_event(base);
  guint group = event ? gdk_key_event_get_layout(event) : 0;
  GdkDisplay* display = gtk_widget_get_display(gtk_event_controller_get_widget(base));
  return self->handleKey(display, keycode, state, group) ? TRUE : FALSE;
}

void GtkMenuBar::onActivate(GSimpleAction* action, GVariant*, gpointer data) noexcept {
  auto* self = static_cast<GtkMenuBar*>(data);
  auto found = self->items_.find(g_action_get_name(G_ACTION(action)));
  if (found == self->items_.end()) return;
  // The strong reference keeps the item alive should choosing it rebuild the menus and empty
  // items_.
  auto item = found->second.lock();
  auto menu = item ? item->menu() : nullptr;
  if (menu) menu->chooseItem(*item);
}

}  // namespace zorla
