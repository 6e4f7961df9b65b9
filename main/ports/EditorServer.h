#pragma once
// The loopback server that serves the editor bundle to the windows.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "projectmodel/Error.h"
#include "projectmodel/Result.h"

namespace zorla {

class EditorServer {
 public:
  virtual ~EditorServer() = default;
  // Starts listening; `done` runs once, on any thread, with the start error
  // or nothing when the server is ready.
  virtual void start(std::function<void(std::optional<Error>)> done) = 0;
};

// Makes the server for the bundle folder `root`, or says why it cannot.
using EditorServerFactory = std::function<Result<std::unique_ptr<EditorServer>>(const std::filesystem::path& root)>;

}  // namespace zorla
