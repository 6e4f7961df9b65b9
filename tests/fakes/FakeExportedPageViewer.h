#pragma once
// Exported pages that load until told otherwise (or are loaded at once when
// `loadedAtOnce`): each opened page records
// its file, root and the scripts run in it, and holds the last script's
// completion for the test to answer. A page the caller has let go of reads
// as closed.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "main/ports/ExportedPageViewer.h"

namespace zorla::testing {

class FakeExportedPageViewer final : public ExportedPageViewer {
 public:
  struct Page {
    std::filesystem::path file;
    std::filesystem::path root;
    bool loading = true;
    bool open = true;
    std::vector<std::string> scripts;
    PageCompletion pending;
  };

  std::unique_ptr<ExportedPage> open(const std::filesystem::path& file, const std::filesystem::path& root) override {
    auto page = std::make_shared<Page>();
    page->file = file;
    page->root = root;
    page->loading = !loadedAtOnce;
    pages.push_back(page);
    return std::make_unique<Handle>(page);
  }

  bool loadedAtOnce = false;
  std::vector<std::shared_ptr<Page>> pages;

 private:
  class Handle final : public ExportedPage {
   public:
    explicit Handle(std::shared_ptr<Page> page) : page_(std::move(page)) {}
    ~Handle() override { page_->open = false; }
    bool isLoading() const override { return page_->loading; }
    void run(std::string_view body, PageCompletion done) override {
      page_->scripts.emplace_back(body);
      page_->pending = std::move(done);
    }

   private:
    std::shared_ptr<Page> page_;
  };
};

}  // namespace zorla::testing
