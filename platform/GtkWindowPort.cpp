/*
 * Puts one document window on screen and tells its delegate about showing, closing, key state and
 * frame changes. GTK signals and X11 watches feed two funnels: reportKey drops repeated key
 * states, and frameMayHaveChanged restarts a timer that ends in reportFrame. Until placed_ is set,
 * the requested frame in pending_ stands in for the real one. doClose sets closed_ once, which
 * silences later reports. The callbacks carry a bare this, so the destructor has to undo the
 * signals, the watches and the timer.
 */
#include "platform/GtkWindowPort.h"

#include <cmath>
#include <memory>
#include <utility>

#include "platform/X11Windows.h"
#include "platform/drops/PageDrags.h"

namespace zorla {

// window_ takes a reference besides GTK's own, so the pointer stays valid after
// gtk_window_destroy. The frame asked for starts at 0,0 with the size from the spec.
GtkWindowPort::GtkWindowPort(MainQueue& queue, GtkApplication* application, const WindowSpec& spec,
                             GtkWidget* web)
    : queue_(queue),
      window_(GRef<GtkWindow>::ref(GTK_WINDOW(gtk_application_window_new(application)))),
      content_(web),
      drops_(content_.widget(), web),
      title_(spec.title),
      pending_{0, 0, double(spec.width), double(spec.height)} {
  gtk_window_set_default_size(window_.get(), spec.width, spec.height);
  gtk_widget_set_size_request(GTK_WIDGET(window_.get()), spec.minWidth, spec.minHeight);
  gtk_window_set_child(window_.get(), content_.widget());
  updateTitle();
  // onMap gives the X11 watches the addresses of this member and the next, so both must stay in
  // place until the destructor has called unwatch.
  configured_ = [this] { frameMayHaveChanged(); };
  // A hidden window counts as not key, even when the window manager still reports it as active.
  activeChanged_ = [this](bool active) { reportKey(active && isVisible()); };
  g_signal_connect(window_.get(), "close-request", G_CALLBACK(&GtkWindowPort::onCloseRequest), this);
  g_signal_connect(window_.get(), "notify::is-active", G_CALLBACK(&GtkWindowPort::onActive), this);
  g_signal_connect(window_.get(), "map", G_CALLBACK(&GtkWindowPort::onMap), this);
  g_signal_connect(window_.get(), "notify::default-width", G_CALLBACK(&GtkWindowPort::onSize), this);
  g_signal_connect(window_.get(), "notify::default-height", G_CALLBACK(&GtkWindowPort::onSize), this);
}

GtkWindowPort::~GtkWindowPort() {
  PageDrags::attach(window_.get(), nullptr);
  if (settle_) queue_.cancel(*settle_);
  X11Windows::unwatch(window_.get(), xevents_);
  X11Windows::unwatch(window_.get(), activeEvents_);
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  // After doClose the window is either destroyed already or about to be: the delegate may delete
  // this port from windowWillClose, and doClose then destroys the window through its own
  // reference.
  if (!closed_) gtk_window_destroy(window_.get());
}

void GtkWindowPort::setDragDropDelegate(DragDropDelegate* delegate) {
  drops_.setDelegate(delegate);
  PageDrags::attach(window_.get(), delegate);
}

std::string GtkWindowPort::displayedTitle() const {
  const char* t = gtk_window_get_title(window_.get());
  return t ? t : "";
}

void GtkWindowPort::setTitle(const std::string& title) {
  title_ = title;
  updateTitle();
}

void GtkWindowPort::setEdited(bool edited) {
  edited_ = edited;
  updateTitle();
}

// title_ never carries the suffix, so title() gives back what was set: an edited "Plan" is shown
// as "Plan — Edited" but still reads as "Plan".
void GtkWindowPort::updateTitle() {
  std::string shown = edited_ ? title_ + std::string(kEditedSuffix) : title_;
  gtk_window_set_title(window_.get(), shown.c_str());
}

WindowFrame GtkWindowPort::frame() const {
  // Until the window manager has placed the window and GTK has sized it, what
  // X and GTK report is a transient position and the minimum size, not a
  // frame: it is the one we asked for.
  if (placed_) {
    if (auto f = X11Windows::frame(window_.get())) return *f;
  }
  return pending_;
}

void GtkWindowPort::setFrame(const WindowFrame& frame) {
  // Kept even when the move below succeeds, because frame() answers with it until the window is
  // placed and onMap applies it again.
  pending_ = frame;
  if (!X11Windows::moveResize(window_.get(), frame)) {
    // The X11 move did not happen, so GTK gets the size alone, rounded to whole pixels (799.6
    // becomes 800); the position waits in pending_ for onMap.
    gtk_window_set_default_size(window_.get(), static_cast<int>(std::lround(frame.width)),
                                static_cast<int>(std::lround(frame.height)));
  }
}

std::vector<WindowFrame> GtkWindowPort::screens() const {
  return X11Windows::screens(gtk_widget_get_display(GTK_WIDGET(window_.get())));
}

void GtkWindowPort::show() {
  // Read before the window is made visible, so that showing a window already on screen sends no
  // second windowDidShow.
  const bool hidden = !gtk_widget_get_visible(GTK_WIDGET(window_.get()));
  gtk_widget_set_visible(GTK_WIDGET(window_.get()), TRUE);
  if (hidden) shown();
}

void GtkWindowPort::focusContent() {
  GtkWidget* web = content_.web();
  if (web && !gtk_widget_has_focus(web)) gtk_widget_grab_focus(web);
}

void GtkWindowPort::present() {
  const bool hidden = !gtk_widget_get_visible(GTK_WIDGET(window_.get()));
  // Bringing a window to the front includes bringing it back from the dock.
  if (isMinimized()) gtk_window_unminimize(window_.get());
  gtk_window_present(window_.get());
  if (hidden) shown();
}

void GtkWindowPort::shown() {
  if (delegate_ && !closed_) delegate_->windowDidShow();
}

// Closes without asking windowShouldClose; that question belongs to close requests coming through
// GTK.
void GtkWindowPort::close() { doClose(); }

void GtkWindowPort::hide() {
  if (closed_) return;
  gtk_widget_set_visible(GTK_WIDGET(window_.get()), FALSE);
  // A hidden window cannot be key, whatever focus report is still to come.
  reportKey(false);
}

// What one tab button needs to know when clicked. Each button owns its own box, which is freed
// together with the signal connection.
struct GtkWindowPort::TabClick {
  GtkWindowPort* self;
  std::size_t index;
  bool close;
};

// Builds the whole row anew on each call. The indexes stored in the buttons therefore match the
// strip they were drawn from; without a strip the container gets no row at all.
void GtkWindowPort::setTabStrip(std::optional<TabStrip> strip) {
  strip_ = std::move(strip);
  if (!strip_) return content_.setStrip(nullptr);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  gtk_widget_add_css_class(row, "toolbar");
  for (std::size_t i = 0; i < strip_->tabs.size(); ++i) {
    const auto& tab = strip_->tabs[i];
    GtkWidget* cell = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_hexpand(cell, TRUE);
    std::string title = tab.edited ? tab.title + std::string(kEditedSuffix) : tab.title;
    GtkWidget* select = gtk_button_new_with_label(title.c_str());
    gtk_widget_set_hexpand(select, TRUE);
    gtk_button_set_has_frame(GTK_BUTTON(select), i == strip_->selected);
    if (auto* label = gtk_button_get_child(GTK_BUTTON(select)); GTK_IS_LABEL(label)) {
      gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
      if (i == strip_->selected) {
        PangoAttrList* bold = pango_attr_list_new();
        pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
        gtk_label_set_attributes(GTK_LABEL(label), bold);
        // The label holds its own reference to the list, so the one made here is given back.
        pango_attr_list_unref(bold);
      }
    }
    GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic");
    gtk_button_set_has_frame(GTK_BUTTON(close), FALSE);
    gtk_widget_set_tooltip_text(close, "Close Tab");
    for (auto [button, isClose] : {std::pair{select, false}, std::pair{close, true}}) {
      // The box goes with the button's handler.
      g_signal_connect_data(button, "clicked", G_CALLBACK(&GtkWindowPort::onTabClicked),
                            std::make_unique<TabClick>(TabClick{this, i, isClose}).release(),
                            [](gpointer data, GClosure*) { std::unique_ptr<TabClick>{static_cast<TabClick*>(data)}; },
                            GConnectFlags(0));
    }
    gtk_box_append(GTK_BOX(cell), select);
    gtk_box_append(GTK_BOX(cell), close);
    gtk_box_append(GTK_BOX(row), cell);
  }
  content_.setStrip(row);
}

void GtkWindowPort::onTabClicked(GtkButton*, gpointer data) noexcept {
  auto* click = static_cast<TabClick*>(data);
  click->self->tabClicked(click->index, click->close);
}

void GtkWindowPort::tabClicked(std::size_t index, bool close) {
  if (!strip_ || closed_) return;
  // The answer may draw a new strip, which replaces this one's callbacks.
  auto act = close ? strip_->close : strip_->select;
  if (act) act(index);
}

bool GtkWindowPort::isVisible() const { return !closed_ && gtk_widget_get_visible(GTK_WIDGET(window_.get())); }

// Before the window is realized it has no surface, and then it counts as not minimized.
bool GtkWindowPort::isMinimized() const {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_.get()));
  if (!surface || !GDK_IS_TOPLEVEL(surface)) return false;
  return (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
}

