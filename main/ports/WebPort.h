#pragma once
// A window's web view as the application sees it: the bridge (one injected
// main-frame script and one message handler with reply), page loads, and
// script calls into the page. Completions arrive later on the main queue,
// never from inside the call.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/ports/BridgeReply.h"
#include "main/ports/WebImage.h"
#include "projectmodel/Json.h"
#include "projectmodel/Result.h"

namespace zorla {

// What a page script returned: a value, nullopt for undefined, or the error it
// failed with (see PageError.h).
using PageResult = Result<std::optional<json::Value>>;
using PageCompletion = std::function<void(PageResult)>;
// A picture of the view, or none when it could not be taken.
using SnapshotCompletion = std::function<void(std::optional<WebImage>)>;

// What started a navigation: "other" is a load the application asked for.
enum class NavigationType { linkClicked, formSubmitted, backForward, reload, formResubmitted, other };

// The page's file-input request is answered with the chosen files; none
// cancels it.
using FileChooserAnswer = std::function<void(std::vector<std::filesystem::path>)>;

// A pinch on the view: its scale since it began (1 at the start), about a
// point in the view's coordinates.
enum class PinchPhase { begin, change, end };

class WebPortDelegate {
 public:
  // A post to the bridge's message handler, converted to a JSON value. Every
  // message is answered through `reply`, now or later.
  virtual void webDidReceiveMessage(json::Value message, BridgeReply reply) = 0;
  // A main-frame navigation has started; the page is going away.
  virtual void webDidStartNavigation() = 0;
  // The page's web process ended without being asked to.
  virtual void webProcessDidTerminate() = 0;
  // A navigation of any frame to `url`; false cancels it. Asked once per
  // navigation, before it starts.
  virtual bool webShouldNavigate(std::string_view url, NavigationType type) = 0;
  // The page asked for a new window showing `url` ("" when it gave none);
  // no web view is ever made for it.
  virtual void webRequestsNewWindow(std::string_view url) = 0;
  // window.alert: the page waits until `done` runs.
  virtual void webRunAlert(std::string message, std::function<void()> done) = 0;
  // A file input of the page wants files; `answer` runs exactly once.
  virtual void webRunFileChooser(bool multiple, FileChooserAnswer answer) = 0;
  // A pinch the view took for the page instead of zooming itself.
  virtual void webPinch(PinchPhase phase, double scale, double x, double y) = 0;

 protected:
  ~WebPortDelegate() = default;
};

class WebPort {
 public:
  virtual ~WebPort() = default;

  // nullptr detaches: nothing reaches the old delegate afterwards.
  virtual void setDelegate(WebPortDelegate* delegate) = 0;
  // Registers the message handler `handler` (with reply) in the page's world
  // and adds `script` to run at document start of every main-frame load, in
  // the top frame only.
  virtual void installBridge(std::string_view handler, std::string script) = 0;
  virtual void removeBridge(std::string_view handler) = 0;
  // Starts loading url; a load that has not finished after `timeout` is stopped.
  virtual void load(std::string_view url, std::chrono::seconds timeout) = 0;
  virtual void stopLoading() = 0;
  // The main frame's current address ("" before the first load).
  virtual std::string uri() const = 0;
  // Runs `body` as an async function in the page's world of the main frame,
  // with each member of `arguments` bound to a parameter of that name.
  // `done` may be empty when the answer is not used.
  virtual void callAsync(std::string_view body, const json::Object& arguments, PageCompletion done) = 0;
  // Evaluates an expression in the page's world of the main frame.
  virtual void evaluate(std::string_view script, PageCompletion done) = 0;
  // Pictures the visible part of the page once pending screen updates are
  // drawn.
  virtual void snapshot(SnapshotCompletion done) = 0;
  // Runs one of the web view's own editing commands ("Copy", "Cut", "Paste",
  // "Undo", "Redo", "SelectAll", "InsertText" with its text) on whatever has
  // the page's focus.
  virtual void executeEditingCommand(std::string_view command, std::string_view argument = {}) = 0;
  // The process id, as this process sees it, of the web-content process that
  // renders the page now; an error when it cannot be told.
  virtual Result<int> webProcessIdentifier() const = 0;
  // Sends `signal` to process `pid` only while it is still the one that
  // renders this view's page; an error when it is not or the signal fails.
  virtual Result<void> signalWebProcess(int pid, int signal) = 0;
  // The process id, as this process sees it, of the engine's GPU process
  // that draws this view's WebGL; none when WebGL is not drawn in a GPU
  // process or that process cannot be told.
  virtual std::optional<int> gpuProcessIdentifier() const = 0;
  // Sends `signal` to process `pid` only while it is still that GPU process.
  virtual Result<void> signalGpuProcess(int pid, int signal) = 0;
  // Adds `source` to run at document start of every later load, in the
  // page's world: in every frame when `allFrames`, else in the top frame.
  virtual void addUserScript(std::string source, bool allFrames) = 0;
};

}  // namespace zorla
