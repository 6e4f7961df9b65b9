#include "platform/process/GioProcessRunner.h"

#include <gio/gio.h>

#include <csignal>
#include <memory>
#include <utility>

#include "platform/GRef.h"

namespace zorla {

namespace {

constexpr gsize kChunk = 65536;

// One child: its input, what it has written so far, and how many of the
// four parts (input written, output and error drained, exit) are still open.
struct Child {
  MainQueue& queue;
  GRef<GSubprocess> process;
  std::function<void(ProcessResult)> done;
  std::string input;
  ProcessResult result;
  int open = 4;

  void finished() {
    if (--open > 0) return;
    queue.post([done = std::move(done), result = std::move(result)] { done(result); });
  }
};

// One asynchronous operation's hold on its child.
struct Part {
  std::shared_ptr<Child> child;
  GInputStream* stream = nullptr;
  std::string* into = nullptr;
};

void readMore(std::unique_ptr<Part> part);

void chunkRead(GObject* source, GAsyncResult* res, gpointer data) noexcept {
  std::unique_ptr<Part> part{static_cast<Part*>(data)};
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), res, nullptr);
  gsize size = 0;
  const auto* chunk = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
  if (size == 0) {
    if (bytes) g_bytes_unref(bytes);
    return part->child->finished();
  }
  // Kept up to the bound; the rest is read and dropped, so the child never
  // stalls on a full pipe.
  std::size_t room = GioProcessRunner::kMaxOutput - std::min(part->into->size(), GioProcessRunner::kMaxOutput);
  part->into->append(chunk, std::min<std::size_t>(size, room));
  g_bytes_unref(bytes);
  readMore(std::move(part));
}

void readMore(std::unique_ptr<Part> part) {
  GInputStream* stream = part->stream;
  g_input_stream_read_bytes_async(stream, kChunk, G_PRIORITY_DEFAULT, nullptr, chunkRead, part.release());
}

void inputWritten(GObject* source, GAsyncResult* res, gpointer data) noexcept {
  std::unique_ptr<Part> part{static_cast<Part*>(data)};
  // A child that exits without reading all of its input is not a failure of
  // ours; its status says how it went.
  g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), res, nullptr, nullptr);
  g_output_stream_close(G_OUTPUT_STREAM(source), nullptr, nullptr);
  part->child->finished();
}

void exited(GObject* source, GAsyncResult* res, gpointer data) noexcept {
  std::unique_ptr<Part> part{static_cast<Part*>(data)};
  auto* process = G_SUBPROCESS(source);
  int& status = part->child->result.status;
  if (!g_subprocess_wait_finish(process, res, nullptr)) {
    status = -1;
  } else if (g_subprocess_get_if_exited(process)) {
    status = g_subprocess_get_exit_status(process);
  } else if (g_subprocess_get_if_signaled(process)) {
    status = 128 + g_subprocess_get_term_sig(process);
  } else {
    status = -1;
  }
  part->child->finished();
}

}  // namespace

GioProcessRunner::GioProcessRunner(MainQueue& queue) : queue_(queue) { std::signal(SIGPIPE, SIG_IGN); }

Result<void> GioProcessRunner::run(std::vector<std::string> argv, std::filesystem::path folder, std::string input,
                                   std::function<void(ProcessResult)> done) {
  std::vector<const gchar*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  auto launcher = GRef<GSubprocessLauncher>::adopt(g_subprocess_launcher_new(
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                    G_SUBPROCESS_FLAGS_STDERR_PIPE)));
  g_subprocess_launcher_set_cwd(launcher.get(), folder.c_str());
  GError* error = nullptr;
  auto process = GRef<GSubprocess>::adopt(g_subprocess_launcher_spawnv(launcher.get(), args.data(), &error));
  if (!process) {
    Error failed = Error::own(error ? error->message : "The program could not be started.", 1);
    if (error) g_error_free(error);
    return failed;
  }
  auto child = std::make_shared<Child>(Child{queue_, process, std::move(done), std::move(input), {}});
  // Input, output and error are served at once on the main context, so a
  // child that fills one pipe while we wait on another cannot stall.
  GOutputStream* in = g_subprocess_get_stdin_pipe(process.get());
  g_output_stream_write_all_async(in, child->input.data(), child->input.size(), G_PRIORITY_DEFAULT, nullptr,
                                  inputWritten, new Part{child});
  readMore(std::make_unique<Part>(Part{child, g_subprocess_get_stdout_pipe(process.get()), &child->result.output}));
  readMore(std::make_unique<Part>(Part{child, g_subprocess_get_stderr_pipe(process.get()), &child->result.error}));
  g_subprocess_wait_async(process.get(), nullptr, exited, new Part{child});
  return {};
}

}  // namespace zorla
