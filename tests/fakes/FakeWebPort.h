#pragma once
// A web view that records what the application asks of it and lets a test
// post page messages and finish page calls.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/ports/WebPort.h"

namespace zorla {

// What the page would receive for one post.
struct PageAnswer {
  bool answered = false;
  int answers = 0;
  std::optional<json::Value> value;
  std::string error;
  bool rejected() const { return answered && !value; }
};

class FakeWebPort final : public WebPort {
 public:
  struct Call {
    std::string body;
    json::Object arguments;
    PageCompletion done;
  };

  void setDelegate(WebPortDelegate* delegate) override { delegate_ = delegate; }
  void installBridge(std::string_view handler, std::string script) override {
    handler_ = std::string(handler);
    script_ = std::move(script);
  }
  void removeBridge(std::string_view handler) override {
    if (handler == handler_) handler_.clear();
  }
  void load(std::string_view url, std::chrono::seconds timeout) override {
    loads_.emplace_back(url);
    timeout_ = timeout;
    uri_ = std::string(url);
  }
  void stopLoading() override { ++stops_; }
  std::string uri() const override { return uri_; }
  void callAsync(std::string_view body, const json::Object& arguments, PageCompletion done) override {
    calls_.push_back(Call{std::string(body), arguments, std::move(done)});
    if (onCall) onCall(calls_.back());
  }
  void evaluate(std::string_view script, PageCompletion done) override {
    calls_.push_back(Call{std::string(script), {}, std::move(done)});
  }
  void executeEditingCommand(std::string_view command, std::string_view argument = {}) override {
    editingCommands_.emplace_back(argument.empty() ? std::string(command) : std::string(command) + " " + std::string(argument));
  }
  void snapshot(SnapshotCompletion done) override { snapshots.push_back(std::move(done)); }
  // Snapshot requests waiting for the test to answer them, oldest first.
  std::deque<SnapshotCompletion> snapshots;
  const std::vector<std::string>& editingCommands() const { return editingCommands_; }
  Result<int> webProcessIdentifier() const override {
    if (!processId) return Error::own("No web process renders the page.", 2);
    return *processId;
  }
  Result<void> signalWebProcess(int pid, int signal) override {
    if (signalError) return *signalError;
    signals.emplace_back(pid, signal);
    if (onSignal) onSignal(pid, signal);
    return {};
  }
  std::optional<int> gpuProcessIdentifier() const override { return gpuProcessId; }
  Result<void> signalGpuProcess(int pid, int signal) override {
    if (!gpuProcessId || pid != *gpuProcessId) return Error::own("The process no longer draws this page's WebGL.", 4);
    gpuSignals.emplace_back(pid, signal);
    return {};
  }
  void addUserScript(std::string source, bool allFrames) override { userScripts.emplace_back(std::move(source), allFrames); }
  // The GPU process as gpuProcessIdentifier() tells it, the signals sent to
  // it, and the user scripts added, with whether they run in every frame.
  std::optional<int> gpuProcessId;
  std::vector<std::pair<int, int>> gpuSignals;
  std::vector<std::pair<std::string, bool>> userScripts;
  // The page's web process as webProcessIdentifier() tells it; the signals
  // that reached it, what happens when one does, and the error signals fail
  // with when set.
  std::optional<int> processId;
  std::vector<std::pair<int, int>> signals;
  std::function<void(int, int)> onSignal;
  std::optional<Error> signalError;

  // Posts `envelope` as the page's handler would deliver it.
  std::shared_ptr<PageAnswer> postEnvelope(json::Value envelope) {
    auto answer = std::make_shared<PageAnswer>();
    if (!delegate_ || handler_.empty()) return answer;
    delegate_->webDidReceiveMessage(std::move(envelope), BridgeReply([answer](std::optional<json::Value> v, std::string e) {
      answer->answered = true;
      ++answer->answers;
      answer->value = std::move(v);
      answer->error = std::move(e);
    }));
    return answer;
  }
  // Posts `body` the way the injected script does, with `token`.
  std::shared_ptr<PageAnswer> post(std::string_view token, json::Value body) {
    return postEnvelope(json::Object{{"token", token}, {"body", std::move(body)}});
  }
  void startNavigation() {
    if (delegate_) delegate_->webDidStartNavigation();
  }
  void terminateProcess() {
    if (delegate_) delegate_->webProcessDidTerminate();
  }
  // The delegate's decision on a navigation; nullopt when none is attached.
  std::optional<bool> navigate(std::string_view url, NavigationType type) {
    if (!delegate_) return std::nullopt;
    return delegate_->webShouldNavigate(url, type);
  }
  void requestNewWindow(std::string_view url) {
    if (delegate_) delegate_->webRequestsNewWindow(url);
  }
  // window.alert; the flag turns true when the page may go on.
  std::shared_ptr<bool> alert(std::string message) {
    auto done = std::make_shared<bool>(false);
    if (delegate_) delegate_->webRunAlert(std::move(message), [done] { *done = true; });
    return done;
  }
  // A pinch on the view as its gesture reports it.
  void pinch(PinchPhase phase, double scale, double x, double y) {
    if (delegate_) delegate_->webPinch(phase, scale, x, y);
  }
  // What a file input receives; unset until it is answered.
  struct FileAnswer {
    int answers = 0;
    std::optional<std::vector<std::filesystem::path>> files;
  };
  std::shared_ptr<FileAnswer> chooseFiles(bool multiple) {
    auto answer = std::make_shared<FileAnswer>();
    if (delegate_) {
      delegate_->webRunFileChooser(multiple, [answer](std::vector<std::filesystem::path> files) {
        ++answer->answers;
        answer->files = std::move(files);
      });
    }
    return answer;
  }

  void setUri(std::string uri) { uri_ = std::move(uri); }
  const std::string& handler() const { return handler_; }
  const std::string& script() const { return script_; }
  const std::vector<std::string>& loads() const { return loads_; }
  std::chrono::seconds timeout() const { return timeout_; }
  int stops() const { return stops_; }
  std::deque<Call>& calls() { return calls_; }
  // Sees each script call as it is made, for what must hold at that moment.
  std::function<void(const Call&)> onCall;
  bool attached() const { return delegate_ != nullptr; }

 private:
  WebPortDelegate* delegate_ = nullptr;
  std::string handler_;
  std::string script_;
  std::vector<std::string> loads_;
  std::chrono::seconds timeout_{0};
  std::string uri_;
  int stops_ = 0;
  std::deque<Call> calls_;
  std::vector<std::string> editingCommands_;
};

}  // namespace zorla
