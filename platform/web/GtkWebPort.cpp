/*
 * Connects the application to one WebKit view: it loads addresses, runs scripts and editing
 * commands, takes snapshots, and reports navigation, page messages and pinches to the delegate.
 * Asynchronous requests follow one path: a heap record holding the queue and the completion goes
 * to WebKit as callback data, the matching finish function takes it back, and the result is posted
 * to the queue. Messages from the page go the other way, through onMessage() to the delegate, with
 * a reply object that may answer later. A single timer limits a load, and the end of the load, a
 * stop or the next load cancels it.
 */
#include "platform/web/GtkWebPort.h"

#include <utility>

#include "main/bridge/PageScript.h"
#include "main/window/BridgeDispatcher.h"
#include "platform/web/JscConvert.h"

namespace zorla {

// Carries the queue and not the port, so a call that WebKit finishes after the port is gone can
// still deliver its result. The queue has to outlive such calls.
struct GtkWebPort::Pending {
  MainQueue* queue;
  PageCompletion done;

  void finish(PageResult result) {
    if (!done) return;
    // Completions take their turn on the queue, as every port's do.
    queue->post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
  }
};

GtkWebPort::GtkWebPort(MainQueue& queue, WebKitNetworkSession* session)
    : queue_(queue),
      content_(GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new())),
      cancellable_(GRef<GCancellable>::adopt(g_cancellable_new())) {
  prepareWebProcesses();
  // The content manager can be given only at construction, so it is created before the view. The
  // view starts with a floating reference, which view_ takes over.
  view_ = GRef<WebKitWebView>::sink(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager",
                                                                 content_.get(), "network-session", session, nullptr)));
  WebKitSettings* settings = webkit_web_view_get_settings(view_.get());
  webkit_settings_set_enable_fullscreen(settings, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(&GtkWebPort::onLoadChanged), this);
  g_signal_connect(view_.get(), "load-failed", G_CALLBACK(&GtkWebPort::onLoadFailed), this);
  g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(&GtkWebPort::onTerminated), this);
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(&GtkWebPort::onDecidePolicy), this);
  g_signal_connect(view_.get(), "create", G_CALLBACK(&GtkWebPort::onCreate), this);
  g_signal_connect(view_.get(), "script-dialog", G_CALLBACK(&GtkWebPort::onScriptDialog), this);
  g_signal_connect(view_.get(), "run-file-chooser", G_CALLBACK(&GtkWebPort::onRunFileChooser), this);
  zoom_ = gtk_gesture_zoom_new();
  // In the capture phase the gesture sees the touches before the web view handles them.
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(zoom_), GTK_PHASE_CAPTURE);
  g_signal_connect(zoom_, "begin", G_CALLBACK(&GtkWebPort::onZoomBegin), this);
  g_signal_connect(zoom_, "scale-changed", G_CALLBACK(&GtkWebPort::onZoomScale), this);
  g_signal_connect(zoom_, "end", G_CALLBACK(&GtkWebPort::onZoomEnd), this);
  // A cancelled pinch is reported as an end, so the delegate is not left in the middle of one.
  g_signal_connect(zoom_, "cancel", G_CALLBACK(&GtkWebPort::onZoomEnd), this);
  // The view takes ownership of the gesture; zoom_ is borrowed and stays valid as long as the view
  // does.
  gtk_widget_add_controller(GTK_WIDGET(view_.get()), GTK_EVENT_CONTROLLER(zoom_));
}

// A parent widget may keep the view alive after the port, so the handlers that carry this pointer
// are disconnected here. Cancelled calls still finish later, but their callbacks use only their
// own record.
GtkWebPort::~GtkWebPort() {
  cancelLoadTimer();
  g_cancellable_cancel(cancellable_.get());
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  g_signal_handlers_disconnect_by_data(zoom_, this);
}

// Remembers the last scale and centre even without a delegate, since the end of a gesture brings
// no values of its own.
void GtkWebPort::deliverPinch(PinchPhase phase, double scale, double x, double y) {
  pinchScale_ = scale;
  pinchX_ = x;
  pinchY_ = y;
  if (delegate_) delegate_->webPinch(phase, scale, x, y);
}

void GtkWebPort::onZoomBegin(GtkGesture* gesture, GdkEventSequence*, gpointer data) noexcept {
  // Claimed: the pinch is the page's, and WebKit's page zoom stays out of it.
  gtk_gesture_set_state(gesture, GTK_EVENT_SEQUENCE_CLAIMED);
  double x = 0, y = 0;
  gtk_gesture_get_bounding_box_center(gesture, &x, &y);
  // The scale is relative to the start of the pinch, so it begins at 1. Fingers that go from 100
  // apart to 150 report 1.5.
  static_cast<GtkWebPort*>(data)->deliverPinch(PinchPhase::begin, 1, x, y);
}

