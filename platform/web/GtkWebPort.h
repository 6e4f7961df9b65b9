#pragma once
// A window's web view on WebKitGTK 6.0: one user content manager per view,
// the bridge's handler with reply and its main-frame user script, page calls
// in the page's world, and the load timer.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "main/ports/MainQueue.h"
#include "main/ports/WebPort.h"
#include "platform/GRef.h"

namespace zorla {

class GtkWebPort final : public WebPort {
 public:
  // `session` is the website data store: the shared ephemeral one of
  // self-test runs, or the default persistent one.
  GtkWebPort(MainQueue& queue, WebKitNetworkSession* session);
  ~GtkWebPort() override;
  GtkWebPort(const GtkWebPort&) = delete;
  GtkWebPort& operator=(const GtkWebPort&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
  WebKitWebView* view() const { return view_.get(); }

  void setDelegate(WebPortDelegate* delegate) override { delegate_ = delegate; }
  void installBridge(std::string_view handler, std::string script) override;
  void removeBridge(std::string_view handler) override;
  void load(std::string_view url, std::chrono::seconds timeout) override;
  void stopLoading() override;
  std::string uri() const override;
  void callAsync(std::string_view body, const json::Object& arguments, PageCompletion done) override;
  void evaluate(std::string_view script, PageCompletion done) override;
  void executeEditingCommand(std::string_view command, std::string_view argument = {}) override;
  void snapshot(SnapshotCompletion done) override;
  // Web-process identity (GtkWebPortProcess.cpp): our web-process extension
  // names each web process after its page; see main/selftest/WebProcessTag.h.
  Result<int> webProcessIdentifier() const override;
  Result<void> signalWebProcess(int pid, int signal) override;
  std::optional<int> gpuProcessIdentifier() const override;
  Result<void> signalGpuProcess(int pid, int signal) override;
  void addUserScript(std::string source, bool allFrames) override;
  // Points WebKit at that extension; once, before the first web view.
  static void prepareWebProcesses();
  // Where the view's pinch gesture delivers: the phase, the scale since the
  // pinch began and its centre in the view's coordinates, to the delegate.
  // Test displays have no touch devices, so GUI tests feed pinches here.
  void deliverPinch(PinchPhase phase, double scale, double x, double y);

 private:
  struct Pending;
  static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer self) noexcept;
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept;
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) noexcept;
  static void onTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) noexcept;
  // Navigation and UI delegation (GtkWebPortDelegates.cpp).
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self) noexcept;
  static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) noexcept;
  static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) noexcept;
  static gboolean onRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self) noexcept;
  // The pinch gesture, taken in the capture phase so the view's own zoom
  // never sees it.
  static void onZoomBegin(GtkGesture* gesture, GdkEventSequence*, gpointer self) noexcept;
  static void onZoomScale(GtkGestureZoom* gesture, double scale, gpointer self) noexcept;
  static void onZoomEnd(GtkGesture* gesture, GdkEventSequence*, gpointer self) noexcept;
  static void finishCall(GObject* source, GAsyncResult* result, gpointer data) noexcept;
  static void finishEvaluate(GObject* source, GAsyncResult* result, gpointer data) noexcept;
  void cancelLoadTimer();

  MainQueue& queue_;
  GRef<WebKitUserContentManager> content_;
  GRef<WebKitWebView> view_;
  GRef<GCancellable> cancellable_;
  WebPortDelegate* delegate_ = nullptr;
  // Owned by the view; the last scale and centre end the pinch.
  GtkGesture* zoom_ = nullptr;
  double pinchScale_ = 1, pinchX_ = 0, pinchY_ = 0;
  std::string handler_;
  std::optional<TimerId> loadTimer_;
  // Tasks posted by this port check it is still alive through this token.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace zorla
