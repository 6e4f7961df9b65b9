#pragma once
// A version browser window that records what it is told to draw and lets the
// test act as the person in front of it.
#include <memory>
#include <string>
#include <vector>

#include "main/ports/VersionBrowserView.h"

namespace zorla {

class FakeVersionBrowserView final : public VersionBrowserView {
 public:
  explicit FakeVersionBrowserView(VersionBrowserViewDelegate& delegate) : delegate(&delegate) {}

  void setRows(const std::vector<std::string>& titles) override { rows = titles; }
  void selectRow(int row) override { selected = row; }
  Result<int> showPreview(std::string pdf) override {
    if (!previewAnswer) return previewAnswer.error();
    preview = std::move(pdf);
    return previewAnswer;
  }
  void clearPreview() override { preview.clear(); }
  void setRestoreEnabled(bool enabled) override { restoreEnabled = enabled; }
  void setDetail(const std::string& text) override { detail = text; }
  void present(WindowPort& parent) override { presentedOn = &parent; }
  void close() override { closed = true; }
  std::string kind() const override { return "FakeVersionBrowser"; }

  // As the person would: each reaches the delegate only while open.
  void choose(int row) {
    selected = row;
    if (!closed) delegate->versionRowSelected(row);
  }
  void pressEscape() {
    if (!closed) delegate->versionBrowserDone();
  }
  void pressReturn() {
    if (!closed) delegate->versionBrowserRestore();
  }

  VersionBrowserViewDelegate* delegate;
  // What showPreview answers for any document.
  Result<int> previewAnswer = 1;
  std::vector<std::string> rows;
  int selected = -1;
  std::string preview;
  bool restoreEnabled = false;
  std::string detail;
  WindowPort* presentedOn = nullptr;
  bool closed = false;
};

class FakeVersionBrowserViews final : public VersionBrowserViews {
 public:
  std::unique_ptr<VersionBrowserView> make(VersionBrowserViewDelegate& delegate) override {
    auto view = std::make_unique<FakeVersionBrowserView>(delegate);
    view->previewAnswer = previewAnswer;
    made.push_back(view.get());
    return view;
  }
  Result<int> previewAnswer = 1;
  // Every view made, still owned by its browser.
  std::vector<FakeVersionBrowserView*> made;
};

}  // namespace zorla
