#include "platform/delivery/GtkPrinting.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <poppler.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/GRef.h"
#include "platform/GtkWindowPort.h"
#include "projectmodel/AtomicFile.h"

namespace zorla {

namespace {

// Draws `page` into the area (0, 0, width, height) of `cr`: scaled to fit,
// centred, and turned a quarter when its orientation differs from the area's.
void drawFitted(cairo_t* cr, PopplerPage* page, double width, double height) {
  double pageWidth = 0;
  double pageHeight = 0;
  poppler_page_get_size(page, &pageWidth, &pageHeight);
  if (pageWidth <= 0 || pageHeight <= 0 || width <= 0 || height <= 0) return;
  const bool turn = (pageWidth > pageHeight) != (width > height);
  const double shownWidth = turn ? pageHeight : pageWidth;
  const double shownHeight = turn ? pageWidth : pageHeight;
  const double scale = std::min(width / shownWidth, height / shownHeight);
  cairo_save(cr);
  cairo_translate(cr, (width - shownWidth * scale) / 2, (height - shownHeight * scale) / 2);
  cairo_scale(cr, scale, scale);
  if (turn) {
    cairo_translate(cr, shownWidth, 0);
    cairo_rotate(cr, G_PI / 2);
  }
  poppler_page_render_for_printing(page, cr);
  cairo_restore(cr);
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) noexcept {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A job started from the dialog: the document stays alive until the print
// operation that draws it is finalised.
struct Job {
  GRef<PopplerDocument> document;
};

void drawJobPage(GtkPrintOperation*, GtkPrintContext* context, int index, gpointer data) noexcept {
  auto* job = static_cast<Job*>(data);
  auto page = GRef<PopplerPage>::adopt(poppler_document_get_page(job->document.get(), index));
  if (!page) return;
  drawFitted(gtk_print_context_get_cairo_context(context), page.get(), gtk_print_context_get_width(context),
             gtk_print_context_get_height(context));
}

void freeJob(gpointer data, GClosure*) noexcept { delete static_cast<Job*>(data); }

class GtkPrintPanel final : public PrintPanel {
 public:
  GtkPrintPanel(MainQueue& queue, GRef<PopplerDocument> document, std::string title, GtkWindow* parent,
                std::function<void()> ended)
      : queue_(queue), document_(std::move(document)), title_(std::move(title)), ended_(std::move(ended)) {
    dialog_ = GRef<GtkWindow>::ref(GTK_WINDOW(gtk_print_unix_dialog_new("Print", parent)));
    gtk_window_set_modal(dialog_.get(), TRUE);
    gtk_window_set_destroy_with_parent(dialog_.get(), TRUE);
    auto* dialog = GTK_PRINT_UNIX_DIALOG(dialog_.get());
    auto setup = GRef<GtkPageSetup>::adopt(gtk_page_setup_new());
    gtk_print_unix_dialog_set_page_setup(dialog, setup.get());
    gtk_print_unix_dialog_set_manual_capabilities(
        dialog, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                                     GTK_PRINT_CAPABILITY_REVERSE | GTK_PRINT_CAPABILITY_PAGE_SET));
    g_signal_connect(dialog_.get(), "response", G_CALLBACK(&GtkPrintPanel::onResponse), this);
    g_signal_connect(dialog_.get(), "destroy", G_CALLBACK(&GtkPrintPanel::onDestroy), this);
    gtk_window_present(dialog_.get());
  }
  ~GtkPrintPanel() override { close(); }
  GtkPrintPanel(const GtkPrintPanel&) = delete;
  GtkPrintPanel& operator=(const GtkPrintPanel&) = delete;

  SheetInfo sheet() const override { return SheetInfo{"Print", G_OBJECT_TYPE_NAME(dialog_.get())}; }

  void end(int response) override {
    if (!dialog_) return;
    gtk_dialog_response(GTK_DIALOG(dialog_.get()), response == 0 ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK);
  }

 private:
  static void onResponse(GtkDialog*, int response, gpointer data) noexcept {
    auto* self = static_cast<GtkPrintPanel*>(data);
    if (response == GTK_RESPONSE_OK) self->print();
    self->finish();
  }
  static void onDestroy(GtkWidget*, gpointer data) noexcept { static_cast<GtkPrintPanel*>(data)->finish(); }

  // Starts the job with what the dialog chose; it runs on its own from here.
  void print() {
    auto* dialog = GTK_PRINT_UNIX_DIALOG(dialog_.get());
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
    if (!printer) return;
    auto settings = GRef<GtkPrintSettings>::adopt(gtk_print_unix_dialog_get_settings(dialog));
    gtk_print_settings_set_printer(settings.get(), gtk_printer_get_name(printer));
    auto operation = GRef<GtkPrintOperation>::adopt(gtk_print_operation_new());
    gtk_print_operation_set_print_settings(operation.get(), settings.get());
    gtk_print_operation_set_default_page_setup(operation.get(), gtk_print_unix_dialog_get_page_setup(dialog));
    gtk_print_operation_set_n_pages(operation.get(), poppler_document_get_n_pages(document_.get()));
    gtk_print_operation_set_job_name(operation.get(), title_.c_str());
    gtk_print_operation_set_unit(operation.get(), GTK_UNIT_POINTS);
    gtk_print_operation_set_allow_async(operation.get(), TRUE);
    gtk_print_operation_set_show_progress(operation.get(), FALSE);
    g_signal_connect_data(operation.get(), "draw-page", G_CALLBACK(drawJobPage), new Job{document_}, freeJob,
                          GConnectFlags(0));
    // A running operation holds itself until it is done; a failure here has
    // no one left to tell but the printer's own queue.
    gtk_print_operation_run(operation.get(), GTK_PRINT_OPERATION_ACTION_PRINT, nullptr, nullptr);
  }

  // The dialog has gone, one way or another: say so once, later.
  void finish() {
    close();
    if (ended_) queue_.post([ended = std::move(ended_)] { ended(); });
    ended_ = nullptr;
  }

  void close() {
    if (!dialog_) return;
    GRef<GtkWindow> dialog = std::move(dialog_);
    g_signal_handlers_disconnect_by_data(dialog.get(), this);
    gtk_window_destroy(dialog.get());
  }

  MainQueue& queue_;
  GRef<PopplerDocument> document_;
  std::string title_;
  std::function<void()> ended_;
  GRef<GtkWindow> dialog_;
};

class PopplerPrintDocument final : public PrintDocument {
 public:
  PopplerPrintDocument(MainQueue& queue, GRef<PopplerDocument> document)
      : queue_(queue), document_(std::move(document)) {}

