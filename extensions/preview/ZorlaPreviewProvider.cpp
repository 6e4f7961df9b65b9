/*
 * Turns a project file into a PDF reply by a bounded read, a parse and a render, then logs one
 * line. The overload with a completion runs the same steps on a new thread and turns standard
 * exceptions into errors. Each started thread leaves a future in tasks_, guarded by mutex_; later
 * requests drop the finished ones and the destructor waits for the rest, which keeps the captured
 * this valid.
 */
#include "extensions/preview/ZorlaPreviewProvider.h"

#include <cerrno>
#include <chrono>
#include <new>
#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>

#include "projectmodel/IxaError.h"
#include "projectmodel/IxaProject.h"
#include "projectmodel/ProjectFileSafety.h"
#include "projectmodel/render/IxaPreview.h"

namespace zorla {

ZorlaPreviewProvider::ZorlaPreviewProvider(std::shared_ptr<LogSink> log) : log_(std::move(log)) {}

ZorlaPreviewProvider::~ZorlaPreviewProvider() {
  std::vector<std::future<void>> running;
  {
    // Only the swap is locked: a completion that requests another preview needs mutex_, and
    // waiting with it held would deadlock.
    std::lock_guard lock(mutex_);
    running.swap(tasks_);
  }
  for (auto& task : running) task.wait();
}

Result<PreviewReply> ZorlaPreviewProvider::providePreview(const FilePreviewRequest& request) {
  auto bytes = ProjectFileSafety::readBounded(request.fileURL);
  if (!bytes) return bytes.error();
  auto project = IxaProject::parse(*bytes);
  if (!project) return project.error();
  std::string pdf = IxaPreview::pdf(*project);
  if (pdf.empty()) return IxaError::invalid();

  const long pages = static_cast<long>(project->pages.size());
  const long size = static_cast<long>(pdf.size());
  PreviewReply reply(contentType, contentSize, std::move(pdf));
  reply.title = project->name;

  if (log_) {
    char message[96];
    std::snprintf(message, sizeof message, "served %ld pages, %ld bytes", pages, size);
    log_->log({logSubsystem, logCategory, message});
  }
  return reply;
}

void ZorlaPreviewProvider::providePreview(FilePreviewRequest request, Completion completion) {
  // completion is copied, not moved, because the path for a thread that did not start still calls
  // it.
  auto serve = [this, request = std::move(request), completion]() {
    Result<PreviewReply> result = IxaError::invalid();
    try {
      result = providePreview(request);
    } catch (const std::bad_alloc&) {
      // Out of memory while rendering: this request fails, the service lives on.
      result = Error::posix(ENOMEM);
    } catch (const std::exception&) {
      result = IxaError::invalid();
    }
    completion(std::move(result));
  };
  // Zero means the task started. A failure is reported after the lock is released, since
  // completion then runs on the calling thread and may call back in.
  int failure = 0;
  {
    std::lock_guard lock(mutex_);
    // Forget the tasks that have finished; the rest are waited for on destruction.
    std::erase_if(tasks_, [](const std::future<void>& task) {
      // A zero wait only polls. A task whose completion is calling in here is not ready yet, so it
      // never erases, and thereby joins, itself.
      return task.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    try {
      tasks_.push_back(std::async(std::launch::async, std::move(serve)));
    } catch (const std::system_error& error) {
      failure = error.code().value() ? error.code().value() : EAGAIN;
    }
  }
  // No thread could be started: the request fails like any other.
  if (failure) completion(Error::posix(failure));
}

}  // namespace zorla
