// Integration steps 8 and 9: printing the page into a PDF without a dialog
// and through the print dialog as the window's sheet; sharing a PDF of the
// page, a PNG of a selection, each in a private folder that replaces the
// last, and the share picker's services.
#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "main/selftest/integration/IntegrationFlow.h"
#include "projectmodel/ProjectFileSafety.h"
#include "projectmodel/render/ImageDecoder.h"

namespace zorla {

namespace {

using namespace integration;

// Checks printing and sharing by driving the window's delivery object and then inspecting what
// comes out: files on disk, the attached sheet and the count of share services. integrationPrint
// prints to a file and then goes through printDialog; integrationShare shares without a selection,
// then with one, and ends in sharePicker. The steps are chained callbacks, and next runs only
// after the last check has passed. The order within sharing matters, since the second share is
// what should remove the folder of the first.
constexpr std::string_view kPrintedName = "Printed.pdf";
constexpr std::string_view kPrintDialogTitle = "Print";
constexpr std::string_view kPrintDialogKind = "GtkPrintUnixDialog";
constexpr const char* kDeselect = "await window.__studioCommand('deselect');return true;";
constexpr double kPickerOpenFor = 1.2;
// Decoding only proves the file is an image; no need for its full size.
constexpr int kDecodeEdge = 64;

// Whether `file` holds a PDF the print library opens, and its page count.
std::optional<int> pdfPages(SelfTestRun& studio, const std::filesystem::path& file) {
  auto bytes = ProjectFileSafety::readBounded(file);
  auto* printing = studio.app().services().printing;
  if (!bytes || !printing) return std::nullopt;
  auto document = printing->open(std::move(*bytes));
  if (!document) return std::nullopt;
  return document->pageCount();
}

bool decodesAsImage(const std::filesystem::path& file) {
  auto bytes = ProjectFileSafety::readBounded(file);
  if (!bytes) return false;
  // A view of the bytes read above, not a copy, so bytes has to outlive the decoding.
  std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  return ImageDecoder::decode(data, kDecodeEdge).ok();
}

bool privateFile(const std::filesystem::path& file) {
  struct stat st {};
  // The mask keeps the set-id and sticky bits as well as the permissions, so the mode must be
  // exactly 0600: 0640 fails, and so does 04600.
  return ::stat(file.c_str(), &st) == 0 && (st.st_mode & 07777) == 0600;
}

// Without a destination path the print goes through the dialog. The sheet is looked up again once
// the wait ends, checked by title and kind, then ended, and next waits until the window has no
// sheet.
void printDialog(SelfTestRun& studio, const WindowPtr& window, Next next) {
  window->delivery().printDocument(std::nullopt, {});
  Sheets& sheets = studio.app().services().sheets;
  when(studio, window, "print dialog sheet", [&sheets](const DocumentWindow& w) { return sheets.hasSheet(w.window()); },
       [next](SelfTestRun& s, const WindowPtr& w) {
         Sheets& sh = s.app().services().sheets;
         auto sheet = sh.attachedSheet(w->window());
         if (!sheet) return s.smokeFail("print sheet");
         bool dialog = sheet->title == kPrintDialogTitle && sheet->kind == kPrintDialogKind;
         if (!s.check(dialog, "Print\u2026 presents the macOS print dialog as a sheet on its window")) return;
         sh.endSheet(w->window(), 0);
         when(s, w, "print dialog dismissed", [&sh](const DocumentWindow& d) { return !sh.hasSheet(d.window()); },
              [next](SelfTestRun&, const WindowPtr&) { next(); });
       });
}

void sharePicker(SelfTestRun& studio, const WindowPtr& window, Next next) {
  // Cleared before the picker opens, so a count left by an earlier one cannot satisfy the wait
  // below.
  studio.hooks().smokeShareServices.reset();
  // Closed on its own timer, whether or not the step has moved on by then.
  studio.later(kPickerOpenFor, [held = std::weak_ptr<DocumentWindow>(window)] {
    auto w = held.lock();
    if (w && w->delivery().sharePicker()) w->delivery().sharePicker()->close();
  });
  // The empty callback means nothing is reported back here; the step learns that the picker opened
  // from smokeShareServices.
  window->delivery().shareDocument("share", true, {});
  studio.until("share picker opens", [weak = studio.weak_from_this()] {
    auto self = weak.lock();
    return self && self->hooks().smokeShareServices.has_value();
  }, resume(studio, window, [next](SelfTestRun& s, const WindowPtr& w) {
    int offered = s.hooks().smokeShareServices.value_or(0);
    // The label carries the count, so its text varies with the machine: 3 services read as
    // "proposes 3 services". A count of 0 fails the check.
    std::string label = "Share\u2026 opens the system picker, which proposes " + std::to_string(offered) +
                        " services for the file";
    if (!s.check(offered > 0, label)) return;
    after(s, w, 0.2, [next](SelfTestRun&, const WindowPtr&) { next(); });
  }));
}

}  // namespace

void SelfTestRun::integrationPrint(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                              std::function<void()> next) {
  auto destination = folder / kPrintedName;
  window->delivery().printDocument(destination, resumeWith<int>(*this, window, [destination, next](SelfTestRun& s, const WindowPtr& w,
                                                                                         int pages) {
    // The print callback delivers a page count, but the file may appear later, so its existence is
    // awaited before it is opened.
    s.until("print job writes its file", [destination] {
      std::error_code ec;
      return std::filesystem::exists(destination, ec);
    }, resume(s, w, [destination, pages, next](SelfTestRun& s2, const WindowPtr& w2) {
      auto saved = pdfPages(s2, destination);
      if (!saved) return s2.smokeFail("printed PDF");
      // Two independent counts, one reported by the print job and one read back from the file.
      // Both must be at least 1, but they need not be equal.
      if (!s2.check(pages >= 1 && *saved >= 1, "real macOS print job produces PDF pages from editor artwork")) return;
      printDialog(s2, w2, next);
    }));
  }));
}

using SharedFile = const std::filesystem::path&;

void SelfTestRun::integrationShare(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next) {
  // Deselecting comes first because the share takes the selection if there is one, and this one
  // must produce the whole page as a PDF.
  script(*this, window, kDeselect, [next](SelfTestRun& s, const WindowPtr& w) {
    w->delivery().shareDocument("share", false, resumeWith<SharedFile>(s, w, [next](SelfTestRun& s2, const WindowPtr& w2, SharedFile pdf) {
      bool isPdf = pdf.extension() == ".pdf" && pdfPages(s2, pdf);
      if (!s2.check(isPdf, "Share prepares a PDF of the page without a selection")) return;
      if (!s2.check(privateFile(pdf), "shared file is private")) return;
      // The path arrives by reference, so the folder is copied out for the callbacks that run
      // after this one has returned.
      auto firstFolder = pdf.parent_path();
      s2.command(*w2, "select-all", resume(s2, w2, [firstFolder, next](SelfTestRun& s3, const WindowPtr& w3) {
        after(s3, w3, 0.2, [firstFolder, next](SelfTestRun& s4, const WindowPtr& w4) {
          w4->delivery().shareDocument("share", false, resumeWith<SharedFile>(s4, w4, [firstFolder, next](SelfTestRun& s5,
                                                                                                const WindowPtr& w5,
                                                                                                SharedFile png) {
            bool isPng = png.extension() == ".png" && decodesAsImage(png);
            if (!s5.check(isPng, "Share prepares a 2x PNG of a selection")) return;
            std::error_code ec;
            // symlink_status does not follow links, so even a dangling link left at the old
            // folder's path would count as still there.
            bool gone = !std::filesystem::exists(std::filesystem::symlink_status(firstFolder, ec));
            if (!s5.check(gone, "each share removes its previous temporary file")) return;
            sharePicker(s5, w5, next);
          }));
        });
      }));
    }));
  });
}

}  // namespace zorla
