/*
 * Stands in for GDK's entry point for starting drags and, when the dragged content holds an image,
 * adds a file to what a drop target can ask for. The interposed function at the end looks up the
 * window's delegate, hands it a WebImageSource and wraps the promise it answers with in a GObject
 * content provider. Nothing is written to disk when the drag starts: the first request for the URI
 * list triggers the write, and requests arriving meanwhile wait for the same file. Completion runs
 * through GIO callbacks, so each asynchronous step owns a heap record or a reference that its
 * callback takes back.
 */
#include "platform/drops/PageDrags.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gio/gunixoutputstream.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main/delivery/SharedFileCopy.h"
#include "main/drops/NamedFilePromise.h"
#include "platform/GRef.h"

// What the provider type and the exported entry below share; this file's own.
namespace zorla::drags {

constexpr const char* kUriList = "text/uri-list";

// Holds bare pointers and owns neither side, so a window must be detached before it or its
// delegate is destroyed.
std::map<GtkWindow*, DragDropDelegate*>& delegates() {
  static std::map<GtkWindow*, DragDropDelegate*> map;
  return map;
}

std::size_t calls = 0;

// WebKit's content as a file: its image serialized to `type`.
class WebImageSource final : public FilePromiseSource {
 public:
  // Takes its own reference on the content, since the file may be requested long after the call
  // that began the drag has returned.
  WebImageSource(GdkContentProvider* content, std::string type)
      : content_(GRef<GdkContentProvider>::ref(content)), type_(std::move(type)) {}

  // Learns the dragged URL, which gives the web view's name, while the drag
  // is still under way.
  static void fetchUrl(const std::shared_ptr<WebImageSource>& self) {
    auto stream = GRef<GOutputStream>::adopt(g_memory_output_stream_new_resizable());
    // Freed by urlWritten, which GIO calls exactly once, on success or failure.
    auto* pending = new Pending{self, stream};
    gdk_content_provider_write_mime_type_async(self->content_.get(), kUriList, stream.get(), G_PRIORITY_DEFAULT,
                                               nullptr, &WebImageSource::urlWritten, pending);
  }

  // Until urlWritten has stored a URL, or if the fetch fails, url_ is empty and the name is made
  // from the type and an empty string.
  std::string fileName(std::string_view type) override { return NamedFilePromise::webName(url_, type); }
  std::string type() const override { return type_; }

  // Creates the file, then fills it in one of two ways: the provider writes the bytes itself when
  // it offers type_, otherwise an image object is fetched and serialized. Both end in written,
  // which reports to the completion.
  void write(const std::filesystem::path& path, WriteCompletion completion) override {
    // O_EXCL makes an existing file an error instead of overwriting it, and that error reaches the
    // completion as the errno. Only the owner can read or write the new file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return completion(Error::posix(errno));
    // TRUE gives the descriptor to the stream, so closing the stream closes fd; nothing else may
    // close it.
    auto stream = GRef<GOutputStream>::adopt(g_unix_output_stream_new(fd, TRUE));
    auto* writing = new Writing{path, fd, stream, std::move(completion), false};
    GdkContentFormats* formats = gdk_content_provider_ref_formats(content_.get());
    const bool offered = gdk_content_formats_contain_mime_type(formats, type_.c_str());
    GType image = G_TYPE_INVALID;
    // The first match wins: content that offers both a texture and a pixbuf is read as a texture.
    for (GType t : {GDK_TYPE_TEXTURE, GDK_TYPE_PIXBUF}) {
      if (image == G_TYPE_INVALID && gdk_content_formats_contain_gtype(formats, t)) image = t;
    }
    gdk_content_formats_unref(formats);
    // When there is neither the type nor an image object, the provider is still asked, so that its
    // error arrives through written, which also removes the empty file.
    if (offered || image == G_TYPE_INVALID) {
      return gdk_content_provider_write_mime_type_async(content_.get(), type_.c_str(), stream.get(),
                                                        G_PRIORITY_DEFAULT, nullptr, &WebImageSource::written, writing);
    }
    // WebKit offers the image as an object; GDK's serializer makes the bytes.
    GValue value = G_VALUE_INIT;
    // The type set here tells the provider which object to hand out, so it must be one found in
    // the formats above.
    g_value_init(&value, image);
    GError* error = nullptr;
    if (!gdk_content_provider_get_value(content_.get(), &value, &error)) {
      Error failure = Error::own(error && error->message ? error->message : "The image could not be read.", 3);
      g_clear_error(&error);
      g_value_unset(&value);
      // No asynchronous call has been started, so written will never run: the record is taken back
      // here, the stream closed and the empty file removed before the error is reported.
      std::unique_ptr<Writing> failed(writing);
      g_output_stream_close(stream.get(), nullptr, nullptr);
      ::unlink(path.c_str());
      return failed->completion(failure);
    }
    // Must be set before the call, because written picks the matching finish function by it.
    writing->serialized = true;
    gdk_content_serialize_async(stream.get(), type_.c_str(), &value, G_PRIORITY_DEFAULT, nullptr,
                                &WebImageSource::written, writing);
    // The serializer works on its own copy of the value, so this one can go while the writing
    // continues.
    g_value_unset(&value);
  }

