/*
 * The action and both signal sources carry this object as their data and end in quit(). The
 * destructor removes all three, so none can call into a destroyed object. The application is a
 * plain pointer and must outlive this object.
 */
#include "platform/app/QuitRequests.h"

#include <glib-unix.h>

#include <csignal>
#include <string>

namespace zorla {

QuitRequests::QuitRequests(GtkApplication* application, std::weak_ptr<Studio> studio)
    : application_(application), studio_(std::move(studio)) {
  GSimpleAction* action = g_simple_action_new(kAction, nullptr);
  g_signal_connect(action, "activate", G_CALLBACK(&QuitRequests::onQuit), this);
  g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action));
  // The action map keeps its own reference.
  g_object_unref(action);
  // The signals arrive on the main loop, as any other request does.
  terminateSource_ = g_unix_signal_add(SIGTERM, &QuitRequests::onSignal, this);
  interruptSource_ = g_unix_signal_add(SIGINT, &QuitRequests::onSignal, this);
}

QuitRequests::~QuitRequests() {
  if (terminateSource_) g_source_remove(terminateSource_);
  if (interruptSource_) g_source_remove(interruptSource_);
  // No pointer to the action was kept, so it is found again by name.
  if (GAction* action = g_action_map_lookup_action(G_ACTION_MAP(application_), kAction)) {
    g_signal_handlers_disconnect_by_data(action, this);
    g_action_map_remove_action(G_ACTION_MAP(application_), kAction);
  }
}

void QuitRequests::onQuit(GSimpleAction*, GVariant*, gpointer self) noexcept { static_cast<QuitRequests*>(self)->quit(); }

gboolean QuitRequests::onSignal(gpointer self) noexcept {
  static_cast<QuitRequests*>(self)->quit();
  // A second signal asks again; during a quit that starts nothing new.
  return G_SOURCE_CONTINUE;
}

void QuitRequests::quit() {
  // Once the Studio is gone, a request does nothing.
  if (auto studio = studio_.lock()) studio->terminate();
}

}  // namespace zorla
