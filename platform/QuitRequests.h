#pragma once
// Every way of asking the application to quit ends in Studio::terminate: the
// "app.quit" action with its shortcut Control+Q, and SIGTERM and SIGINT,
// which would otherwise end the process without asking about unsaved work.
#include <gtk/gtk.h>

#include <memory>

#include "main/studio/Studio.h"

namespace zorla {

class QuitRequests {
 public:
  static constexpr const char* kAction = "quit";
  static constexpr const char* kShortcut = "<Control>q";

  QuitRequests(GtkApplication* application, std::weak_ptr<Studio> studio);
  ~QuitRequests();
  QuitRequests(const QuitRequests&) = delete;
  QuitRequests& operator=(const QuitRequests&) = delete;

 private:
  static void onQuit(GSimpleAction*, GVariant*, gpointer self) noexcept;
  static gboolean onSignal(gpointer self) noexcept;
  void quit();

  GtkApplication* application_;
  std::weak_ptr<Studio> studio_;
  guint terminateSource_ = 0;
  guint interruptSource_ = 0;
};

}  // namespace zorla
