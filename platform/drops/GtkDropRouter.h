#pragma once
// The drop target of a document window: on the content container, in the
// capture phase, so it sees file drags before the web view. It preloads the
// dragged file list and takes the drop only when the window's delegate wants
// it (projects, local files); any other drag is rejected here and goes on to
// the web view's own target, which still sees every drag's enter and leave.
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "main/ports/DragDrop.h"

namespace zorla {

class GtkDropRouter {
 public:
  // Attaches to `container`; drop points are reported in `web`'s coordinates.
  GtkDropRouter(GtkWidget* container, GtkWidget* web);
  ~GtkDropRouter();
  GtkDropRouter(const GtkDropRouter&) = delete;
  GtkDropRouter& operator=(const GtkDropRouter&) = delete;

  void setDelegate(DragDropDelegate* delegate) { delegate_ = delegate; }

  // The URIs of a GdkFileList value, in order.
  static std::vector<std::string> uris(const GValue* value);

 private:
  static GdkDragAction onHover(GtkDropTarget* target, double x, double y, gpointer self) noexcept;
  static void onValue(GObject* target, GParamSpec*, gpointer self) noexcept;
  static gboolean onDrop(GtkDropTarget* target, const GValue* value, double x, double y, gpointer self) noexcept;
  bool takes(const GValue* value) const;

  GtkWidget* container_;
  GtkWidget* web_;
  GtkDropTarget* target_;
  DragDropDelegate* delegate_ = nullptr;
};

}  // namespace zorla
