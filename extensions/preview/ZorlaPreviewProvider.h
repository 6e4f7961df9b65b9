#pragma once
// The preview extension: answers a file preview request with a PDF of the
// project, one page per project page (at most 32), drawn by the project model
// library. Requests share nothing and the provider keeps no state between
// them beyond the tasks still running.
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "extensions/preview/PreviewLog.h"
#include "projectmodel/Result.h"

namespace zorla {

struct PreviewSize {
  double width = 0;
  double height = 0;
  bool operator==(const PreviewSize&) const = default;
};

struct FilePreviewRequest {
  std::filesystem::path fileURL;
};

struct PreviewReply {
  std::string contentType;
  PreviewSize contentSize;
  std::string title;
  // The PDF bytes, exactly as the document was rendered.
  const std::string& data() const { return *data_; }

  PreviewReply(std::string type, PreviewSize size, std::string bytes)
      : contentType(std::move(type)), contentSize(size), data_(std::make_shared<const std::string>(std::move(bytes))) {}

 private:
  std::shared_ptr<const std::string> data_;
};

class ZorlaPreviewProvider {
 public:
  static constexpr const char* logSubsystem = "com.dravenholt.cadrix.qlpreview";
  static constexpr const char* logCategory = "preview";
  static constexpr const char* contentType = "application/pdf";
  static constexpr PreviewSize contentSize{960, 600};

  explicit ZorlaPreviewProvider(std::shared_ptr<LogSink> log);
  // Waits for the requests still being served.
  ~ZorlaPreviewProvider();
  ZorlaPreviewProvider(const ZorlaPreviewProvider&) = delete;
  ZorlaPreviewProvider& operator=(const ZorlaPreviewProvider&) = delete;

  // Serves one request on the calling thread. Fails with the file errors of
  // the bounded read, the reader's errors, or IxaError::invalid() when no
  // document can be rendered. Logs one line per reply, nothing on failure.
  Result<PreviewReply> providePreview(const FilePreviewRequest& request);

  // Serves one request on a thread of its own and calls `completion` there,
  // exactly once, with the reply or the error.
  using Completion = std::function<void(Result<PreviewReply>)>;
  void providePreview(FilePreviewRequest request, Completion completion);

 private:
  std::shared_ptr<LogSink> log_;
  std::mutex mutex_;
  std::vector<std::future<void>> tasks_;
};

}  // namespace zorla
