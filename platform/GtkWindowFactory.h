#pragma once
// Makes document windows: a GtkWebPort inside a GtkWindowPort. Self-test runs
// share one ephemeral network session; other runs use the default one.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "main/ports/MainQueue.h"
#include "main/ports/WindowFactory.h"
#include "platform/GRef.h"

namespace zorla {

class GtkWindowFactory final : public WindowFactory {
 public:
  GtkWindowFactory(MainQueue& queue, GtkApplication* application) : queue_(queue), application_(application) {}
  WindowParts makeDocumentWindow(const WindowSpec& spec) override;

 private:
  MainQueue& queue_;
  GtkApplication* application_;
  GRef<WebKitNetworkSession> ephemeral_;
};

}  // namespace zorla
