/*
 * Checks that the root holds an index.html, creates a LocalServer on it and hands that back behind
 * the EditorServer interface; the port is not bound until start is called.
 */
#include "main/server/LocalEditorServer.h"

#include "main/server/LocalServer.h"

namespace zorla {

namespace {
class LocalEditorServer final : public EditorServer {
 public:
  explicit LocalEditorServer(std::unique_ptr<LocalServer> server) : server_(std::move(server)) {}
  void start(std::function<void(std::optional<Error>)> done) override { server_->start(std::move(done)); }

 private:
  std::unique_ptr<LocalServer> server_;
};
}  // namespace

Error missingEditorBundle() { return Error::own("The editor files are missing.", 1); }

Result<std::unique_ptr<EditorServer>> makeLocalEditorServer(const std::filesystem::path& root) {
  std::error_code ec;
  // The error_code overload makes a failed lookup count as a missing bundle instead of throwing.
  if (!std::filesystem::is_regular_file(root / "index.html", ec)) return missingEditorBundle();
  auto server = LocalServer::create(root);
  if (!server) return server.error();
  return std::unique_ptr<EditorServer>(std::make_unique<LocalEditorServer>(std::move(server.value())));
}

}  // namespace zorla