 private:
  // The weak pointer lets the source die with its drag while the fetch is under way; the late
  // answer is then dropped. The stream is held here because its buffer is read after the write
  // ends.
  struct Pending {
    std::weak_ptr<WebImageSource> self;
    GRef<GOutputStream> stream;
  };
  struct Writing {
    std::filesystem::path path;
    // Borrowed from the stream and kept only for fsync; it is invalid once the stream is closed.
    int fd;
    GRef<GOutputStream> stream;
    WriteCompletion completion;
    // Made by GDK's serializer rather than written by the provider.
    bool serialized;
  };

  static void urlWritten(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    const bool ok = gdk_content_provider_write_mime_type_finish(GDK_CONTENT_PROVIDER(source), result, &error);
    g_clear_error(&error);
    auto self = pending->self.lock();
    if (!ok || !self) return;
    auto* memory = G_MEMORY_OUTPUT_STREAM(pending->stream.get());
    std::string text(static_cast<const char*>(g_memory_output_stream_get_data(memory)),
                     g_memory_output_stream_get_data_size(memory));
    // The first URI of the list.
    std::size_t start = 0;
    // Skips blank lines and comments that start with '#', and accepts LF as well as CRLF. For
    // "#c\r\na:b\r\n" the first line ends at 3 and is skipped, start becomes 4, and "a:b" is
    // stored without its '\r'.
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line.front() != '#') {
        self->url_ = line;
        return;
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }

  static void written(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<Writing> writing(static_cast<Writing*>(data));
    GError* error = nullptr;
    // The serializer's result does not come from a content provider, so the cast of source is made
    // only in the other branch.
    bool ok = writing->serialized ? gdk_content_serialize_finish(result, &error)
                                  : gdk_content_provider_write_mime_type_finish(GDK_CONTENT_PROVIDER(source), result,
                                                                                &error);
    std::optional<Error> failure;
    if (!ok) failure = Error::own(error && error->message ? error->message : "The image could not be written.", 1);
    g_clear_error(&error);
    // On disk before anyone is told where it is.
    if (!failure && ::fsync(writing->fd) != 0) failure = Error::posix(errno);
    // The close is attempted even after a failure, so that the descriptor is released; an earlier
    // failure is kept in preference to the one from closing.
    if (!g_output_stream_close(writing->stream.get(), nullptr, &error) && !failure) {
      failure = Error::own(error && error->message ? error->message : "The image could not be written.", 2);
    }
    g_clear_error(&error);
    // A partly written file is removed before the completion runs, so a later attempt at the same
    // path does not stumble over O_EXCL.
    if (failure) {
      ::unlink(writing->path.c_str());
      return writing->completion(*failure);
    }
    writing->completion({});
  }

