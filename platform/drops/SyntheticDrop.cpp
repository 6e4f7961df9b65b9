/*
 * Plays a mouse drag as a chain of timers, each of which sends one XTest event and schedules the
 * next. A drop first shows a source window and polls until both ends have root coordinates, then
 * runs the same drag as a caller with two known points. The progress of a drag lives in a shared
 * Script and that of a drop in a shared Source, kept alive by the pending callbacks. The queue is
 * held by reference throughout and must outlive the whole run.
 */
#include "platform/drops/SyntheticDrop.h"

#include "main/ports/SyntheticInput.h"

#include <chrono>

#include "platform/GRef.h"

// Xlib's macros (Bool, Status, None) clash with C++ headers: it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/x11/gdkx.h>

namespace zorla::SyntheticDrop {

namespace {

using namespace std::chrono_literals;

// Long enough for the window system to deliver each step and for XDND's
// position and status messages to go back and forth.
constexpr auto kStep = 40ms;
constexpr int kSteps = 16;
constexpr auto kSettle = 400ms;
constexpr auto kBegin = 400ms;
// Time for the source window to be mapped and placed.
constexpr int kMapTries = 100;

Error notX11() { return Error::own("Synthetic drops need an X11 display.", 1); }
Error notShown() { return Error::own("The drop's source window did not appear.", 2); }

// Null off X11. The timers ask again each time instead of keeping the pointer, so a display that
// has gone ends the run with an error.
Display* xdisplay() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display) : nullptr;
}

void motion(Display* display, std::pair<int, int> at) {
  // Screen -1 means the one the pointer is on. Without the flush the request could sit in Xlib's
  // buffer past the step it belongs to.
  XTestFakeMotionEvent(display, -1, at.first, at.second, 0);
  XFlush(display);
}

struct Script {
  MainQueue& queue;
  std::pair<int, int> from;
  std::pair<int, int> to;
  Done done;
  // May be empty; a fixed pause then stands in for the check.
  std::function<bool()> begun;
  int waited = 0;
};

Error notBegun() { return Error::own("The drag did not begin.", 3); }
Error refused() { return Error::own(std::string(kDropRefused), 4); }
// How long a drag may take to begin, in steps.
constexpr int kBeginTries = 150;

// A few small moves past the drag threshold, a pause for the drag to begin
// (a web view decides in its web process), then straight on to the target.
constexpr int kNudges = 4;

// The index selects the phase: 0 to 3 nudge, 4 to 19 travel, 20 to 22 hover, and 23 releases the
// button. The button is already down when 0 runs.
void step(std::shared_ptr<Script> s, int i) {
  Display* display = xdisplay();
  if (!display) return s->done(notX11());
  if (i < kNudges) {
    // The offsets from the start are (4,2), (8,4), (12,6) and (16,8).
    motion(display, {s->from.first + 4 * (i + 1), s->from.second + 2 * (i + 1)});
    // Only the last nudge is followed by the long pause, and only without `begun`, which is polled
    // below instead.
    s->queue.after(i + 1 == kNudges && !s->begun ? kBegin : kStep, [s, i] { step(s, i + 1); });
    return;
  }
  if (i == kNudges && s->begun && !s->begun()) {
    // Still pressed, a pixel to and fro, until the drag is under way.
    if (++s->waited > kBeginTries) {
      XTestFakeButtonEvent(display, 1, False, 0);
      XFlush(display);
      return s->done(notBegun());
    }
    motion(display, {s->from.first + 4 * kNudges + (s->waited % 2), s->from.second + 2 * kNudges});
    // Repeats the same index, so the travel starts only once `begun` holds.
    s->queue.after(kStep, [s, i] { step(s, i); });
    return;
  }
  const int j = i - kNudges + 1;
  if (j <= kSteps) {
    const double t = static_cast<double>(j) / kSteps;
    // Travel starts where the nudges ended. From (0,0) to (116,108) it starts at (16,8); at j = 4,
    // t is 0.25 and the pointer is at (41,33), and at j = 16, t is exactly 1 and it is on the
    // target.
    const auto start = std::pair{s->from.first + 4 * kNudges, s->from.second + 2 * kNudges};
    motion(display, {start.first + static_cast<int>((s->to.first - start.first) * t),
                     start.second + static_cast<int>((s->to.second - start.second) * t)});
    s->queue.after(kStep, [s, i] { step(s, i + 1); });
    return;
  }
  if (j <= kSteps + 3) {
    // Hover over the target so it answers the position messages.
    motion(display, {s->to.first + (j % 2), s->to.second});
    s->queue.after(kStep * 3, [s, i] { step(s, i + 1); });
    return;
  }
  XTestFakeButtonEvent(display, 1, False, 0);
  XFlush(display);
  // Success here means that the events were sent; whether the target took the drop is for the
  // caller to find out.
  s->queue.after(kSettle, [s] { s->done({}); });
}

}  // namespace

