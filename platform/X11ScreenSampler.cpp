/*
 * Lets the user pick a color from the screen. open copies the root window into memory, covers the
 * monitors with full-screen windows showing that copy, and has grab take the pointer and keyboard.
 * A primary click is looked up in the copy by picked; Escape, a secondary click or a lasting loss
 * of focus ends without a color. Each ending goes through finish, which answers once, through the
 * main queue. The sampler keeps itself alive by self_ until that queued step, while its timers
 * hold only a weak pointer.
 */
#include "platform/X11ScreenSampler.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Xlib's macros (Bool, Status, None) clash with C++ headers: it comes last.
#include <gdk/x11/gdkx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zorla {

namespace {

// Fifty tries with 49 pauses of 20 ms between them: grabbing is given up after about one second.
constexpr int kGrabAttempts = 50;
constexpr std::chrono::milliseconds kGrabRetry{20};
// Focus moves between our own windows (and grabs report focus changes) in
// passing; only a loss that lasts counts.
constexpr std::chrono::milliseconds kFocusSettle{150};
// Larger roots are refused rather than copied (3 bytes a pixel).
constexpr long long kMaxCapturePixels = 64LL * 1024 * 1024;

Error samplerError(std::string sentence) { return Error::own(std::move(sentence), 1); }

// Where one color component sits in a pixel value: its mask, its lowest bit and its width.
struct Channel {
  unsigned long mask = 0;
  int shift = 0;
  int bits = 0;
  std::uint8_t of(unsigned long pixel) const {
    // A component without a mask reads as 0; going on would divide by a maximum of 0.
    if (bits == 0) return 0;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long max = (1UL << bits) - 1;
    // Scales to 0..255, with half the maximum added to round to nearest: 16 in a 5-bit channel
    // gives (4080 + 15) / 31 = 132.
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
  }
};

// Finds the position and width of the mask's run of ones: 0x07E0 gives shift 5 and 6 bits. A zero
// mask returns early because the first loop would never meet a set bit.
Channel channel(unsigned long mask) {
  Channel c{mask, 0, 0};
  if (mask == 0) return c;
  while (!((mask >> c.shift) & 1UL)) ++c.shift;
  while ((mask >> (c.shift + c.bits)) & 1UL) ++c.bits;
  return c;
}

Result<X11ScreenSampler::Capture> captureRoot(GdkDisplay* display) {
  Display* xd = gdk_x11_display_get_xdisplay(display);
  ::Window root = DefaultRootWindow(xd);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(xd, root, &attributes)) return samplerError("The screen could not be read.");
  // Widened before multiplying, so that a huge root cannot overflow int and slip under the limit.
  const long long pixels = static_cast<long long>(attributes.width) * attributes.height;
  // 8192 by 8192 pixels is exactly the limit and still passes, taking 192 MiB.
  if (attributes.width <= 0 || attributes.height <= 0 || pixels > kMaxCapturePixels) {
    return samplerError("The screen is too large to sample.");
  }
  // XGetImage can raise an X error, which without the trap would end the whole program; here it
  // shows as a null image.
  gdk_x11_display_error_trap_push(display);
  XImage* image = XGetImage(xd, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  gdk_x11_display_error_trap_pop_ignored(display);
  if (!image) return samplerError("The screen could not be captured.");
  X11ScreenSampler::Capture capture;
  capture.width = attributes.width;
  capture.height = attributes.height;
  capture.rgb.resize(static_cast<std::size_t>(pixels) * 3);
  const Channel red = channel(image->red_mask), green = channel(image->green_mask), blue = channel(image->blue_mask);
  auto* out = capture.rgb.data();
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      *out++ = red.of(pixel);
      *out++ = green.of(pixel);
      *out++ = blue.of(pixel);
    }
  }
  XDestroyImage(image);
  return capture;
}

}  // namespace

std::optional<ScreenColor> X11ScreenSampler::Capture::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
  // Rows follow each other without padding, three bytes a pixel: in a capture 1920 wide, pixel
  // 10,2 starts at (2 * 1920 + 10) * 3 = 11550.
  const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  return ScreenColor{ColorSpace::sRGB, rgb[i] / 255.0, rgb[i + 1] / 255.0, rgb[i + 2] / 255.0};
}

void X11ScreenSampler::start(MainQueue& queue, GdkDisplay* display, Done done) {
  std::shared_ptr<X11ScreenSampler> sampler(new X11ScreenSampler(queue, display, std::move(done)));
  // From here the sampler owns itself; finish moves this reference out again, also when open
  // fails.
  sampler->self_ = sampler;
  sampler->open();
}

X11ScreenSampler::X11ScreenSampler(MainQueue& queue, GdkDisplay* display, Done done)
    : queue_(queue), display_(display), done_(std::move(done)) {}

X11ScreenSampler::~X11ScreenSampler() {
  *alive_ = false;
  for (auto& overlay : overlays_) {
    // The focus handler goes first, so that destroying the window cannot call back into a sampler
    // being torn down.
    g_signal_handlers_disconnect_by_data(overlay->window.get(), this);
    gtk_window_destroy(overlay->window.get());
  }
}

