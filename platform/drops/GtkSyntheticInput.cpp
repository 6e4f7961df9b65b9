/*
 * Sends mouse, wheel and key events to a web view through the X server's XTest extension, and
 * hands file drops to SyntheticDrop. The events act on the real pointer and keyboard, so the view
 * has to be on screen, and for keys its window must also be active. Each method makes its checks
 * and looks up its key codes first, then queues the events and flushes them together, so a failed
 * check sends nothing.
 */
#include "platform/drops/GtkSyntheticInput.h"

#include <gtk/gtk.h>

#include <optional>
#include <utility>
#include <string>
#include <functional>
#include <vector>

#include "main/menus/MenuModel.h"
#include "main/selftest/SyntheticKeys.h"
#include "platform/drops/SyntheticDrop.h"
#include "platform/web/GtkWebPort.h"

// Xlib's macros (Bool, Status, None) clash with C++ headers: it comes last.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/x11/gdkx.h>

namespace zorla {

namespace {

Error notX11() { return Error::own("Synthetic input needs an X11 display with the XTest extension.", 1); }
Error notShown() { return Error::own("The web view is not on screen.", 2); }
Error notActive() { return Error::own("The web view's window is not the active window.", 3); }
Error notOurs() { return Error::own("The view is not a web view of this application.", 4); }

// The X connection of the view's own display, when it is X11 with XTest.
Display* xdisplay(GtkWidget* widget) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  Display* x = gdk_x11_display_get_xdisplay(display);
  int event = 0, error = 0, major = 0, minor = 0;
  return XTestQueryExtension(x, &event, &error, &major, &minor) ? x : nullptr;
}

GtkWidget* widgetOf(WebPort& view) {
  auto* web = dynamic_cast<GtkWebPort*>(&view);
  return web ? web->widget() : nullptr;
}

struct Keys {
  std::vector<KeyCode> modifiers;
  struct Stroke {
    KeyCode code;
    // Whether key() itself has to hold Shift for this key, after looking at the keyboard's layout.
    bool shift;
  };
  std::vector<Stroke> strokes;
};

std::optional<KeyCode> keycode(Display* display, std::uint32_t keysym) {
  const KeyCode code = XKeysymToKeycode(display, keysym);
  // Xlib returns 0 for a symbol that no key produces.
  if (code == 0) return std::nullopt;
  return code;
}

Error noKey(std::uint32_t keysym) {
  const char* name = XKeysymToString(keysym);
  return Error::own(std::string("The keyboard has no key for ") + (name ? name : std::to_string(keysym)) + ".", 5);
}

// Gives all the codes or the first missing key's error, so a caller never holds only part of a
// combination.
Result<std::vector<KeyCode>> modifierCodes(Display* display, std::uint32_t mask) {
  std::vector<KeyCode> codes;
  for (std::uint32_t keysym : SyntheticKeys::modifierKeys(mask)) {
    auto code = keycode(display, keysym);
    if (!code) return noKey(keysym);
    codes.push_back(*code);
  }
  return codes;
}

void press(Display* display, const std::vector<KeyCode>& codes, bool down) {
  if (down) {
    for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
  } else {
    // Released in the reverse order of pressing, as a hand would do it.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
  }
}

// The pointer moved to (x, y) of the view with the keys of `modifiers` held,
// and `buttons` pressed there; what every pointer event shares.
Result<void> atPointer(WebPort& view, double x, double y, std::uint32_t modifiers,
                       const std::function<void(Display*)>& buttons) {
  GtkWidget* widget = widgetOf(view);
  if (!widget) return notOurs();
  Display* display = xdisplay(widget);
  if (!display) return notX11();
  auto at = SyntheticDrop::rootPoint(widget, x, y);
  if (!at) return notShown();
  auto held = modifierCodes(display, modifiers);
  if (!held) return held.error();

  press(display, *held, true);
  // The pointer moves after the modifiers go down and before any button does, so the button event
  // lands at the point with those keys held.
  XTestFakeMotionEvent(display, DefaultScreen(display), at->first, at->second, CurrentTime);
  buttons(display);
  press(display, *held, false);
  // Xlib buffers its requests; without the flush the events could wait there until some later
  // call.
  XFlush(display);
  return {};
}

}  // namespace