  GRef<GdkContentProvider> content_;
  std::string type_;
  std::string url_;
};

// The image type a drag's content offers as a file: PNG when it can be made,
// else the first image type offered.
std::optional<std::string> imageType(GdkContentFormats* formats) {
  // Adds the MIME types GDK can make from the offered objects, so content with only a GdkTexture
  // still yields image/png. The call consumes the reference it is given, hence the extra one; the
  // caller's formats stay valid.
  GdkContentFormats* serializable = gdk_content_formats_union_serialize_mime_types(gdk_content_formats_ref(formats));
  std::optional<std::string> type;
  gsize count = 0;
  const char* const* mimes = gdk_content_formats_get_mime_types(serializable, &count);
  for (gsize i = 0; i < count; ++i) {
    std::string_view mime = mimes[i];
    if (mime == "image/png") {
      type = "image/png";
      break;
    }
    // Remembers the first image type but keeps looking: image/jpeg followed by image/png ends as
    // PNG, image/jpeg alone stays JPEG.
    if (!type && mime.starts_with("image/")) type = std::string(mime);
  }
  gdk_content_formats_unref(serializable);
  return type;
}

// MIME types come first, then the names of the object types, each in the order offered. The
// strings are copies and outlive formats.
std::vector<std::string> formatNames(GdkContentFormats* formats) {
  std::vector<std::string> out;
  gsize count = 0;
  const char* const* mimes = gdk_content_formats_get_mime_types(formats, &count);
  for (gsize i = 0; i < count; ++i) out.emplace_back(mimes[i]);
  const GType* types = gdk_content_formats_get_gtypes(formats, &count);
  for (gsize i = 0; i < count; ++i) out.emplace_back(g_type_name(types[i]));
  return out;
}

}  // namespace zorla::drags

// The provider of the named file: offers text/uri-list, writes the file on
// the first request and answers its URI.
G_BEGIN_DECLS
#define ZORLA_TYPE_NAMED_FILE_PROVIDER (zorla_named_file_provider_get_type())
G_DECLARE_FINAL_TYPE(ZorlaNamedFileProvider, zorla_named_file_provider, ZORLA, NAMED_FILE_PROVIDER,
                     GdkContentProvider)
G_END_DECLS

namespace {

// Moves from idle to writing to written. A failure returns it to idle with `written` still empty,
// so the next request tries again; after a success the stored path answers all later requests
// without another write.
struct ProviderState {
  zorla::OutgoingFile file;
  std::string type;
  std::optional<std::filesystem::path> written;
  bool writing = false;
  // Requests that came while the file was being written.
  std::vector<zorla::GRef<GTask>> waiting;
};

}  // namespace

// GObject allocates this struct as zeroed memory and runs no C++ constructors, so the C++ members
// live behind a plain pointer that providerFinalize deletes.
struct _ZorlaNamedFileProvider {
  GdkContentProvider parent_instance;
  ProviderState* state;
};

G_DEFINE_FINAL_TYPE(ZorlaNamedFileProvider, zorla_named_file_provider, GDK_TYPE_CONTENT_PROVIDER)

namespace {

using zorla::GRef;

// Takes back the task reference that answerUri passed as data. The error, when there is one,
// becomes the task's to free.
void answered(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  auto task = GRef<GTask>::adopt(G_TASK(data));
  GError* error = nullptr;
  if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, &error)) {
    g_task_return_error(task.get(), error);
  } else {
    g_task_return_boolean(task.get(), TRUE);
  }
}

// Writes the file's URI into the task's stream, then ends the task.
void answerUri(const GRef<GTask>& task, const std::filesystem::path& file) {
  auto text = std::make_unique<std::string>(zorla::SharedFileCopy::fileUri(file) + "\r\n");
  // The asynchronous write does not copy its buffer, so the string must stay in place; this
  // pointer remains valid after release() hands ownership to the task.
  const std::string* kept = text.get();
  // The text lives as long as the task.
  g_object_set_data_full(G_OBJECT(task.get()), "zorla-uri", text.release(),
                         [](gpointer p) { std::unique_ptr<std::string>(static_cast<std::string*>(p)); });
  auto* stream = G_OUTPUT_STREAM(g_task_get_task_data(task.get()));
  g_output_stream_write_all_async(stream, kept->data(), kept->size(), g_task_get_priority(task.get()),
                                  g_task_get_cancellable(task.get()), answered, g_object_ref(task.get()));
}

