/*
 * Draws earlier versions of a file as a list beside a scrolling PDF preview, and passes the
 * person's choices to a delegate. The delegate drives the content: it fills the list, asks for a
 * preview and enables Restore, while the signal handlers turn clicks and keys into delegate calls
 * and change nothing themselves. A small custom widget paints one PDF page at whatever width the
 * column has. Two flags steer the handlers: selecting_ mutes selection changes made by the code,
 * and closed_ marks that the window is gone. close() ends the window's life, and the destructor
 * calls it too.
 */
#include "platform/versions/GtkVersionBrowser.h"

#include <utility>

#include "platform/GtkWindowPort.h"
#include "platform/PopplerLibrary.h"

// One page of the preview: as wide as its column, as tall as the page's
// shape makes it at that width.
struct ZorlaPdfPage {
  // Must stay the first field, since GObject treats a pointer to the instance as a pointer to its
  // parent.
  GtkWidget parent;
  // An owned reference, null from init until pdfPage() sets it, and released in finalize.
  PopplerPage* page;
};
struct ZorlaPdfPageClass {
  GtkWidgetClass parent_class;
};

// Generates zorla_pdf_page_get_type() and the parent class pointer that finalize chains up
// through.
G_DEFINE_TYPE(ZorlaPdfPage, zorla_pdf_page, GTK_TYPE_WIDGET)

namespace {

constexpr int kGap = 12;
constexpr const char* kCannotOpen = "The preview cannot be opened.";

// Gives 0 by 0 when there is no page, which the callers read as nothing to scale. The library
// pointer is used without a check because a page can only come from showPreview(), which has
// already found the library.
void pageSize(ZorlaPdfPage* self, double* w, double* h) {
  *w = 0;
  *h = 0;
  if (self->page) zorla::popplerLibrary()->poppler_page_get_size(self->page, w, h);
}

}  // namespace

// Makes GTK settle the width first and then hand it to measure as forSize.
static GtkSizeRequestMode zorla_pdf_page_request_mode(GtkWidget*) { return GTK_SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

static void zorla_pdf_page_measure(GtkWidget* widget, GtkOrientation orientation, int forSize, int* minimum,
                                   int* natural, int* minimumBaseline, int* naturalBaseline) {
  double w = 0;
  double h = 0;
  pageSize(reinterpret_cast<ZorlaPdfPage*>(widget), &w, &h);
  *minimumBaseline = -1;
  *naturalBaseline = -1;
  // Asks for almost no width, so a page does not push the column wider; the expand flag set in
  // pdfPage() is what gives it the room.
  if (orientation == GTK_ORIENTATION_HORIZONTAL) {
    *minimum = 1;
    *natural = 1;
    return;
  }
  // GTK passes -1 when it has no width in mind, which counts as 1 here. A page of 595 by 842 at
  // width 400 gives 400 * 842 / 595 = 566.05, and adding 0.5 before the cast rounds it to 566.
  const double width = forSize > 0 ? forSize : 1;
  const int height = w > 0 ? static_cast<int>(width * h / w + 0.5) : 1;
  *minimum = height;
  *natural = height;
}

static void zorla_pdf_page_snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
  auto* self = reinterpret_cast<ZorlaPdfPage*>(widget);
  double w = 0;
  double h = 0;
  pageSize(self, &w, &h);
  const int width = gtk_widget_get_width(widget);
  const int height = gtk_widget_get_height(widget);
  // Keeps the division by w below from meeting zero, and skips drawing into an empty area.
  if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
  graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  cairo_t* cr = gtk_snapshot_append_cairo(snapshot, &bounds);
  // A PDF page usually paints no background of its own, so the white paper has to be laid down
  // first.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // One factor serves both axes, because measure took the height from the page's own proportions.
  // A page 595 wide in a widget 1190 wide is drawn at scale 2.
  const double scale = width / w;
  cairo_scale(cr, scale, scale);
  zorla::popplerLibrary()->poppler_page_render(self->page, cr);
  // The snapshot hands over its own reference to the Cairo context; dropping it ends the drawing.
  cairo_destroy(cr);
}