void X11ScreenSampler::open() {
  // Captured before any overlay exists, so the overlays do not show up in the picture.
  auto captured = captureRoot(display_);
  if (!captured) return finish(captured.error());
  capture_ = std::move(captured.value());

  std::vector<std::pair<GdkMonitor*, GdkRectangle>> areas;
  GListModel* monitors = gdk_display_get_monitors(display_);
  for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
    auto monitor = GRef<GdkMonitor>::adopt(static_cast<GdkMonitor*>(g_list_model_get_item(monitors, i)));
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor.get(), &geometry);
    const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor.get()));
    // GDK gives the geometry in application pixels, while the capture counts device pixels:
    // 1920x1080 at scale 2 covers 3840x2160.
    GdkRectangle area{geometry.x * scale, geometry.y * scale, geometry.width * scale, geometry.height * scale};
    GdkRectangle whole{0, 0, capture_.width, capture_.height};
    GdkRectangle shown{};
    // Clipped to the capture, so the row copies below stay inside it; a monitor wholly outside
    // gets no overlay.
    if (gdk_rectangle_intersect(&area, &whole, &shown)) areas.emplace_back(monitor.get(), shown);
  }
  // grab uses the first overlay, so there must be at least one: without a usable monitor a single
  // window shows the whole capture.
  if (areas.empty()) areas.emplace_back(nullptr, GdkRectangle{0, 0, capture_.width, capture_.height});

  for (const auto& [monitor, area] : areas) {
    auto overlay = std::make_unique<Overlay>();
    overlay->owner = this;
    overlay->area = area;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height) * 3);
    for (int row = 0; row < area.height; ++row) {
      const auto* from = capture_.rgb.data() +
                         (static_cast<std::size_t>(area.y + row) * static_cast<std::size_t>(capture_.width) +
                          static_cast<std::size_t>(area.x)) * 3;
      std::copy_n(from, static_cast<std::size_t>(area.width) * 3,
                  pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(area.width) * 3);
    }
    // The bytes are a copy, and the texture holds its own reference to them, so both pixels and
    // bytes may go at the end of this round.
    std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(g_bytes_new(pixels.data(), pixels.size()), &g_bytes_unref);
    auto texture = GRef<GdkTexture>::adopt(gdk_memory_texture_new(area.width, area.height, GDK_MEMORY_R8G8B8,
                                                                  bytes.get(), static_cast<gsize>(area.width) * 3));
    GtkWidget* picture = gtk_picture_new_for_paintable(GDK_PAINTABLE(texture.get()));
    // Stretched to the whole window without keeping proportions, which is what the conversion in
    // picked relies on.
    gtk_picture_set_content_fit(GTK_PICTURE(picture), GTK_CONTENT_FIT_FILL);
    // At scale 2 the texture has twice the window's size in each direction, so the picture must be
    // allowed to be smaller than its image.
    gtk_picture_set_can_shrink(GTK_PICTURE(picture), TRUE);

    overlay->window = GRef<GtkWindow>::ref(GTK_WINDOW(gtk_window_new()));
    GtkWindow* window = overlay->window.get();
    gtk_window_set_title(window, "Sample Screen Color");
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_child(window, picture);
    gtk_widget_set_cursor_from_name(GTK_WIDGET(window), "crosshair");

    GtkGesture* click = gtk_gesture_click_new();
    // Zero listens to every button, so that onPressed also sees the secondary one.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);
    // The handler keeps the overlay's address, which stays the same when the unique_ptr moves into
    // overlays_.
    g_signal_connect(click, "pressed", G_CALLBACK(&X11ScreenSampler::onPressed), overlay.get());
    gtk_widget_add_controller(GTK_WIDGET(window), GTK_EVENT_CONTROLLER(click));
    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed", G_CALLBACK(&X11ScreenSampler::onKey), this);
    gtk_widget_add_controller(GTK_WIDGET(window), keys);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(&X11ScreenSampler::onActive), this);

    if (monitor) {
      GdkRectangle geometry{};
      gdk_monitor_get_geometry(monitor, &geometry);
      gtk_window_set_default_size(window, geometry.width, geometry.height);
      gtk_window_fullscreen_on_monitor(window, monitor);
    } else {
      gtk_window_set_default_size(window, area.width, area.height);
      gtk_window_fullscreen(window);
    }
    overlays_.push_back(std::move(overlay));
  }
  for (auto& overlay : overlays_) gtk_window_present(overlay->window.get());
  grab(0);
}

