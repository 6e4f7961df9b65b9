#pragma once
// Save and open panels on GTK 4.8 (which has no GtkFileDialog): a modal
// GtkFileChooserDialog, transient for its window when it is a sheet and
// destroyed with it. Cancel, Escape, the close button and the window going
// away all end a panel as cancelled.
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "main/ports/MainQueue.h"
#include "main/ports/Panels.h"
#include "platform/FreeStandingDialogs.h"
#include "platform/GRef.h"

namespace zorla {

class GtkPanels final : public Panels {
 public:
  explicit GtkPanels(MainQueue& queue) : queue_(queue) {}
  ~GtkPanels() override;
  GtkPanels(const GtkPanels&) = delete;
  GtkPanels& operator=(const GtkPanels&) = delete;

  PanelId beginSavePanel(WindowPort& window, SavePanelRequest request, PanelDone done) override;
  PanelId beginOpenPanel(WindowPort* window, OpenPanelRequest request, PanelDone done) override;
  void cancelPanel(PanelId id) override;
  bool hasPanel(const WindowPort& window) const override;

  // Where a Save panel opens when its request names no folder: the folder of
  // the last file a panel chose while it still exists, else the user's
  // documents folder, else home; never the process's working folder.
  static std::filesystem::path startFolder(const std::optional<std::filesystem::path>& lastUsed,
                                           const std::optional<std::filesystem::path>& documents,
                                           const std::filesystem::path& home);

 private:
  struct Open {
    GtkPanels* panels;
    PanelId id;
    const WindowPort* owner;
    GRef<GtkWindow> dialog;
    PanelDone done;
    bool save;
  };
  PanelId begin(const WindowPort* owner, bool save, GtkWidget* dialog, PanelDone done);
  static void onResponse(GtkDialog* dialog, int response, gpointer data) noexcept;
  static void onDestroy(GtkWidget* dialog, gpointer data) noexcept;
  void finish(PanelId id, PanelAnswer answer);

  static constexpr std::chrono::milliseconds kDestroyAfter{5000};
  static void onToplevelsChanged(GListModel* list, guint position, guint removed, guint added, gpointer self) noexcept;
  static void onEndedDestroyed(GtkWidget* dialog, gpointer self) noexcept;
  // Destroys a window that GTK opened over a panel that has already ended.
  void closeIfOverEnded(GtkWindow* window);
  void forget(GtkWindow* ended);

  MainQueue& queue_;
  FreeStandingDialogs freeStanding_{queue_};
  std::map<PanelId, std::unique_ptr<Open>> open_;
  // Panels that have ended, hidden until they are destroyed.
  std::vector<GRef<GtkWindow>> ended_;
  GListModel* toplevels_ = nullptr;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  PanelId nextId_ = 0;
  // The folder of the last file chosen in any panel of this process.
  std::optional<std::filesystem::path> lastFolder_;
};

}  // namespace zorla
