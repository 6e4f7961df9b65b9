#pragma once
// Printing that records what it was asked: a document opens when its bytes
// begin as a PDF does, with the page count the test sets; files are written
// as a line naming the pages and the title; dialogs stay up until the test
// or the application ends them, and say so on the main queue.
#include <fstream>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "main/ports/MainQueue.h"
#include "main/ports/Printing.h"

namespace zorla {

class FakePrinting final : public Printing {
 public:
  struct Dialog {
    const WindowPort* window = nullptr;
    std::string title;
    std::string outputName;
    std::function<void()> ended;
    std::function<void(Error)> failed;
    std::optional<int> response;
    bool destroyed = false;
  };

  explicit FakePrinting(MainQueue& queue) : queue_(queue) {}

  std::shared_ptr<PrintDocument> open(std::string bytes) override {
    opened.push_back(bytes);
    if (!bytes.starts_with("%PDF-")) return nullptr;
    return std::make_shared<Document>(*this);
  }

  // Ends dialog `i` as the user would, with `response`.
  void answer(std::size_t i, int response) { dialogs.at(i)->response = response; finish(*dialogs.at(i)); }
  // The job of dialog `i` could not be sent, as the printer would tell later.
  void failJob(std::size_t i, Error error) {
    queue_.post([failed = dialogs.at(i)->failed, error = std::move(error)] { failed(error); });
  }

  int pages = 1;
  std::optional<Error> saveFailure;
  std::optional<Error> dialogFailure;
  std::vector<std::string> opened;
  std::vector<std::pair<std::filesystem::path, std::string>> saved;
  std::vector<std::shared_ptr<Dialog>> dialogs;

 private:
  void finish(Dialog& dialog) {
    if (!dialog.ended) return;
    queue_.post([ended = std::move(dialog.ended)] { ended(); });
    dialog.ended = nullptr;
  }

  class Panel final : public PrintPanel {
   public:
    Panel(FakePrinting& owner, std::shared_ptr<Dialog> dialog) : owner_(owner), dialog_(std::move(dialog)) {}
    ~Panel() override {
      dialog_->destroyed = true;
      dialog_->ended = nullptr;
    }
    SheetInfo sheet() const override { return SheetInfo{"Print", "FakePrintDialog"}; }
    void end(int response) override {
      dialog_->response = response;
      owner_.finish(*dialog_);
    }

   private:
    FakePrinting& owner_;
    std::shared_ptr<Dialog> dialog_;
  };

  class Document final : public PrintDocument {
   public:
    explicit Document(FakePrinting& owner) : owner_(owner), pages_(owner.pages) {}
    int pageCount() const override { return pages_; }
    Result<void> saveAs(const std::filesystem::path& destination, std::string_view title) override {
      if (owner_.saveFailure) return *owner_.saveFailure;
      std::ofstream(destination) << pages_ << " pages: " << title << "\n";
      owner_.saved.emplace_back(destination, std::string(title));
      return {};
    }
    Result<std::unique_ptr<PrintPanel>> showDialog(WindowPort& window, DialogRequest request) override {
      if (owner_.dialogFailure) return *owner_.dialogFailure;
      auto dialog = std::make_shared<Dialog>(Dialog{&window, std::move(request.title), std::move(request.outputName),
                                                    std::move(request.ended), std::move(request.failed), std::nullopt,
                                                    false});
      owner_.dialogs.push_back(dialog);
      return std::unique_ptr<PrintPanel>(std::make_unique<Panel>(owner_, dialog));
    }

   private:
    FakePrinting& owner_;
    int pages_;
  };

  MainQueue& queue_;
};

}  // namespace zorla
