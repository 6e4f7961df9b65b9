/*
 * Opens PDF bytes with poppler and puts their pages either into a PDF file or into a job for the
 * printer picked in a GTK print dialog. Both ways work out a page sequence and pass it to
 * drawSheets, which draws one page per sheet through drawFitted and finishes the Cairo surface. A
 * print to a file gathers the PDF in memory and writes it out last. A dialog print draws on the OK
 * response, while the dialog still exists, and then closes it. The caller's callbacks go through
 * the MainQueue instead of running inside GTK's signals.
 */
#include "platform/delivery/GtkPrinting.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "main/delivery/PrintSequence.h"
#include "platform/GRef.h"
#include "platform/GtkWindowPort.h"
#include "platform/PopplerLibrary.h"
#include "projectmodel/AtomicFile.h"

namespace zorla {

namespace {

// Draws `page` into the area (0, 0, width, height) of `cr`: scaled to fit,
// centred, and turned a quarter when its orientation differs from the area's.
void drawFitted(cairo_t* cr, PopplerPage* page, double width, double height) {
  double pageWidth = 0;
  double pageHeight = 0;
  popplerLibrary()->poppler_page_get_size(page, &pageWidth, &pageHeight);
  // An empty page or area would make the scale below a division by zero or nothing at all, so
  // nothing is drawn.
  if (pageWidth <= 0 || pageHeight <= 0 || width <= 0 || height <= 0) return;
  // A landscape page of 842 x 595 on a portrait area of 559 x 783 is turned: it then shows as 595
  // x 842, and the scale is min(559/595, 783/842), about 0.93. A square counts as portrait.
  const bool turn = (pageWidth > pageHeight) != (width > height);
  const double shownWidth = turn ? pageHeight : pageWidth;
  const double shownHeight = turn ? pageWidth : pageHeight;
  const double scale = std::min(width / shownWidth, height / shownHeight);
  cairo_save(cr);
  // Half of the space left over goes before the page on each axis. This comes before the scaling,
  // so the offsets are in the area's own units.
  cairo_translate(cr, (width - shownWidth * scale) / 2, (height - shownHeight * scale) / 2);
  cairo_scale(cr, scale, scale);
  if (turn) {
    // The quarter turn sends a page point (x, y) to (-y, x), left of the origin; moving right by
    // shownWidth first brings it back to (shownWidth - y, x). The page's top edge then runs down
    // the right side.
    cairo_translate(cr, shownWidth, 0);
    cairo_rotate(cr, G_PI / 2);
  }
  popplerLibrary()->poppler_page_render_for_printing(page, cr);
  cairo_restore(cr);
}

// Cairo's write callback: the closure is the std::string that receives the PDF, and it must live
// until the surface is finished. Being noexcept, it ends the program if memory runs out instead of
// unwinding through Cairo's C code.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) noexcept {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Draws the pages `sequence` names, one per sheet of `setup`'s paper, each
// fitted into its printable area, and finishes `surface`; fails with the
// first drawing error.
Result<void> drawSheets(cairo_surface_t* surface, PopplerDocument* document, const std::vector<int>& sequence,
                        GtkPageSetup* setup) {
  // All sizes are in points, the unit of PDF and PostScript surfaces. The page size is the paper
  // size less the margins, so (left, top) is the corner of the printable area.
  const double paperWidth = gtk_page_setup_get_paper_width(setup, GTK_UNIT_POINTS);
  const double paperHeight = gtk_page_setup_get_paper_height(setup, GTK_UNIT_POINTS);
  const double left = gtk_page_setup_get_left_margin(setup, GTK_UNIT_POINTS);
  const double top = gtk_page_setup_get_top_margin(setup, GTK_UNIT_POINTS);
  const double width = gtk_page_setup_get_page_width(setup, GTK_UNIT_POINTS);
  const double height = gtk_page_setup_get_page_height(setup, GTK_UNIT_POINTS);
  const cairo_surface_type_t type = cairo_surface_get_type(surface);
  cairo_t* cr = cairo_create(surface);
  for (int index : sequence) {
    // The size applies to the current page and has to be set before anything is drawn on it, hence
    // at the top of each round.
    if (type == CAIRO_SURFACE_TYPE_PDF) cairo_pdf_surface_set_size(surface, paperWidth, paperHeight);
    if (type == CAIRO_SURFACE_TYPE_PS) cairo_ps_surface_set_size(surface, paperWidth, paperHeight);
    auto page = GRef<PopplerPage>::adopt(popplerLibrary()->poppler_document_get_page(document, index));
    // A page poppler cannot give still uses up a sheet, left blank, so the sheets after it keep
    // their places.
    if (page) {
      // Showing a page does not reset the transformation, so without this save and restore the
      // margins would add up from sheet to sheet.
      cairo_save(cr);
      cairo_translate(cr, left, top);
      drawFitted(cr, page.get(), width, height);
      cairo_restore(cr);
    }
    cairo_show_page(cr);
  }
  // The context's status has to be read before the context is destroyed. The surface's status is
  // read after finishing, because the last bytes are written only then. The surface itself is not
  // released here; that is left to its owner.
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t finished = cairo_surface_status(surface);
  if (drawn != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS) {
    // An error from drawing came before one from finishing, so it is the one reported.
    return Error::own(cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : finished), 1);
  }
  return {};
}

// The dialog's choices that decide which pages go out, as the printer's
// backend left them on the job.
PrintSelection selectionOf(GtkPrintJob* job) {
  PrintSelection selection;
  // Other choices leave the ranges empty. GTK counts the pages of a range from 0 and includes its
  // end: pages 2 to 4 in the dialog arrive as (1, 3).
  if (gtk_print_job_get_pages(job) == GTK_PRINT_PAGES_RANGES) {
    int count = 0;
    GtkPageRange* ranges = gtk_print_job_get_page_ranges(job, &count);
    for (int i = 0; ranges && i < count; ++i) selection.ranges.emplace_back(ranges[i].start, ranges[i].end);
  }
  switch (gtk_print_job_get_page_set(job)) {
    case GTK_PAGE_SET_EVEN: selection.pageSet = PrintSelection::PageSet::even; break;
    case GTK_PAGE_SET_ODD: selection.pageSet = PrintSelection::PageSet::odd; break;
    default: break;
  }
  selection.reverse = gtk_print_job_get_reverse(job);
  selection.copies = gtk_print_job_get_num_copies(job);
  selection.collate = gtk_print_job_get_collate(job);
  return selection;
}

// Told once the printer's backend has taken the job or given up on it.
struct Sending {
  // Held by reference, so the queue must outlive the print job.
  MainQueue& queue;
  // A copy of the panel's callback, since the answer can come after the panel has closed and been
  // deleted.
  std::function<void(Error)> failed;
};

// Stays silent on success. The message is copied into the posted task because the GError belongs
// to GTK and need not outlive this call.
void jobSent(GtkPrintJob*, gpointer data, const GError* error) noexcept {
  auto* sending = static_cast<Sending*>(data);
  if (!error || !sending->failed) return;
  sending->queue.post([failed = sending->failed, text = std::string(error->message ? error->message : "")] {
    failed(Error::own(text.empty() ? "The printer did not take the job." : text, 4));
  });
}

// GTK calls this when it drops the job's callback data; jobSent must therefore not delete the data
// itself.
void freeSending(gpointer data) noexcept { delete static_cast<Sending*>(data); }

// Lives through one dialog: the constructor shows it, a response or its destruction leads to
// finish(), and that closes it and posts the ended callback. GTK holds a bare pointer to this
// object in the two signal handlers, so close() has to disconnect them before the object goes.
class GtkPrintPanel final : public PrintPanel {
 public:
  GtkPrintPanel(MainQueue& queue, GRef<PopplerDocument> document, PrintDocument::DialogRequest request,
                GtkWindow* parent)
      : queue_(queue),
        document_(std::move(document)),
        title_(std::move(request.title)),
        ended_(std::move(request.ended)),
        failed_(std::move(request.failed)) {
    // GTK owns a toplevel window itself; the extra reference keeps the pointer valid until close()
    // lets go of it.
    dialog_ = GRef<GtkWindow>::ref(GTK_WINDOW(gtk_print_unix_dialog_new("Print", parent)));
    gtk_window_set_modal(dialog_.get(), TRUE);
    gtk_window_set_destroy_with_parent(dialog_.get(), TRUE);
    auto* dialog = GTK_PRINT_UNIX_DIALOG(dialog_.get());
    auto setup = GRef<GtkPageSetup>::adopt(gtk_page_setup_new());
    gtk_print_unix_dialog_set_page_setup(dialog, setup.get());
    // A print to a file is named after the document.
    auto settings = GRef<GtkPrintSettings>::adopt(gtk_print_settings_new());
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_BASENAME, request.outputName.c_str());
    gtk_print_unix_dialog_set_settings(dialog, settings.get());
    // We draw every copy, page choice and order ourselves, as PDF or PostScript.
    gtk_print_unix_dialog_set_manual_capabilities(
        dialog, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                                     GTK_PRINT_CAPABILITY_REVERSE | GTK_PRINT_CAPABILITY_PAGE_SET |
                                     GTK_PRINT_CAPABILITY_GENERATE_PDF | GTK_PRINT_CAPABILITY_GENERATE_PS));
    g_signal_connect(dialog_.get(), "response", G_CALLBACK(&GtkPrintPanel::onResponse), this);
    // Covers a dialog that goes without a response, as when it is destroyed along with its parent
    // window.
    g_signal_connect(dialog_.get(), "destroy", G_CALLBACK(&GtkPrintPanel::onDestroy), this);
    gtk_window_present(dialog_.get());
  }
  // Closes without calling the ended callback: only finish() posts that.
  ~GtkPrintPanel() override { close(); }
  GtkPrintPanel(const GtkPrintPanel&) = delete;
  GtkPrintPanel& operator=(const GtkPrintPanel&) = delete;

  // Reads the type name from the live dialog, so it may be called only while the dialog is open.
  SheetInfo sheet() const override { return SheetInfo{"Print", G_OBJECT_TYPE_NAME(dialog_.get())}; }

  // Takes the same path as a click on the dialog's buttons: the response signal runs onResponse
  // before this returns. 0 cancels, any other number prints, and once the dialog has closed the
  // call does nothing.
  void end(int response) override {
    if (!dialog_) return;
    gtk_dialog_response(GTK_DIALOG(dialog_.get()), response == 0 ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK);
  }

 private:
  static void onResponse(GtkDialog*, int response, gpointer data) noexcept {
    auto* self = static_cast<GtkPrintPanel*>(data);
    // Printing comes before finish(), which destroys the dialog that print() reads the printer,
    // settings and paper from. A failure is thus also posted ahead of the ended callback.
    if (response == GTK_RESPONSE_OK) {
      if (auto printed = self->print(); !printed) self->fail(printed.error());
    }
    self->finish();
  }
  static void onDestroy(GtkWidget*, gpointer data) noexcept { static_cast<GtkPrintPanel*>(data)->finish(); }

  // Draws the pages into a job for the printer the dialog chose, with its
  // settings and paper, and hands it over. Looking the printer up again by
  // its name would miss virtual printers such as "Print to File".
  Result<void> print() {
    auto* dialog = GTK_PRINT_UNIX_DIALOG(dialog_.get());
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
    if (!printer) return Error::own("No printer is chosen.", 3);
    // The settings come with a reference of their own, which is adopted; the printer and the page
    // setup stay the dialog's and are not released here.
    auto settings = GRef<GtkPrintSettings>::adopt(gtk_print_unix_dialog_get_settings(dialog));
    GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(dialog);
    auto job = GRef<GtkPrintJob>::adopt(gtk_print_job_new(title_.c_str(), printer, settings.get(), setup));
    GError* error = nullptr;
    // The surface belongs to the job, so no path here destroys it.
    cairo_surface_t* surface = gtk_print_job_get_surface(job.get(), &error);
    if (!surface) {
      Error failure = Error::own(error && error->message ? error->message : "The print job has no surface.", 3);
      g_clear_error(&error);
      return failure;
    }
    const auto sequence = printSequence(popplerLibrary()->poppler_document_get_n_pages(document_.get()), selectionOf(job.get()));
    // The surface must be finished before the job is sent, or the printer could get incomplete
    // output. The error keeps its domain but takes the number 3, as the other failures here do.
    if (auto drawn = drawSheets(surface, document_.get(), sequence, setup); !drawn) {
      return Error::own(drawn.error().domain, 3);
    }
    // The backend holds the job until it is sent; it tells us how that went.
    gtk_print_job_send(job.get(), &jobSent, new Sending{queue_, failed_}, &freeSending);
    return {};
  }

  // Posted rather than called, so that the callback may delete this panel without pulling it from
  // under onResponse.
  void fail(Error error) {
    if (failed_) queue_.post([failed = failed_, error = std::move(error)] { failed(error); });
  }

  // The dialog has gone, one way or another: say so once, later.
  void finish() {
    // Later calls find the dialog gone and ended_ empty. The explicit reset is needed because a
    // moved-from std::function is not guaranteed to be empty.
    close();
    if (ended_) queue_.post([ended = std::move(ended_)] { ended(); });
    ended_ = nullptr;
  }

  void close() {
    if (!dialog_) return;
    // Emptying dialog_ first makes a nested call return at once, while the local reference keeps
    // the window alive to the end. The handlers go before the window does, otherwise its destroy
    // signal would run finish() from here.
    GRef<GtkWindow> dialog = std::move(dialog_);
    g_signal_handlers_disconnect_by_data(dialog.get(), this);
    gtk_window_destroy(dialog.get());
  }

  MainQueue& queue_;
  GRef<PopplerDocument> document_;
  std::string title_;
  std::function<void()> ended_;
  std::function<void(Error)> failed_;
  // Empty once the dialog has closed; end() and close() test it for that.
  GRef<GtkWindow> dialog_;
};