// Goes from the widget to its window, then to the X surface, then to the root window.
std::optional<std::pair<int, int>> rootPoint(GtkWidget* widget, double x, double y) {
  Display* display = xdisplay();
  GtkNative* native = gtk_widget_get_native(widget);
  if (!display || !native) return std::nullopt;
  GdkSurface* surface = gtk_native_get_surface(native);
  if (!surface || !gtk_widget_get_mapped(widget)) return std::nullopt;
  graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y));
  graphene_point_t out;
  if (!gtk_widget_compute_point(widget, GTK_WIDGET(native), &in, &out)) return std::nullopt;
  double sx = 0, sy = 0;
  // The surface can be larger than the window's content, for example by a drawn shadow; this
  // offset accounts for it.
  gtk_native_get_surface_transform(native, &sx, &sy);
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(display, gdk_x11_surface_get_xid(surface), DefaultRootWindow(display),
                        static_cast<int>(out.x + sx), static_cast<int>(out.y + sy), &rx, &ry, &child);
  return std::pair{rx, ry};
}

void drag(MainQueue& queue, std::pair<int, int> from, std::pair<int, int> to, Done done, std::function<bool()> begun) {
  Display* display = xdisplay();
  if (!display) return done(notX11());
  motion(display, from);
  auto script = std::make_shared<Script>(Script{queue, from, to, std::move(done), std::move(begun)});
  // The press waits one step so that the pointer's arrival is handled first, and the first nudge
  // waits one more.
  queue.after(kStep, [script] {
    Display* d = xdisplay();
    if (!d) return script->done(notX11());
    XTestFakeButtonEvent(d, 1, True, 0);
    XFlush(d);
    script->queue.after(kStep, [script] { step(script, 0); });
  });
}

namespace {

// The signal handlers get a bare pointer to this, so a callback must hold the shared pointer as
// long as the window exists.
struct Source {
  GRef<GtkWindow> window;
  GRef<GdkContentProvider> content;
  // The target turned the drop down (or nothing took it).
  bool cancelled = false;
};

gboolean cancelled(GtkDragSource*, GdkDrag*, GdkDragCancelReason, gpointer data) noexcept {
  static_cast<Source*>(data)->cancelled = true;
  return FALSE;
}

GdkContentProvider* prepare(GtkDragSource*, double, double, gpointer data) noexcept {
  auto* source = static_cast<Source*>(data);
  // GTK takes ownership of the returned provider, so it gets a new reference.
  return GDK_CONTENT_PROVIDER(g_object_ref(source->content.get()));
}

void whenShown(MainQueue& queue, std::shared_ptr<Source> source, GtkWidget* target, double x, double y, Done done,
               int tries) {
  GtkWidget* area = gtk_window_get_child(source->window.get());
  auto from = rootPoint(area, gtk_widget_get_width(area) / 2.0, gtk_widget_get_height(area) / 2.0);
  auto to = rootPoint(target, x, y);
  // A width of zero means the label has no size yet, and its middle would not be a point to press
  // on. Retries come every 50 ms, about five seconds in all.
  if (!from || !to || gtk_widget_get_width(area) == 0) {
    if (tries >= kMapTries) {
      gtk_window_destroy(source->window.get());
      return done(notShown());
    }
    queue.after(50ms, [&queue, source, target, x, y, done, tries] {
      whenShown(queue, source, target, x, y, done, tries + 1);
    });
    return;
  }
  drag(queue, *from, *to, [source, done](Result<void> result) {
    gtk_window_destroy(source->window.get());
    // A drag that ran to its end but was cancelled by GTK is reported as refused; an error from
    // the drag itself passes through as it is.
    if (result && source->cancelled) return done(refused());
    done(std::move(result));
  });
}

}  // namespace

void drop(MainQueue& queue, GdkContentProvider* content, GtkWidget* target, double x, double y, Done done) {
  if (!xdisplay()) return done(notX11());
  auto source = std::make_shared<Source>();
  source->content = GRef<GdkContentProvider>::ref(content);
  // GTK owns a new toplevel window; our own reference keeps the pointer valid until the destroy
  // call at the end.
  source->window = GRef<GtkWindow>::ref(GTK_WINDOW(gtk_window_new()));
  gtk_window_set_title(source->window.get(), "Drop source");
  gtk_window_set_default_size(source->window.get(), 120, 120);
  GtkWidget* area = gtk_label_new("Drag me");
  gtk_window_set_child(source->window.get(), area);
  GtkDragSource* drag = gtk_drag_source_new();
  gtk_drag_source_set_actions(drag, GDK_ACTION_COPY);
  // The shared source outlives the controller: the window goes first.
  g_signal_connect(drag, "prepare", G_CALLBACK(prepare), source.get());
  g_signal_connect(drag, "drag-cancel", G_CALLBACK(cancelled), source.get());
  gtk_widget_add_controller(area, GTK_EVENT_CONTROLLER(drag));
  gtk_window_present(source->window.get());
  whenShown(queue, source, target, x, y, std::move(done), 0);
}

void dropFiles(MainQueue& queue, const std::vector<std::filesystem::path>& files, GtkWidget* target, double x,
               double y, Done done) {
  GSList* list = nullptr;
  // Walking backwards while prepending keeps the order: for a, b the list is first b, then a, b.
  for (auto it = files.rbegin(); it != files.rend(); ++it) list = g_slist_prepend(list, g_file_new_for_path(it->c_str()));
  GdkFileList* fileList = gdk_file_list_new_from_list(list);
  g_slist_free_full(list, g_object_unref);
  auto content = GRef<GdkContentProvider>::adopt(gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, fileList));
  // The file list and the provider each keep copies of what they were given, so the originals are
  // freed here; drop takes its own reference to the content.
  g_boxed_free(GDK_TYPE_FILE_LIST, fileList);
  drop(queue, content.get(), target, x, y, std::move(done));
}

}  // namespace zorla::SyntheticDrop