  int pageCount() const override { return poppler_document_get_n_pages(document_.get()); }

  Result<void> saveAs(const std::filesystem::path& destination, std::string_view title) override {
    auto setup = GRef<GtkPageSetup>::adopt(gtk_page_setup_new());
    const double paperWidth = gtk_page_setup_get_paper_width(setup.get(), GTK_UNIT_POINTS);
    const double paperHeight = gtk_page_setup_get_paper_height(setup.get(), GTK_UNIT_POINTS);
    const double left = gtk_page_setup_get_left_margin(setup.get(), GTK_UNIT_POINTS);
    const double top = gtk_page_setup_get_top_margin(setup.get(), GTK_UNIT_POINTS);
    const double width = gtk_page_setup_get_page_width(setup.get(), GTK_UNIT_POINTS);
    const double height = gtk_page_setup_get_page_height(setup.get(), GTK_UNIT_POINTS);
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(&appendBytes, &bytes, paperWidth, paperHeight);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return Error::own("No PDF surface could be made.", 1);
    }
    std::string name(title);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, name.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Zorla");
    cairo_t* cr = cairo_create(surface);
    for (int i = 0; i < pageCount(); ++i) {
      auto page = GRef<PopplerPage>::adopt(poppler_document_get_page(document_.get(), i));
      if (page) {
        cairo_save(cr);
        cairo_translate(cr, left, top);
        drawFitted(cr, page.get(), width, height);
        cairo_restore(cr);
      }
      cairo_show_page(cr);
    }
    cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_status_t finished = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (drawn != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS) {
      return Error::own(cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : finished), 1);
    }
    return AtomicFile::write(bytes, destination);
  }

  Result<std::unique_ptr<PrintPanel>> showDialog(WindowPort& window, std::string title,
                                                 std::function<void()> ended) override {
    auto& port = dynamic_cast<GtkWindowPort&>(window);
    return std::unique_ptr<PrintPanel>(
        std::make_unique<GtkPrintPanel>(queue_, document_, std::move(title), port.gtkWindow(), std::move(ended)));
  }

 private:
  MainQueue& queue_;
  GRef<PopplerDocument> document_;
};

}  // namespace

std::shared_ptr<PrintDocument> GtkPrinting::open(std::string bytes) {
  auto data = g_bytes_new(bytes.data(), bytes.size());
  GError* error = nullptr;
  auto document = GRef<PopplerDocument>::adopt(poppler_document_new_from_bytes(data, nullptr, &error));
  g_bytes_unref(data);
  g_clear_error(&error);
  if (!document) return nullptr;
  return std::make_shared<PopplerPrintDocument>(queue_, std::move(document));
}

}  // namespace zorla