// Needs the pointer and the keyboard together. A window that is not mapped yet counts as a failed
// try like a refused grab, which is usual on the first call, right after the windows are
// presented.
void X11ScreenSampler::grab(int attempt) {
  if (finished_) return;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(overlays_.front()->window.get()));
  Display* xd = gdk_x11_display_get_xdisplay(display_);
  const bool mapped = surface && gtk_widget_get_mapped(GTK_WIDGET(overlays_.front()->window.get()));
  if (mapped) {
    const ::Window xid = gdk_x11_surface_get_xid(surface);
    // Our own windows get their events as usual; everything else is ours too.
    const int pointer = XGrabPointer(xd, xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                     GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
    const int keyboard = XGrabKeyboard(xd, xid, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (pointer == GrabSuccess && keyboard == GrabSuccess) {
      grabbed_ = true;
      XFlush(xd);
      return;
    }
    // Half a grab is given back before the pause, so other programs are not left without their
    // pointer or keyboard between tries.
    if (pointer == GrabSuccess) XUngrabPointer(xd, CurrentTime);
    if (keyboard == GrabSuccess) XUngrabKeyboard(xd, CurrentTime);
    XFlush(xd);
  }
  if (attempt + 1 >= kGrabAttempts) {
    return finish(samplerError("Another program holds the pointer or the keyboard."));
  }
  std::weak_ptr<bool> alive = alive_;
  queue_.after(kGrabRetry, [this, alive, attempt] {
    // The sampler may have ended during the pause; the expired pointer then stops the retries.
    if (alive.lock()) grab(attempt + 1);
  });
}

// Ends the sampling with a color, an empty result for a cancel, or an error. Later calls do
// nothing, so a click, a key and a focus timer may all arrive and the first one decides.
void X11ScreenSampler::finish(SampleResult result) {
  if (finished_) return;
  // Set before the windows are hidden, because hiding them changes the focus and leads to
  // checkFocus again.
  finished_ = true;
  if (grabbed_) {
    Display* xd = gdk_x11_display_get_xdisplay(display_);
    XUngrabPointer(xd, CurrentTime);
    XUngrabKeyboard(xd, CurrentTime);
    XFlush(xd);
    grabbed_ = false;
  }
  for (auto& overlay : overlays_) gtk_widget_set_visible(GTK_WIDGET(overlay->window.get()), FALSE);
  // The windows go on the next turn, outside the GTK handler that got here.
  queue_.post([self = std::move(self_), done = std::move(done_), result = std::move(result)]() mutable {
    auto keep = std::move(self);
    // Drops the sampler's own reference before the answer is given, so normally the overlays are
    // gone when done runs. done and the result were moved into this step and do not depend on the
    // sampler.
    keep.reset();
    done(std::move(result));
  });
}

void X11ScreenSampler::picked(Overlay& overlay, double x, double y) {
  const int width = gtk_widget_get_width(GTK_WIDGET(overlay.window.get()));
  const int height = gtk_widget_get_height(GTK_WIDGET(overlay.window.get()));
  if (width <= 0 || height <= 0) return;
  // What the pointer is over is the capture as drawn, scaled to the window.
  const GdkRectangle& area = overlay.area;
  // In a window 1920 wide showing 3840 pixels, x = 100.4 becomes 200.8 and so column 200. The
  // clamp keeps a click on the far edge, where x equals the width, in the last column.
  const int column = std::clamp(static_cast<int>(std::floor(x * area.width / width)), 0, area.width - 1);
  const int row = std::clamp(static_cast<int>(std::floor(y * area.height / height)), 0, area.height - 1);
  auto color = capture_.at(area.x + column, area.y + row);
  if (!color) return;
  finish(std::optional<ScreenColor>(*color));
}

// Runs after the settling time and asks for the state as it is then, so focus passing from one
// overlay to another does not cancel.
void X11ScreenSampler::checkFocus() {
  if (finished_) return;
  const bool active = std::any_of(overlays_.begin(), overlays_.end(),
                                  [](const auto& o) { return gtk_window_is_active(o->window.get()); });
  if (active) {
    wasActive_ = true;
  } else if (wasActive_) {
    finish(std::optional<ScreenColor>());
  }
}

void X11ScreenSampler::onPressed(GtkGestureClick* gesture, int, double x, double y, gpointer data) noexcept {
  auto* overlay = static_cast<Overlay*>(data);
  X11ScreenSampler* self = overlay->owner;
  // finish releases the sampler on a later turn, so more clicks can still arrive here after the
  // answer is settled.
  if (self->finished_) return;
  const guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
  if (button == GDK_BUTTON_PRIMARY) {
    self->picked(*overlay, x, y);
  } else if (button == GDK_BUTTON_SECONDARY) {
    self->finish(std::optional<ScreenColor>());
  }
}

gboolean X11ScreenSampler::onKey(GtkEventControllerKey*, guint keyval, guint, GdkModifierType, gpointer data) noexcept {
  auto* self = static_cast<X11ScreenSampler*>(data);
  // Other keys are passed on unhandled.
  if (keyval != GDK_KEY_Escape) return FALSE;
  self->finish(std::optional<ScreenColor>());
  return TRUE;
}

void X11ScreenSampler::onActive(GObject*, GParamSpec*, gpointer data) noexcept {
  auto* self = static_cast<X11ScreenSampler*>(data);
  // The timer can outlast the sampler, so it checks this pointer before using self.
  std::weak_ptr<bool> alive = self->alive_;
  self->queue_.after(kFocusSettle, [self, alive] {
    if (alive.lock()) self->checkFocus();
  });
}

}  // namespace zorla