Result<void> GtkSyntheticInput::mouse(WebPort& view, MouseEventType type, double x, double y, std::uint32_t modifiers) {
  return atPointer(view, x, y, modifiers, [type](Display* display) {
    // Other types press nothing and just move the pointer. A leftDown leaves the button held until
    // a leftUp follows, which lets several calls make up a drag.
    if (type == MouseEventType::leftDown) XTestFakeButtonEvent(display, 1, True, CurrentTime);
    if (type == MouseEventType::leftUp) XTestFakeButtonEvent(display, 1, False, CurrentTime);
  });
}

Result<void> GtkSyntheticInput::scroll(WebPort& view, double x, double y, int value, std::uint32_t modifiers) {
  if (value != 1 && value != -1) return Error::own("A wheel turns one notch up (+1) or down (-1).", 6);
  // X reports wheel turns as clicks, button 4 for up and 5 for down; one press and release is one
  // notch.
  const unsigned button = value > 0 ? 4 : 5;
  return atPointer(view, x, y, modifiers, [button](Display* display) {
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
  });
}

Result<void> GtkSyntheticInput::key(WebPort& view, std::string_view characters, std::uint16_t keyCode,
                                    std::uint32_t modifiers) {
  GtkWidget* widget = widgetOf(view);
  if (!widget) return notOurs();
  Display* display = xdisplay(widget);
  if (!display) return notX11();
  auto strokes = SyntheticKeys::strokes(characters, keyCode);
  if (!strokes) return strokes.error();
  auto held = modifierCodes(display, modifiers);
  if (!held) return held.error();
  auto shiftKey = keycode(display, SyntheticKeys::keysym::kShiftL);
  if (!shiftKey) return noKey(SyntheticKeys::keysym::kShiftL);

  // Every key is found before any is pressed, so a text with one untypable
  // character sends nothing.
  std::vector<Keys::Stroke> keys;
  for (const auto& stroke : *strokes) {
    auto code = keycode(display, stroke.keysym);
    if (!code) return noKey(stroke.keysym);
    // The keyboard's own layout decides where it has the symbol; the US
    // guess stands only when the symbol is on neither of its first levels.
    bool shift = stroke.shift;
    // Level 0 is the key alone, level 1 the key with Shift. On a German layout '/' sits on level 1
    // of the 7 key, so Shift is used even if the stroke came without it.
    if (XkbKeycodeToKeysym(display, *code, 0, 0) == stroke.keysym) {
      shift = false;
    } else if (XkbKeycodeToKeysym(display, *code, 0, 1) == stroke.keysym) {
      shift = true;
    }
    keys.push_back({*code, shift});
  }

  GtkRoot* root = gtk_widget_get_root(widget);
  if (!root || !GTK_IS_WINDOW(root) || !gtk_widget_get_mapped(widget)) return notShown();
  // Key events go to whatever has the keyboard focus, so with another window active the text would
  // be typed there.
  if (!gtk_window_is_active(GTK_WINDOW(root))) return notActive();
  if (gtk_root_get_focus(root) != widget) gtk_widget_grab_focus(widget);

  // If the modifiers already hold Shift, it is not pressed again for single keys: letting it go
  // after the first one would leave the rest of the text without it.
  const bool shiftHeld = (modifiers & MenuModifier::kShift) != 0;
  press(display, *held, true);
  for (const auto& k : keys) {
    const bool addShift = k.shift && !shiftHeld;
    if (addShift) XTestFakeKeyEvent(display, *shiftKey, True, CurrentTime);
    XTestFakeKeyEvent(display, k.code, True, CurrentTime);
    XTestFakeKeyEvent(display, k.code, False, CurrentTime);
    if (addShift) XTestFakeKeyEvent(display, *shiftKey, False, CurrentTime);
  }
  press(display, *held, false);
  XFlush(display);
  return {};
}

void GtkSyntheticInput::dropFiles(WebPort& view, std::vector<std::filesystem::path> files, double x, double y,
                                  std::function<void(Result<void>)> done) {
  GtkWidget* widget = widgetOf(view);
  // This failure is reported before the call returns; otherwise done is passed on to
  // SyntheticDrop.
  if (!widget) return done(notOurs());
  SyntheticDrop::dropFiles(queue_, files, widget, x, y, std::move(done));
}

}  // namespace zorla