gboolean GtkWindowPort::onCloseRequest(GtkWindow*, gpointer data) noexcept {
  auto* self = static_cast<GtkWindowPort*>(data);
  // Without a delegate nobody can object, so the window closes.
  if (!self->delegate_ || self->delegate_->windowShouldClose()) self->doClose();
  // Closing is ours to do (doClose), never GTK's default.
  return TRUE;
}

void GtkWindowPort::doClose() {
  if (closed_) return;
  // Set before the delegate is told, so a nested close() returns at once and a destructor run from
  // windowWillClose leaves the window alone. After that call no member may be touched, only the
  // locals.
  closed_ = true;
  // The delegate may let go of this port while it handles the close; keep
  // what is needed afterwards on the stack.
  GRef<GtkWindow> window = window_;
  WindowPortDelegate* delegate = delegate_;
  if (delegate) delegate->windowWillClose();
  gtk_window_destroy(window.get());
}

void GtkWindowPort::onActive(GObject*, GParamSpec*, gpointer data) noexcept {
  auto* self = static_cast<GtkWindowPort*>(data);
  self->reportKey(gtk_window_is_active(self->window_.get()));
}

void GtkWindowPort::reportKey(bool key) {
  if (closed_ || key == key_) return;
  // Stored before the delegate is called, so a nested report of the same state is dropped.
  key_ = key;
  if (!delegate_) return;
  if (key) {
    delegate_->windowDidBecomeKey();
  } else {
    delegate_->windowDidResignKey();
  }
}

