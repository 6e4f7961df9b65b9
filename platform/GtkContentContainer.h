#pragma once
// The content of a document window, a widget of our own rather than the web
// view itself: the web view fills it below an optional strip (window tabs);
// popovers that point into the page (the share picker) are its children; drop
// targets that must see a drag before WebKit does attach to it.
#include <gtk/gtk.h>

#include "platform/GRef.h"

G_BEGIN_DECLS
#define ZORLA_TYPE_CONTENT (zorla_content_get_type())
G_DECLARE_FINAL_TYPE(ZorlaContent, zorla_content, ZORLA, CONTENT, GtkWidget)
G_END_DECLS

namespace zorla {

class GtkContentContainer {
 public:
  // Takes `web` as the container's main child.
  explicit GtkContentContainer(GtkWidget* web);
  GtkContentContainer(const GtkContentContainer&) = delete;
  GtkContentContainer& operator=(const GtkContentContainer&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(container_.get()); }
  GtkWidget* web() const { return web_; }

  // Puts `strip` above the web view, replacing any earlier one; nullptr
  // removes it.
  void setStrip(GtkWidget* strip);
  GtkWidget* strip() const { return strip_; }

  // Parents `popover` here and shows it pointing at `area`, given in the web
  // view's coordinates. Its owner unparents it (gtk_widget_unparent) when
  // done with it; what is left is unparented with the container.
  void popup(GtkPopover* popover, const GdkRectangle& area);

 private:
  GRef<ZorlaContent> container_;
  GtkWidget* web_;
  GtkWidget* strip_ = nullptr;
};

}  // namespace zorla