void GtkWebPort::onZoomScale(GtkGestureZoom* gesture, double scale, gpointer data) noexcept {
  auto* self = static_cast<GtkWebPort*>(data);
  // Starts from the last known centre, which stays in use if GTK cannot give a new one.
  double x = self->pinchX_, y = self->pinchY_;
  gtk_gesture_get_bounding_box_center(GTK_GESTURE(gesture), &x, &y);
  self->deliverPinch(PinchPhase::change, scale, x, y);
}

void GtkWebPort::onZoomEnd(GtkGesture*, GdkEventSequence*, gpointer data) noexcept {
  auto* self = static_cast<GtkWebPort*>(data);
  self->deliverPinch(PinchPhase::end, self->pinchScale_, self->pinchX_, self->pinchY_);
}

void GtkWebPort::installBridge(std::string_view handler, std::string script) {
  handler_ = std::string(handler);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), handler_.c_str(), nullptr);
  // The name after the colons is the signal's detail, so messages sent to another handler do not
  // arrive at onMessage().
  std::string signal = "script-message-with-reply-received::" + handler_;
  g_signal_connect(content_.get(), signal.c_str(), G_CALLBACK(&GtkWebPort::onMessage), this);
  // Injected at document start, so the script has run before the page's own scripts do, and in the
  // top frame only. The two nulls are the lists of allowed and blocked addresses; without them the
  // script applies to any page.
  auto user = GRef<WebKitUserScript>::adopt(webkit_user_script_new(
      script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
      nullptr));
  webkit_user_content_manager_add_script(content_.get(), user.get());
}

// Takes effect for documents loaded after the call; one that is already open does not get the
// script.
void GtkWebPort::addUserScript(std::string source, bool allFrames) {
  auto user = GRef<WebKitUserScript>::adopt(webkit_user_script_new(
      source.c_str(), allFrames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(content_.get(), user.get());
}

void GtkWebPort::removeBridge(std::string_view handler) {
  std::string name(handler);
  webkit_user_content_manager_unregister_script_message_handler(content_.get(), name.c_str(), nullptr);
  // Removes the scripts from addUserScript() along with the bridge's own, so a caller that still
  // needs them has to add them again.
  webkit_user_content_manager_remove_all_scripts(content_.get());
  g_signal_handlers_disconnect_by_func(content_.get(), reinterpret_cast<gpointer>(&GtkWebPort::onMessage), this);
  if (name == handler_) handler_.clear();
}

gboolean GtkWebPort::onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer data) noexcept {
  auto* self = static_cast<GtkWebPort*>(data);
  // The delegate may answer after this handler has returned, so the reply and the script context
  // are held by references that live as long as the answer does.
  auto replyRef = GRef<WebKitScriptMessageReply>::ref(reply);
  auto context = GRef<JSCContext>::ref(jsc_value_get_context(value));
  // A result, when present, settles the page's promise with that value; otherwise the promise is
  // rejected with the error text.
  BridgeReply answer([replyRef, context](std::optional<json::Value> result, std::string error) {
    if (result) {
      auto js = JscConvert::toJsc(context.get(), *result);
      webkit_script_message_reply_return_value(replyRef.get(), js.get());
    } else {
      webkit_script_message_reply_return_error_message(replyRef.get(), error.c_str());
    }
  });
  auto converted = JscConvert::toJson(value);
  // The conversion can fail outright or succeed without a value. Both are rejected, as is a
  // message with no delegate to take it, so the page is not left waiting.
  if (!self->delegate_ || !converted || !converted->has_value()) {
    answer.reject(std::string(BridgeDispatcher::kInvalidRequest));
    return TRUE;
  }
  self->delegate_->webDidReceiveMessage(std::move(**converted), answer);
  // TRUE tells WebKit that the reply is taken care of, even if it comes later.
  return TRUE;
}

void GtkWebPort::load(std::string_view url, std::chrono::seconds timeout) {
  // The previous load's timer has to go first, or it could stop this new load when it fires.
  cancelLoadTimer();
  std::string address(url);
  webkit_web_view_load_uri(view_.get(), address.c_str());
  // The timer's function holds only a weak pointer to life_, so it can tell that the port is gone
  // before touching any member.
  std::weak_ptr<int> alive = life_;
  loadTimer_ = queue_.after(timeout, [this, alive] {
    if (alive.expired()) return;
    // The timer has fired, so its id is forgotten and cancelLoadTimer() does not later cancel a
    // spent one.
    loadTimer_.reset();
    // A page that has not arrived in time is given up, as a request
    // timeout would.
    if (webkit_web_view_is_loading(view_.get())) webkit_web_view_stop_loading(view_.get());
  });
}

// Does nothing when no timer is running, so it can be called from any path that ends a load.
void GtkWebPort::cancelLoadTimer() {
  if (loadTimer_) queue_.cancel(*loadTimer_);
  loadTimer_.reset();
}

void GtkWebPort::stopLoading() {
  cancelLoadTimer();
  webkit_web_view_stop_loading(view_.get());
}

std::string GtkWebPort::uri() const {
  const char* u = webkit_web_view_get_uri(view_.get());
  // WebKit gives null until something has been loaded, and a string cannot be built from that.
  return u ? u : "";
}

void GtkWebPort::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) noexcept {
  auto* self = static_cast<GtkWebPort*>(data);
  if (event == WEBKIT_LOAD_STARTED && self->delegate_) self->delegate_->webDidStartNavigation();
  // The started and finished events matter here; redirects and commits pass without effect, so the
  // time limit covers the whole load.
  if (event == WEBKIT_LOAD_FINISHED) self->cancelLoadTimer();
}

