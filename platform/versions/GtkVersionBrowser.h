#pragma once
// The version browser's window on GTK 4: a modal window transient for the
// document window, with the list of versions on the left (240 wide), the
// preview's pages drawn by poppler and scaled to the column's width on the
// right, and the detail line, Done and Restore below. Escape is Done, Return
// is Restore while it is enabled.
#include <gtk/gtk.h>
#include <poppler.h>

#include <memory>
#include <string>
#include <vector>

#include "main/ports/VersionBrowserView.h"
#include "platform/GRef.h"

namespace zorla {

class GtkVersionBrowser final : public VersionBrowserView {
 public:
  static constexpr int kWidth = 860;
  static constexpr int kHeight = 560;
  static constexpr int kMinWidth = 620;
  static constexpr int kMinHeight = 420;
  static constexpr int kListWidth = 240;

  explicit GtkVersionBrowser(VersionBrowserViewDelegate& delegate);
  ~GtkVersionBrowser() override;
  GtkVersionBrowser(const GtkVersionBrowser&) = delete;
  GtkVersionBrowser& operator=(const GtkVersionBrowser&) = delete;

  void setRows(const std::vector<std::string>& titles) override;
  void selectRow(int row) override;
  Result<int> showPreview(std::string pdf) override;
  void clearPreview() override;
  void setRestoreEnabled(bool enabled) override;
  void setDetail(const std::string& text) override;
  void present(WindowPort& parent) override;
  void close() override;
  std::string kind() const override;

  GtkWindow* gtkWindow() const { return window_; }

 private:
  static void onRowSelected(GtkListBox*, GtkListBoxRow* row, gpointer self) noexcept;
  static void onDone(GtkButton*, gpointer self) noexcept;
  static void onRestore(GtkButton*, gpointer self) noexcept;
  static gboolean onCloseRequest(GtkWindow*, gpointer self) noexcept;
  static gboolean onKey(GtkEventControllerKey*, guint keyval, guint, GdkModifierType, gpointer self) noexcept;

  VersionBrowserViewDelegate& delegate_;
  // Owned by GTK's list of toplevels until close() destroys it.
  GtkWindow* window_ = nullptr;
  GtkWidget* list_ = nullptr;
  GtkWidget* pages_ = nullptr;
  GtkWidget* detail_ = nullptr;
  GtkWidget* done_ = nullptr;
  GtkWidget* restore_ = nullptr;
  GtkEventController* keys_ = nullptr;
  GRef<PopplerDocument> document_;
  bool selecting_ = false;
  bool closed_ = false;
};

class GtkVersionBrowsers final : public VersionBrowserViews {
 public:
  std::unique_ptr<VersionBrowserView> make(VersionBrowserViewDelegate& delegate) override {
    return std::make_unique<GtkVersionBrowser>(delegate);
  }
};

}  // namespace zorla
