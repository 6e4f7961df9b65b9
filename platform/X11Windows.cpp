/*
 * Reads and changes window geometry through Xlib, and reports window events that come straight
 * from the X server. The work starts from the window's GDK surface, which supplies the X display
 * and window id; when there is no X11 surface the functions give up without an error. The two
 * watchers hook the display's "xevent" signal, filter the raw events and call a function that
 * stays the caller's property. That function must therefore outlive the handler, which unwatch()
 * ends with the id the watcher returned.
 */
#include "platform/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include <array>
#include <cmath>
#include <memory>

namespace zorla::X11Windows {

namespace {

struct Handle {
  Display* display = nullptr;
  ::Window window = 0;
};

// The surface is null until the window is realized, and the GDK X11 calls below accept only X11
// surfaces, so both are checked before any id is read.
std::optional<Handle> handle(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!surface || !GDK_IS_X11_SURFACE(surface) || !gtk_widget_get_mapped(GTK_WIDGET(window))) return std::nullopt;
  GdkDisplay* display = gdk_surface_get_display(surface);
  return Handle{gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface)};
}

// Left, right, top and bottom decoration sizes that the window manager
// announces (_NET_FRAME_EXTENTS); zero without a window manager.
std::array<long, 4> extents(const Handle& h) {
  std::array<long, 4> out{0, 0, 0, 0};
  // True means the atom is looked up but not created: if no client has ever used the name, the
  // result is 0 and the sizes stay zero.
  Atom property = XInternAtom(h.display, "_NET_FRAME_EXTENTS", True);
  if (property == 0) return out;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(h.display, h.window, property, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 32 && count == 4) {
    // Xlib delivers format 32 data as an array of long, 8 bytes each on 64-bit Linux, so reading
    // it as 32-bit integers would give wrong sizes.
    auto* values = reinterpret_cast<long*>(data);
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = values[i];
  }
  // Freed outside the condition, because data can also arrive with a format or count that was
  // refused.
  if (data) XFree(data);
  return out;
}

}  // namespace

std::optional<WindowFrame> frame(GtkWindow* window) {
  auto h = handle(window);
  if (!h) return std::nullopt;
  int x = 0, y = 0;
  ::Window child = 0;
  // Asks where the content's corner (0, 0) lies on the root window. The call fails when the two
  // windows are on different screens.
  if (!XTranslateCoordinates(h->display, h->window, DefaultRootWindow(h->display), 0, 0, &x, &y, &child)) {
    return std::nullopt;
  }
  auto e = extents(*h);
  int width = gtk_widget_get_width(GTK_WIDGET(window));
  int height = gtk_widget_get_height(GTK_WIDGET(window));
  // Only the left and top sizes matter for the corner: content at (105, 130) with extents 5, 5,
  // 30, 5 gives a frame at (100, 100).
  return WindowFrame{double(x - e[0]), double(y - e[2]), double(width), double(height)};
}

bool moveResize(GtkWindow* window, const WindowFrame& f) {
  auto h = handle(window);
  if (!h) return false;
  // With the default north-west gravity the window manager places the outer
  // frame's corner at the requested position, which is what frame() reports.
  XMoveResizeWindow(h->display, h->window, static_cast<int>(std::lround(f.x)), static_cast<int>(std::lround(f.y)),
                    static_cast<unsigned>(std::max(1L, std::lround(f.width))),
                    static_cast<unsigned>(std::max(1L, std::lround(f.height))));
  // Xlib buffers requests; without the flush the move could wait until something else talks to the
  // server.
  XFlush(h->display);
  return true;
}

std::vector<WindowFrame> screens(GdkDisplay* display) {
  std::vector<WindowFrame> out;
  GListModel* monitors = gdk_display_get_monitors(display);
  for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
    auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, i));
    GdkRectangle area{};
    if (GDK_IS_X11_MONITOR(monitor)) {
      gdk_x11_monitor_get_workarea(monitor, &area);
    } else {
      gdk_monitor_get_geometry(monitor, &area);
    }
    // The list model returned a new reference to the monitor, so the area is copied out before the
    // reference is dropped.
    out.push_back(WindowFrame{double(area.x), double(area.y), double(area.width), double(area.height)});
    g_object_unref(monitor);
  }
  return out;
}

