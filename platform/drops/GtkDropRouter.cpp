/*
 * Judges file drags over the container by asking the delegate about their URIs. While a drag
 * hovers, onHover answers with a copy or nothing; once the file list has loaded, onValue rejects a
 * drag the delegate does not want. A drop that remains goes to the delegate in the web view's
 * coordinates.
 */
#include "platform/drops/GtkDropRouter.h"

#include "platform/GRef.h"

namespace zorla {

GtkDropRouter::GtkDropRouter(GtkWidget* container, GtkWidget* web)
    : container_(container), web_(web), target_(gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY)) {
  // Without preloading, the value would stay null until the drop, and there would be nothing to
  // judge during the drag.
  gtk_drop_target_set_preload(target_, TRUE);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target_), GTK_PHASE_CAPTURE);
  g_signal_connect(target_, "enter", G_CALLBACK(onHover), this);
  g_signal_connect(target_, "motion", G_CALLBACK(onHover), this);
  g_signal_connect(target_, "notify::value", G_CALLBACK(onValue), this);
  g_signal_connect(target_, "drop", G_CALLBACK(onDrop), this);
  // The container owns the controller from here on.
  gtk_widget_add_controller(container_, GTK_EVENT_CONTROLLER(target_));
}

// The container must still be alive here.
GtkDropRouter::~GtkDropRouter() {
  g_signal_handlers_disconnect_by_data(target_, this);
  gtk_widget_remove_controller(container_, GTK_EVENT_CONTROLLER(target_));
}

std::vector<std::string> GtkDropRouter::uris(const GValue* value) {
  std::vector<std::string> out;
  if (!value || !G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) return out;
  auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value));
  if (!list) return out;
  GSList* files = gdk_file_list_get_files(list);
  for (GSList* f = files; f; f = f->next) {
    char* uri = g_file_get_uri(G_FILE(f->data));
    if (uri) out.emplace_back(uri);
    g_free(uri);
  }
  // Only the links are ours; the files belong to the GdkFileList.
  g_slist_free(files);
  return out;
}

// Without a delegate, every loaded list is refused.
bool GtkDropRouter::takes(const GValue* value) const { return delegate_ && delegate_->takesDrop(uris(value)); }

// Nothing until the list has loaded, so that the web view's target answers
// meanwhile; a copy once the list is one this window takes.
GdkDragAction GtkDropRouter::onHover(GtkDropTarget* target, double, double, gpointer data) noexcept {
  auto* self = static_cast<GtkDropRouter*>(data);
  const GValue* value = gtk_drop_target_get_value(target);
  return value && self->takes(value) ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0);
}

void GtkDropRouter::onValue(GObject* object, GParamSpec*, gpointer data) noexcept {
  auto* self = static_cast<GtkDropRouter*>(data);
  auto* target = GTK_DROP_TARGET(object);
  // The value is null again when a drag leaves, which must not count as a refusal.
  const GValue* value = gtk_drop_target_get_value(target);
  // Rejected here, the drag goes on to the web view, drop included.
  if (value && !self->takes(value)) gtk_drop_target_reject(target);
}

gboolean GtkDropRouter::onDrop(GtkDropTarget*, const GValue* value, double x, double y, gpointer data) noexcept {
  auto* self = static_cast<GtkDropRouter*>(data);
  if (!self->delegate_) return FALSE;
  double wx = x, wy = y;
  // With the web view 40 pixels below the container's top, a drop at (100, 140) is reported as
  // (100, 100).
  gtk_widget_translate_coordinates(self->container_, self->web_, x, y, &wx, &wy);
  return self->delegate_->performDrop(uris(value), wx, wy) ? TRUE : FALSE;
}

}  // namespace zorla