gboolean GtkWebPort::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) noexcept {
  static_cast<GtkWebPort*>(data)->cancelLoadTimer();
  // FALSE leaves the failure to WebKit's own handling, which shows its error page.
  return FALSE;
}

void GtkWebPort::onTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) noexcept {
  auto* self = static_cast<GtkWebPort*>(data);
  // The application itself ended the process, so this is not reported as a crash.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  if (self->delegate_) self->delegate_->webProcessDidTerminate();
}

void GtkWebPort::callAsync(std::string_view body, const json::Object& arguments, PageCompletion done) {
  auto pending = std::make_unique<Pending>(Pending{&queue_, std::move(done)});
  auto script = PageScript::withArguments(body, arguments);
  // Arguments that cannot be put into the script still answer through the queue, so the caller
  // sees a failure the same way as one from WebKit.
  if (!script) return pending->finish(script.error());
  webkit_web_view_call_async_javascript_function(view_.get(), script->data(), static_cast<gssize>(script->size()),
                                                 nullptr, nullptr, nullptr, cancellable_.get(),
                                                 &GtkWebPort::finishCall, pending.release());
}

void GtkWebPort::evaluate(std::string_view script, PageCompletion done) {
  auto pending = std::make_unique<Pending>(Pending{&queue_, std::move(done)});
  // The length is passed along, so the view need not end in a null byte.
  webkit_web_view_evaluate_javascript(view_.get(), script.data(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, cancellable_.get(), &GtkWebPort::finishEvaluate, pending.release());
}

void GtkWebPort::executeEditingCommand(std::string_view command, std::string_view argument) {
  std::string name(command);
  // An empty argument counts as none and uses the plain call, so a command cannot be given an
  // empty value this way.
  if (argument.empty()) return webkit_web_view_execute_editing_command(view_.get(), name.c_str());
  std::string value(argument);
  webkit_web_view_execute_editing_command_with_argument(view_.get(), name.c_str(), value.c_str());
}

namespace {

struct PendingSnapshot {
  MainQueue* queue;
  SnapshotCompletion done;
};

// The texture's pixels in Cairo's ARGB32 layout, which is what
// gdk_texture_download writes.
std::optional<WebImage> download(GdkTexture* texture) {
  if (!texture) return std::nullopt;
  WebImage image;
  image.width = gdk_texture_get_width(texture);
  image.height = gdk_texture_get_height(texture);
  // A texture without an area counts as no image, and the sizes below are therefore positive.
  if (image.width <= 0 || image.height <= 0) return std::nullopt;
  // One element holds one pixel of four bytes. An 800 by 600 texture needs 480,000 elements, and
  // its rows are 3,200 bytes apart. The factors are widened before multiplying, so the product is
  // not limited to the range of int.
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  gdk_texture_download(texture, reinterpret_cast<guchar*>(image.pixels.data()),
                       static_cast<gsize>(image.width) * 4);
  return image;
}

// A failed or cancelled snapshot has a null texture, which download() turns into an empty image;
// the completion is called in that case too, without the error's text.
void finishSnapshot(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<PendingSnapshot> pending(static_cast<PendingSnapshot*>(data));
  GError* error = nullptr;
  auto texture = GRef<GdkTexture>::adopt(webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error));
  if (error) g_error_free(error);
  auto image = download(texture.get());
  pending->queue->post([done = std::move(pending->done), image = std::move(image)]() mutable { done(std::move(image)); });
}

}  // namespace

void GtkWebPort::snapshot(SnapshotCompletion done) {
  auto pending = std::make_unique<PendingSnapshot>(PendingSnapshot{&queue_, std::move(done)});
  // Captures what is scrolled into view, not the whole document.
  webkit_web_view_get_snapshot(view_.get(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                               cancellable_.get(), &finishSnapshot, pending.release());
}

// Also runs when the destructor cancels the call. The error then goes through scriptResult(), so
// the completion gets an answer as with other failures.
void GtkWebPort::finishCall(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  auto value = GRef<JSCValue>::adopt(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error));
  pending->finish(JscConvert::scriptResult(value.get(), error));
}

// Kept apart from finishCall() because WebKit requires the finish function that belongs to the
// call that was started; the record is handled the same way.
void GtkWebPort::finishEvaluate(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  auto value =
      GRef<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
  pending->finish(JscConvert::scriptResult(value.get(), error));
}

}  // namespace zorla