namespace {
struct Watch {
  ::Window xid;
  // Borrowed, and read anew at each event, so the caller may fill or empty the function while the
  // watch runs.
  std::function<void()>* changed;
};

gboolean onXEvent(GdkX11Display*, const XEvent* event, gpointer data) noexcept {
  auto* watch = static_cast<Watch*>(data);
  if (event->type == ConfigureNotify && event->xconfigure.window == watch->xid && *watch->changed) {
    (*watch->changed)();
  }
  // FALSE lets GDK go on handling the event; TRUE would swallow it.
  return FALSE;
}

// Runs when the handler's closure goes away, after unwatch() or with the display, and frees the
// Watch that watchConfigure() released.
void dropWatch(gpointer data, GClosure*) noexcept { std::unique_ptr<Watch> watch(static_cast<Watch*>(data)); }
}  // namespace

gulong watchConfigure(GtkWindow* window, std::function<void()>* changed) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return 0;
  GdkDisplay* display = gdk_surface_get_display(surface);
  auto watch = std::make_unique<Watch>(Watch{gdk_x11_surface_get_xid(surface), changed});
  return g_signal_connect_data(display, "xevent", G_CALLBACK(&onXEvent), watch.release(), &dropWatch,
                               GConnectFlags(0));
}

namespace {
struct ActiveWatch {
  ::Window xid;
  ::Window root;
  Atom property;
  std::function<void(bool)>* changed;
};

// The event says only that the property changed, so the new value is read from the root window. If
// it can't be read, active stays 0, which is no window's id, and the callback gets false.
gboolean onRootEvent(GdkX11Display* display, const XEvent* event, gpointer closure) noexcept {
  auto* watch = static_cast<ActiveWatch*>(closure);
  if (event->type != PropertyNotify || event->xproperty.window != watch->root ||
      event->xproperty.atom != watch->property || !*watch->changed) {
    return FALSE;
  }
  Display* x = gdk_x11_display_get_xdisplay(GDK_DISPLAY(display));
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window active = 0;
  if (XGetWindowProperty(x, watch->root, watch->property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 32 && count == 1) {
    active = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  (*watch->changed)(active == watch->xid);
  return FALSE;
}

void dropActiveWatch(gpointer data, GClosure*) noexcept {
  std::unique_ptr<ActiveWatch> watch(static_cast<ActiveWatch*>(data));
}
}  // namespace

gulong watchActive(GtkWindow* window, std::function<void(bool active)>* changed) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return 0;
  GdkDisplay* display = gdk_surface_get_display(surface);
  Display* x = gdk_x11_display_get_xdisplay(display);
  ::Window root = DefaultRootWindow(x);
  // Created if missing, unlike in extents(), so the watch also works when a window manager first
  // sets the property later.
  Atom property = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
  // Added to what GDK already listens for on the root window.
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(x, root, &attributes)) return 0;
  // XSelectInput replaces this client's whole mask for the window; without the old bits GDK would
  // stop receiving its root window events.
  XSelectInput(x, root, attributes.your_event_mask | PropertyChangeMask);
  auto watch = std::make_unique<ActiveWatch>(ActiveWatch{gdk_x11_surface_get_xid(surface), root, property, changed});
  return g_signal_connect_data(display, "xevent", G_CALLBACK(&onRootEvent), watch.release(), &dropActiveWatch,
                               GConnectFlags(0));
}

void unwatch(GtkWindow* window, gulong handler) {
  if (!handler) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  // Serves both watchers, as their handlers sit on the same display object.
  g_signal_handler_disconnect(display, handler);
}

}  // namespace zorla::X11Windows