void failTask(const GRef<GTask>& task, const zorla::Error& error) {
  // Errors outside the POSIX domain carry their text in the domain itself.
  const std::string text = error.domain == zorla::Error::posixDomain ? error.localizedDescription() : error.domain;
  g_task_return_new_error(task.get(), G_IO_ERROR, G_IO_ERROR_FAILED, "%s", text.c_str());
}

void writeNamedFile(const GRef<GdkContentProvider>& self);

// Only the URI list is offered here; the image data and the other formats come from WebKit's
// provider in the union.
GdkContentFormats* providerFormats(GdkContentProvider*) noexcept {
  const char* mimes[] = {zorla::drags::kUriList};
  return gdk_content_formats_new(mimes, 1);
}

void providerWrite(GdkContentProvider* provider, const char* mime, GOutputStream* stream, int priority,
                   GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) noexcept {
  // The task holds a reference to the provider, and each copy in `waiting` holds one to the task,
  // so both last until the request is answered.
  auto task = GRef<GTask>::adopt(g_task_new(provider, cancellable, callback, data));
  g_task_set_priority(task.get(), priority);
  g_task_set_task_data(task.get(), g_object_ref(stream), g_object_unref);
  if (std::string_view(mime) != zorla::drags::kUriList) {
    g_task_return_new_error(task.get(), G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "Cannot provide %s", mime);
    return;
  }
  ProviderState* state = ZORLA_NAMED_FILE_PROVIDER(provider)->state;
  if (state->written) return answerUri(task, *state->written);
  // Queued before the check below, so the first request and later ones share one path: if a second
  // comes during the write, both are answered when it ends.
  state->waiting.push_back(task);
  if (state->writing) return;
  state->writing = true;
  // The provider stays alive until the file is written. A drop can come
  // before the page has named the drag: the file waits for the name.
  auto self = GRef<GdkContentProvider>::ref(provider);
  state->file.promise->whenSettled([self] { writeNamedFile(self); });
}

void writeNamedFile(const GRef<GdkContentProvider>& self) {
  ProviderState* state = ZORLA_NAMED_FILE_PROVIDER(self.get())->state;
  // The path is worked out only now, as the name may depend on a URL that arrived after the drag
  // began.
  auto target = state->file.promise->pathIn(state->file.folder, state->type);
  if (!target) {
    state->writing = false;
    // The list is emptied before anyone is answered, so a request made from within a callback
    // joins a fresh list instead of changing the one being walked.
    for (auto& waiting : std::exchange(state->waiting, {})) failTask(waiting, target.error());
    return;
  }
  const auto path = *target;
  // The closure keeps the provider alive, and with it the state, even if the drag ends during the
  // write.
  state->file.promise->write(path, [self, path](zorla::Result<void> result) {
    ProviderState* s = ZORLA_NAMED_FILE_PROVIDER(self.get())->state;
    s->writing = false;
    if (result) s->written = path;
    for (auto& waiting : std::exchange(s->waiting, {})) {
      if (result) {
        answerUri(waiting, path);
      } else {
        failTask(waiting, result.error());
      }
    }
  });
}

gboolean providerWriteFinish(GdkContentProvider*, GAsyncResult* result, GError** error) noexcept {
  return g_task_propagate_boolean(G_TASK(result), error);
}

void providerFinalize(GObject* object) noexcept {
  // The temporary deletes the state at the end of the statement. The parent's finalize has to
  // follow, as it releases the instance's own base data.
  std::unique_ptr<ProviderState>(ZORLA_NAMED_FILE_PROVIDER(object)->state);
  G_OBJECT_CLASS(zorla_named_file_provider_parent_class)->finalize(object);
}