void GtkWindowPort::onMap(GtkWidget*, gpointer data) noexcept {
  auto* self = static_cast<GtkWindowPort*>(data);
  // The window manager has placed the window by its own rules; put it where
  // we were asked to.
  X11Windows::moveResize(self->window_.get(), self->pending_);
  // Mapping happens again whenever a hidden window comes back; a nonzero id means the watch is
  // already in place.
  if (!self->xevents_) self->xevents_ = X11Windows::watchConfigure(self->window_.get(), &self->configured_);
  if (!self->activeEvents_) self->activeEvents_ = X11Windows::watchActive(self->window_.get(), &self->activeChanged_);
}

void GtkWindowPort::onSize(GObject*, GParamSpec*, gpointer data) noexcept {
  static_cast<GtkWindowPort*>(data)->frameMayHaveChanged();
}

void GtkWindowPort::frameMayHaveChanged() {
  // Drags and live resizes send a stream of changes; report once it settles.
  if (settle_) queue_.cancel(*settle_);
  // life_ ends with the port, so a timer that still fires afterwards finds the pointer expired and
  // leaves this alone.
  std::weak_ptr<int> alive = life_;
  settle_ = queue_.after(kFrameSettle, [this, alive] {
    if (alive.expired()) return;
    // The timer has fired, so its id must not be cancelled later.
    settle_.reset();
    reportFrame();
  });
}

void GtkWindowPort::reportFrame() {
  if (closed_ || !gtk_widget_get_mapped(GTK_WIDGET(window_.get()))) return;
  // Settled after a configure from the window manager and a size from GTK:
  // from now on the window's real frame counts.
  if (!placed_ && gtk_widget_get_width(GTK_WIDGET(window_.get())) > 0) placed_ = true;
  WindowFrame now = frame();
  auto before = reported_;
  reported_ = now;
  // The first report has nothing to compare with and only sets the baseline. After that, going
  // from 100,100 at 800x600 to 120,100 at 800x600 is a move and not a resize.
  if (!before || !delegate_) return;
  bool moved = now.x != before->x || now.y != before->y;
  bool resized = now.width != before->width || now.height != before->height;
  if (moved) delegate_->windowDidMove();
  // The delegate is looked at again because windowDidMove may have cleared it.
  if (resized && delegate_) delegate_->windowDidResize();
}

}  // namespace zorla