// Shares its poppler document with each panel it opens, so a dialog keeps working after this
// object has gone.
class PopplerPrintDocument final : public PrintDocument {
 public:
  PopplerPrintDocument(MainQueue& queue, GRef<PopplerDocument> document)
      : queue_(queue), document_(std::move(document)) {}

  int pageCount() const override { return popplerLibrary()->poppler_document_get_n_pages(document_.get()); }

  Result<void> saveAs(const std::filesystem::path& destination, std::string_view title) override {
    auto setup = GRef<GtkPageSetup>::adopt(gtk_page_setup_new());
    // The PDF is gathered here first, so a drawing error leaves the destination untouched.
    // Declared before the surface is made, it outlives the last call of appendBytes.
    std::string bytes;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(&appendBytes, &bytes, gtk_page_setup_get_paper_width(setup.get(), GTK_UNIT_POINTS),
                                            gtk_page_setup_get_paper_height(setup.get(), GTK_UNIT_POINTS));
    // Cairo reports failure through an error surface, not a null pointer, so the status is what
    // has to be tested.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return Error::own("No PDF surface could be made.", 1);
    }
    // A string_view need not end in a zero byte, which the C call below relies on.
    std::string name(title);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, name.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Zorla");
    auto drawn = drawSheets(surface, document_.get(), printSequence(pageCount(), {}), setup.get());
    // drawSheets only finishes the surface; its reference is dropped here, on success and failure
    // alike.
    cairo_surface_destroy(surface);
    if (!drawn) return drawn;
    return AtomicFile::write(bytes, destination);
  }

  Result<std::unique_ptr<PrintPanel>> showDialog(WindowPort& window, DialogRequest request) override {
    // Throws std::bad_cast for a window port that is not GTK's.
    auto& port = dynamic_cast<GtkWindowPort&>(window);
    return std::unique_ptr<PrintPanel>(
        std::make_unique<GtkPrintPanel>(queue_, document_, std::move(request), port.gtkWindow()));
  }

 private:
  MainQueue& queue_;
  GRef<PopplerDocument> document_;
};

}  // namespace

std::shared_ptr<PrintDocument> GtkPrinting::open(std::string bytes) {
  const PopplerLibrary* poppler = popplerLibrary();
  // The rest of the code uses popplerLibrary() without a null check. It can do so because no
  // document, and so no panel, is made when the library is absent.
  if (poppler == nullptr) return nullptr;
  // g_bytes_new copies the data, so the document does not depend on the string. Poppler takes its
  // own reference, and ours is dropped right after the call.
  auto data = g_bytes_new(bytes.data(), bytes.size());
  GError* error = nullptr;
  auto document = GRef<PopplerDocument>::adopt(poppler->poppler_document_new_from_bytes(data, nullptr, &error));
  g_bytes_unref(data);
  g_clear_error(&error);
  // No password is given, so a PDF that needs one to open ends here too. The caller gets a null
  // pointer without the reason.
  if (!document) return nullptr;
  return std::make_shared<PopplerPrintDocument>(queue_, std::move(document));
}

}  // namespace zorla