static void zorla_pdf_page_finalize(GObject* object) {
  auto* self = reinterpret_cast<ZorlaPdfPage*>(object);
  if (self->page) g_object_unref(self->page);
  // Chained up last, because the parent's finalize ends with the instance memory being freed.
  G_OBJECT_CLASS(zorla_pdf_page_parent_class)->finalize(object);
}

static void zorla_pdf_page_class_init(ZorlaPdfPageClass* klass) {
  GTK_WIDGET_CLASS(klass)->get_request_mode = zorla_pdf_page_request_mode;
  GTK_WIDGET_CLASS(klass)->measure = zorla_pdf_page_measure;
  GTK_WIDGET_CLASS(klass)->snapshot = zorla_pdf_page_snapshot;
  G_OBJECT_CLASS(klass)->finalize = zorla_pdf_page_finalize;
}

static void zorla_pdf_page_init(ZorlaPdfPage* self) { self->page = nullptr; }

namespace zorla {

namespace {

// Takes the caller's reference to `page`.
GtkWidget* pdfPage(PopplerPage* page) {
  // The new widget has a floating reference, which the box takes over when the page is appended.
  auto* widget = static_cast<GtkWidget*>(g_object_new(zorla_pdf_page_get_type(), nullptr));
  reinterpret_cast<ZorlaPdfPage*>(widget)->page = page;
  gtk_widget_set_hexpand(widget, TRUE);
  return widget;
}

// Gives the widget a name for assistive technology; the -1 ends the list of properties.
void label(GtkWidget* widget, const char* text) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, text, -1);
}

}  // namespace

// Builds the window without showing it, which is left to present(). The signals are connected
// last, so no handler runs on a half-built window.
GtkVersionBrowser::GtkVersionBrowser(VersionBrowserViewDelegate& delegate) : delegate_(delegate) {
  window_ = GTK_WINDOW(gtk_window_new());
  gtk_window_set_title(window_, "Browse Versions");
  gtk_window_set_default_size(window_, kWidth, kHeight);
  gtk_widget_set_size_request(GTK_WIDGET(window_), kMinWidth, kMinHeight);
  gtk_window_set_modal(window_, TRUE);
  gtk_window_set_destroy_with_parent(window_, TRUE);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, kGap);
  gtk_widget_set_margin_start(column, kGap);
  gtk_widget_set_margin_end(column, kGap);
  gtk_widget_set_margin_top(column, kGap);
  gtk_widget_set_margin_bottom(column, kGap);

  GtkWidget* panes = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kGap);
  gtk_widget_set_vexpand(panes, TRUE);

  GtkWidget* listScroll = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(listScroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_widget_set_size_request(listScroll, kListWidth, -1);
  gtk_widget_set_hexpand(listScroll, FALSE);
  gtk_scrolled_window_set_has_frame(GTK_SCROLLED_WINDOW(listScroll), TRUE);
  list_ = gtk_list_box_new();
  // Browse mode keeps one row selected: a click moves the selection but does not clear it.
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(list_), GTK_SELECTION_BROWSE);
  label(list_, "Earlier versions of this file");
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(listScroll), list_);
  gtk_box_append(GTK_BOX(panes), listScroll);

  GtkWidget* previewScroll = gtk_scrolled_window_new();
  // With no horizontal scrolling the pages are given the width of the view, and that is the width
  // they scale to.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(previewScroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_widget_set_hexpand(previewScroll, TRUE);
  gtk_widget_set_vexpand(previewScroll, TRUE);
  label(previewScroll, "Version preview");
  pages_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, kGap);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(previewScroll), pages_);
  gtk_box_append(GTK_BOX(panes), previewScroll);
  gtk_box_append(GTK_BOX(column), panes);

  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  detail_ = gtk_label_new("");
  gtk_label_set_ellipsize(GTK_LABEL(detail_), PANGO_ELLIPSIZE_END);
  gtk_label_set_single_line_mode(GTK_LABEL(detail_), TRUE);
  gtk_label_set_xalign(GTK_LABEL(detail_), 0);
  gtk_widget_set_hexpand(detail_, TRUE);
  // Adds 4 to the bar's spacing of 8, so the text stands kGap away from Done while the buttons
  // stay 8 apart.
  gtk_widget_set_margin_end(detail_, kGap - 8);
  gtk_box_append(GTK_BOX(bar), detail_);
  done_ = gtk_button_new_with_label("Done");
  gtk_box_append(GTK_BOX(bar), done_);
  restore_ = gtk_button_new_with_label("Restore");
  gtk_widget_add_css_class(restore_, "suggested-action");
  gtk_widget_set_sensitive(restore_, FALSE);
  gtk_box_append(GTK_BOX(bar), restore_);
  gtk_box_append(GTK_BOX(column), bar);
  gtk_window_set_child(window_, column);

  g_signal_connect(list_, "row-selected", G_CALLBACK(&GtkVersionBrowser::onRowSelected), this);
  g_signal_connect(done_, "clicked", G_CALLBACK(&GtkVersionBrowser::onDone), this);
  g_signal_connect(restore_, "clicked", G_CALLBACK(&GtkVersionBrowser::onRestore), this);
  g_signal_connect(window_, "close-request", G_CALLBACK(&GtkVersionBrowser::onCloseRequest), this);
  keys_ = gtk_event_controller_key_new();
  // In the capture phase the window sees a key before the focused widget does, so Return cannot
  // press a focused Done button first.
  gtk_event_controller_set_propagation_phase(keys_, GTK_PHASE_CAPTURE);
  g_signal_connect(keys_, "key-pressed", G_CALLBACK(&GtkVersionBrowser::onKey), this);
  // The window takes ownership of the controller; keys_ only borrows it for the disconnect in
  // close().
  gtk_widget_add_controller(GTK_WIDGET(window_), keys_);
}