// Returns a reference the caller owns. Every provider must be made here, since the request
// functions use the state without checking that it is set.
GdkContentProvider* namedFileProvider(zorla::OutgoingFile file, std::string type) {
  auto* provider = ZORLA_NAMED_FILE_PROVIDER(g_object_new(ZORLA_TYPE_NAMED_FILE_PROVIDER, nullptr));
  provider->state = std::make_unique<ProviderState>(ProviderState{std::move(file), std::move(type), {}, false, {}})
                        .release();
  return GDK_CONTENT_PROVIDER(provider);
}

}  // namespace

static void zorla_named_file_provider_class_init(ZorlaNamedFileProviderClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = providerFinalize;
  auto* provider = GDK_CONTENT_PROVIDER_CLASS(klass);
  provider->ref_formats = providerFormats;
  provider->write_mime_type_async = providerWrite;
  provider->write_mime_type_finish = providerWriteFinish;
}

static void zorla_named_file_provider_init(ZorlaNamedFileProvider*) {}

namespace zorla::PageDrags {

void attach(GtkWindow* window, DragDropDelegate* delegate) {
  if (delegate) {
    drags::delegates()[window] = delegate;
  } else {
    drags::delegates().erase(window);
  }
}

std::size_t interposedCalls() { return drags::calls; }

}  // namespace zorla::PageDrags

namespace {

using DragBegin = GdkDrag* (*)(GdkSurface*, GdkDevice*, GdkContentProvider*, GdkDragAction, double, double);

DragBegin gtkDragBegin() {
  // RTLD_NEXT searches the libraries after this program, which finds GTK's function; calling
  // gdk_drag_begin by name would come back here and recurse. The result is looked up once and
  // kept, even when it is null.
  static auto begin = reinterpret_cast<DragBegin>(dlsym(RTLD_NEXT, "gdk_drag_begin"));
  return begin;
}

}  // namespace

// Exported from the program (see platform/CMakeLists.txt), so WebKit's call
// lands here first.
extern "C" __attribute__((visibility("default"))) GdkDrag* gdk_drag_begin(GdkSurface* surface, GdkDevice* device,
                                                                          GdkContentProvider* content,
                                                                          GdkDragAction actions, double dx,
                                                                          double dy) {
  DragBegin begin = gtkDragBegin();
  if (!begin) return nullptr;
  // Counted before any decision, so drags from windows without a delegate are included.
  ++zorla::drags::calls;
  GtkNative* native = surface ? gtk_native_get_for_surface(surface) : nullptr;
  // A surface that belongs to something other than a window, such as a popover, counts as not
  // attached.
  auto found = native && GTK_IS_WINDOW(native) ? zorla::drags::delegates().find(GTK_WINDOW(native)) : zorla::drags::delegates().end();
  if (!content || found == zorla::drags::delegates().end()) return begin(surface, device, content, actions, dx, dy);

  GdkContentFormats* formats = gdk_content_provider_ref_formats(content);
  auto names = zorla::drags::formatNames(formats);
  auto type = zorla::drags::imageType(formats);
  gdk_content_formats_unref(formats);
  std::shared_ptr<zorla::drags::WebImageSource> source;
  if (type) {
    // The fetch starts before the delegate is asked, so the URL has the longest time to arrive.
    // For content without an image the source stays null, and the delegate still hears of the
    // drag.
    source = std::make_shared<zorla::drags::WebImageSource>(content, *type);
    zorla::drags::WebImageSource::fetchUrl(source);
  }
  auto outgoing = found->second->beginDraggingSession(std::move(names), source);
  // Without a promise from the delegate, WebKit's content goes on unchanged.
  if (!outgoing || !type) return begin(surface, device, content, actions, dx, dy);
  // The order matters: a union asks the first provider that offers a format, so text/uri-list is
  // answered with our file and not with WebKit's link. The union takes over both references, hence
  // the g_object_ref on WebKit's content.
  GdkContentProvider* providers[] = {namedFileProvider(std::move(*outgoing), *type),
                                     GDK_CONTENT_PROVIDER(g_object_ref(content))};
  auto both = GRef<GdkContentProvider>::adopt(gdk_content_provider_new_union(providers, 2));
  return begin(surface, device, both.get(), actions, dx, dy);
}
