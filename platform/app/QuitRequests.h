#pragma once
// Every way of asking the application to quit ends in Studio::terminate: the
// "app.quit" action (the desktop's own quit request), and SIGTERM and SIGINT,
// which would otherwise end the process without asking about unsaved work.
// Control+Q is the menu bar's Quit item; the action binds no key of its own,
// so no key is bound twice.
#include <gtk/gtk.h>

#include <memory>

#include "main/studio/Studio.h"

namespace zorla {

class QuitRequests {
 public:
  static constexpr const char* kAction = "quit";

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