GtkVersionBrowser::~GtkVersionBrowser() { close(); }

void GtkVersionBrowser::setRows(const std::vector<std::string>& titles) {
  // Removing the selected row emits row-selected, which must not reach the delegate as if the
  // person had chosen something.
  selecting_ = true;
  while (GtkWidget* child = gtk_widget_get_first_child(list_)) gtk_list_box_remove(GTK_LIST_BOX(list_), child);
  for (const auto& title : titles) {
    GtkWidget* row = gtk_label_new(title.c_str());
    gtk_label_set_xalign(GTK_LABEL(row), 0);
    gtk_widget_set_margin_start(row, 6);
    gtk_widget_set_margin_end(row, 6);
    gtk_widget_set_margin_top(row, 4);
    gtk_widget_set_margin_bottom(row, 4);
    // The list box wraps the label in a row of its own, so row indexes follow the order of the
    // titles.
    gtk_list_box_append(GTK_LIST_BOX(list_), row);
  }
  selecting_ = false;
}

void GtkVersionBrowser::selectRow(int row) {
  selecting_ = true;
  // An index outside the list yields a null row, which clears the selection.
  gtk_list_box_select_row(GTK_LIST_BOX(list_), gtk_list_box_get_row_at_index(GTK_LIST_BOX(list_), row));
  selecting_ = false;
}

// The old preview goes first, so a failure leaves the pane empty and not showing another version.
// On success the result is the document's page count, which includes a page that could not be
// loaded and was skipped.
Result<int> GtkVersionBrowser::showPreview(std::string pdf) {
  clearPreview();
  const PopplerLibrary* poppler = popplerLibrary();
  if (poppler == nullptr) return Error::own(kCannotOpen, 1);
  // Copies the data, so the document does not depend on the string, which ends with this call.
  GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
  GError* error = nullptr;
  auto document = GRef<PopplerDocument>::adopt(poppler->poppler_document_new_from_bytes(bytes, nullptr, &error));
  g_bytes_unref(bytes);
  if (!document) {
    Error failure = Error::own(error ? error->message : kCannotOpen, 1);
    if (error) g_error_free(error);
    return failure;
  }
  const int count = poppler->poppler_document_get_n_pages(document.get());
  if (count <= 0) return Error::own("The preview has no pages.", 1);
  for (int i = 0; i < count; ++i) {
    PopplerPage* page = poppler->poppler_document_get_page(document.get(), i);
    if (!page) continue;
    gtk_box_append(GTK_BOX(pages_), pdfPage(page));
  }
  document_ = std::move(document);
  return count;
}

