/*
 * Builds the web port first because the window port takes its widget, then hands both to the
 * caller as owner.
 */
#include "platform/GtkWindowFactory.h"

#include "platform/GtkWindowPort.h"
#include "platform/web/GtkWebPort.h"

namespace zorla {

WindowParts GtkWindowFactory::makeDocumentWindow(const WindowSpec& spec) {
  WebKitNetworkSession* session = webkit_network_session_get_default();
  if (spec.ephemeralStore) {
    // Created on first need; ephemeral_ owns it, and session only borrows it.
    if (!ephemeral_) ephemeral_ = GRef<WebKitNetworkSession>::adopt(webkit_network_session_new_ephemeral());
    session = ephemeral_.get();
  }
  auto web = std::make_unique<GtkWebPort>(queue_, session);
  auto window = std::make_unique<GtkWindowPort>(queue_, application_, spec, web->widget());
  return WindowParts{std::move(window), std::move(web)};
}

}  // namespace zorla
