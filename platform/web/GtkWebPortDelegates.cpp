// The web view's navigation and UI signals, turned into the delegate's calls.
// WebKitGTK would otherwise show its own dialogs and open windows of its own.
#include <memory>
#include <string>
#include <vector>

#include "platform/web/GtkWebPort.h"

namespace zorla {

namespace {

NavigationType navigationType(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationType::linkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return NavigationType::formSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationType::backForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationType::reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationType::formResubmitted;
    case WEBKIT_NAVIGATION_TYPE_OTHER: return NavigationType::other;
  }
  return NavigationType::other;
}

std::string requestUri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

}  // namespace

gboolean GtkWebPort::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer data) noexcept {
  auto* self = static_cast<GtkWebPort*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    // Responses are always taken, and a request for a new window goes on to
    // "create", where the delegate decides what becomes of it.
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  // A view whose window has gone lets nothing through.
  bool allow = self->delegate_ &&
               self->delegate_->webShouldNavigate(requestUri(action),
                                                  navigationType(webkit_navigation_action_get_navigation_type(action)));
  if (allow) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

GtkWidget* GtkWebPort::onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) noexcept {
  auto* self = static_cast<GtkWebPort*>(data);
  if (self->delegate_) self->delegate_->webRequestsNewWindow(requestUri(action));
  return nullptr;
}

gboolean GtkWebPort::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) noexcept {
  auto* self = static_cast<GtkWebPort*>(data);
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: {
      if (!self->delegate_) return TRUE;
      auto held = GRef<WebKitScriptDialog>::ref(dialog);
      const char* message = webkit_script_dialog_get_message(dialog);
      self->delegate_->webRunAlert(message ? message : "", [held] { webkit_script_dialog_close(held.get()); });
      return TRUE;
    }
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      // No confirm panel exists: the page reads "cancelled" at once.
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      return TRUE;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // No text-input panel exists: with no text set, the page reads null.
      return TRUE;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      // Nobody is asked; the page may be left.
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      return TRUE;
  }
  return TRUE;
}

gboolean GtkWebPort::onRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) noexcept {
  auto* self = static_cast<GtkWebPort*>(data);
  auto held = GRef<WebKitFileChooserRequest>::ref(request);
  if (!self->delegate_) {
    webkit_file_chooser_request_cancel(request);
    return TRUE;
  }
  bool multiple = webkit_file_chooser_request_get_select_multiple(request);
  self->delegate_->webRunFileChooser(multiple, [held](std::vector<std::filesystem::path> files) {
    if (files.empty()) {
      webkit_file_chooser_request_cancel(held.get());
      return;
    }
    std::vector<const char*> paths;
    for (const auto& f : files) paths.push_back(f.c_str());
    paths.push_back(nullptr);
    webkit_file_chooser_request_select_files(held.get(), paths.data());
  });
  return TRUE;
}

}  // namespace zorla
