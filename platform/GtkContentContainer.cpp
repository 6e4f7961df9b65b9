/*
 * Defines a small GTK widget that stacks its children vertically, and a C++ wrapper that owns it
 * and places the web view, an optional strip and popovers in it. The order of the children is the
 * order on screen, so the strip goes in before the web view. Disposing of the widget unparents
 * whatever children are left.
 */
#include "platform/GtkContentContainer.h"

#include <cmath>

struct _ZorlaContent {
  GtkWidget parent_instance;
};

G_DEFINE_FINAL_TYPE(ZorlaContent, zorla_content, GTK_TYPE_WIDGET)

namespace {

// GTK expects a widget to have let go of its children before it is finalized. Each unparent
// changes the list, so the loop asks for the first child anew.
void contentDispose(GObject* object) noexcept {
  GtkWidget* self = GTK_WIDGET(object);
  while (GtkWidget* child = gtk_widget_get_first_child(self)) gtk_widget_unparent(child);
  G_OBJECT_CLASS(zorla_content_parent_class)->dispose(object);
}

// The box layout places the strip and the web view; popovers have surfaces of
// their own and are left out of it, so they are placed again here whenever
// the content moves or resizes under them.
void contentSizeAllocate(GtkWidget* self, int width, int height, int baseline) noexcept {
  GTK_WIDGET_CLASS(zorla_content_parent_class)->size_allocate(self, width, height, baseline);
  for (GtkWidget* child = gtk_widget_get_first_child(self); child; child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_POPOVER(child) && gtk_widget_get_visible(child)) gtk_popover_present(GTK_POPOVER(child));
  }
}

}  // namespace

static void zorla_content_class_init(ZorlaContentClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = contentDispose;
  GTK_WIDGET_CLASS(klass)->size_allocate = contentSizeAllocate;
  gtk_widget_class_set_layout_manager_type(GTK_WIDGET_CLASS(klass), GTK_TYPE_BOX_LAYOUT);
}

static void zorla_content_init(ZorlaContent* self) {
  auto* layout = gtk_widget_get_layout_manager(GTK_WIDGET(self));
  // A box layout starts out horizontal, which would put the strip beside the web view.
  gtk_orientable_set_orientation(GTK_ORIENTABLE(layout), GTK_ORIENTATION_VERTICAL);
}

namespace zorla {

GtkContentContainer::GtkContentContainer(GtkWidget* web)
    : container_(GRef<ZorlaContent>::sink(ZORLA_CONTENT(g_object_new(ZORLA_TYPE_CONTENT, nullptr)))), web_(web) {
  gtk_widget_set_hexpand(web, TRUE);
  gtk_widget_set_vexpand(web, TRUE);
  gtk_widget_set_parent(web, widget());
}

void GtkContentContainer::setStrip(GtkWidget* strip) {
  // Unparenting the same strip could drop its last reference before it is put back.
  if (strip == strip_) return;
  if (strip_) gtk_widget_unparent(strip_);
  strip_ = strip;
  if (strip_) gtk_widget_insert_before(strip_, widget(), web_);
}

void GtkContentContainer::popup(GtkPopover* popover, const GdkRectangle& area) {
  GtkWidget* widget = GTK_WIDGET(popover);
  if (gtk_widget_get_parent(widget) != this->widget()) {
    if (gtk_widget_get_parent(widget)) gtk_widget_unparent(widget);
    gtk_widget_set_parent(widget, this->widget());
  }
  double x = area.x;
  double y = area.y;
  // The strip pushes the web view down: under one 40 pixels high, y 100 in the page is 140 here.
  gtk_widget_translate_coordinates(web_, this->widget(), area.x, area.y, &x, &y);
  GdkRectangle there{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), area.width, area.height};
  gtk_popover_set_pointing_to(popover, &there);
  gtk_popover_popup(popover);
}

}  // namespace zorla
