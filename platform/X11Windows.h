#pragma once
// What GTK 4 leaves to the windowing system: where a top-level window sits on
// screen, moving it there, and the usable screen areas. On X11 only; on other
// displays the position functions report nothing and do nothing.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <vector>

#include "main/ports/WindowFrame.h"

namespace zorla::X11Windows {

// Screen position of the window's outer frame (decorations included) with the
// size of its content; nullopt before it is mapped or off X11.
std::optional<WindowFrame> frame(GtkWindow* window);
// Asks the window manager to put the outer frame's top-left corner at
// (x, y) and the content at width × height. false when not possible yet.
bool moveResize(GtkWindow* window, const WindowFrame& frame);
// The work areas (or whole areas) of the monitors.
std::vector<WindowFrame> screens(GdkDisplay* display);
// Calls `changed` on every configure event of the window's X window; returns
// the signal handler id on the display (0 off X11).
gulong watchConfigure(GtkWindow* window, std::function<void()>* changed);
void unwatch(GtkWindow* window, gulong handler);
// Calls `changed` with whether the window is the one the window manager
// names active (_NET_ACTIVE_WINDOW) each time that changes; GTK's own focus
// state misses a window that was focused, hidden and shown again. Returns
// the signal handler id on the display (0 off X11 or before it is realized).
gulong watchActive(GtkWindow* window, std::function<void(bool active)>* changed);

}  // namespace zorla::X11Windows
