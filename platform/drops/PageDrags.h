#pragma once
// Drags that the page starts. WebKitGTK (seen with 2.50.6) begins them by
// calling gdk_drag_begin itself with a union content provider (text/html,
// text/uri-list, _NETSCAPE_URL, a GdkPixbuf for images, text, custom data);
// no API announces them and they carry no file. Every program linking this
// library exports its own gdk_drag_begin, which calls GTK's: for a drag from
// an attached document window it asks the window's delegate and, for an
// image, puts a provider of a named file (text/uri-list) before WebKit's
// content. Other drags pass untouched.
#include <gtk/gtk.h>

#include <cstddef>

#include "main/ports/DragDrop.h"

namespace zorla::PageDrags {

// Drags from `window`'s surface reach `delegate`; nullptr detaches.
void attach(GtkWindow* window, DragDropDelegate* delegate);

// How many drags have passed through our gdk_drag_begin: tests check that the
// interposed entry is the one WebKit reaches.
std::size_t interposedCalls();

}  // namespace zorla::PageDrags