// Removing a page widget from the box drops its poppler page; the document is let go after them.
void GtkVersionBrowser::clearPreview() {
  while (GtkWidget* child = gtk_widget_get_first_child(pages_)) gtk_box_remove(GTK_BOX(pages_), child);
  document_ = {};
}

void GtkVersionBrowser::setRestoreEnabled(bool enabled) { gtk_widget_set_sensitive(restore_, enabled); }

void GtkVersionBrowser::setDetail(const std::string& text) { gtk_label_set_text(GTK_LABEL(detail_), text.c_str()); }

// A parent that is not a GTK window port still gets the browser shown, only without being tied to
// a window.
void GtkVersionBrowser::present(WindowPort& parent) {
  if (closed_) return;
  if (auto* port = dynamic_cast<GtkWindowPort*>(&parent)) gtk_window_set_transient_for(window_, port->gtkWindow());
  gtk_window_present(window_);
}

void GtkVersionBrowser::close() {
  if (closed_) return;
  // Set before anything is torn down, so a second call returns at once. The handlers are
  // disconnected while their widgets still exist; destroying the window ends those widgets, and
  // the stored pointers must not be used afterwards.
  closed_ = true;
  for (gpointer instance : {static_cast<gpointer>(list_), static_cast<gpointer>(done_),
                            static_cast<gpointer>(restore_), static_cast<gpointer>(keys_),
                            static_cast<gpointer>(window_)}) {
    g_signal_handlers_disconnect_by_data(instance, this);
  }
  gtk_window_destroy(window_);
}

std::string GtkVersionBrowser::kind() const { return G_OBJECT_TYPE_NAME(window_); }

void GtkVersionBrowser::onRowSelected(GtkListBox*, GtkListBoxRow* row, gpointer data) noexcept {
  auto* self = static_cast<GtkVersionBrowser*>(data);
  if (self->closed_ || self->selecting_) return;
  // A cleared selection arrives as a null row and is reported as -1.
  self->delegate_.versionRowSelected(row ? gtk_list_box_row_get_index(row) : -1);
}

void GtkVersionBrowser::onDone(GtkButton*, gpointer data) noexcept {
  auto* self = static_cast<GtkVersionBrowser*>(data);
  if (!self->closed_) self->delegate_.versionBrowserDone();
}

void GtkVersionBrowser::onRestore(GtkButton*, gpointer data) noexcept {
  auto* self = static_cast<GtkVersionBrowser*>(data);
  if (!self->closed_) self->delegate_.versionBrowserRestore();
}

gboolean GtkVersionBrowser::onCloseRequest(GtkWindow*, gpointer data) noexcept {
  auto* self = static_cast<GtkVersionBrowser*>(data);
  if (!self->closed_) self->delegate_.versionBrowserDone();
  // TRUE stops GTK from destroying the window itself; the delegate is told it is done, and close()
  // does the destroying. Nothing reads self after the delegate call, which may have ended this
  // object.
  return TRUE;
}

gboolean GtkVersionBrowser::onKey(GtkEventControllerKey*, guint keyval, guint, GdkModifierType, gpointer data) noexcept {
  auto* self = static_cast<GtkVersionBrowser*>(data);
  if (self->closed_) return FALSE;
  if (keyval == GDK_KEY_Escape) {
    self->delegate_.versionBrowserDone();
    return TRUE;
  }
  // Return is consumed even while Restore is disabled, so it does not fall through to the focused
  // widget.
  if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter) {
    if (gtk_widget_get_sensitive(self->restore_)) self->delegate_.versionBrowserRestore();
    return TRUE;
  }
  return FALSE;
}

}  // namespace zorla
