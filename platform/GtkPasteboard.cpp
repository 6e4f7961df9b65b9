/*
 * Reads, writes and watches the desktop clipboard. A read is a chain of callbacks that passes one
 * heap-allocated Reading along: readNext asks for the next wanted type, onStream gets its stream,
 * onChunk collects the bytes and finishType goes back to readNext, which posts the result once no
 * type is left. Writing turns the first item into one union of providers. Both reach the board
 * through clipboard(), which connects the change signal when it first finds a display.
 */
#include "platform/GtkPasteboard.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "main/clipboard/NodePasteboard.h"

namespace zorla {

namespace {

constexpr gsize kChunk = 64 * 1024;

// One read of the first item: the wanted types one after another, each
// stream read until it ends or passes the limit, then closed.
struct Reading {
  MainQueue* queue = nullptr;
  GRef<GdkClipboard> clipboard;
  GRef<GCancellable> cancellable = GRef<GCancellable>::adopt(g_cancellable_new());
  std::vector<std::string> wanted;
  std::size_t next = 0;
  std::size_t limit = 0;
  PasteboardFirstItem found;
  std::function<void(PasteboardFirstItem)> done;
  GRef<GInputStream> stream;
  std::string bytes;
};

void readNext(std::unique_ptr<Reading> r);

// Ends the current type and moves on. When ok is false the type is left out of found.read and the
// bytes it had so far are dropped, but the types after it are still tried.
void finishType(std::unique_ptr<Reading> r, bool ok) {
  if (r->stream) {
    // Dropping the rest of an oversized transfer: closing tells the owner.
    g_input_stream_close(r->stream.get(), nullptr, nullptr);
    // If opening the next type's stream fails, finishType runs again and must not find this one.
    r->stream.reset();
  }
  if (ok) r->found.read.push_back({r->wanted[r->next], std::move(r->bytes)});
  r->bytes.clear();
  ++r->next;
  readNext(std::move(r));
}

void onChunk(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<Reading> r{static_cast<Reading*>(data)};
  GError* error = nullptr;
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (!chunk) {
    g_clear_error(&error);
    return finishType(std::move(r), false);
  }
  gsize size = 0;
  const auto* at = static_cast<const char*>(g_bytes_get_data(chunk, &size));
  // One byte past the limit is kept, so that too much can be told from just enough. With a limit
  // of 100000 the first request is for 65536 bytes and, once those have come, the next is for
  // 34465; reaching 100001 ends the read, and the type is still reported.
  const std::size_t room = r->limit + 1 - r->bytes.size();
  r->bytes.append(at, std::min<std::size_t>(size, room));
  g_bytes_unref(chunk);
  // A size of 0 is the end of the stream, so empty content counts as read, with no bytes.
  if (size == 0 || r->bytes.size() > r->limit) return finishType(std::move(r), true);
  auto* stream = r->stream.get();
  auto* cancellable = r->cancellable.get();
  const gsize want = std::min<gsize>(kChunk, r->limit + 1 - r->bytes.size());
  // The box is released only after everything has been read from it.
  g_input_stream_read_bytes_async(stream, want, G_PRIORITY_DEFAULT, cancellable, onChunk, r.release());
}

void onStream(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<Reading> r{static_cast<Reading*>(data)};
  GError* error = nullptr;
  GInputStream* stream = gdk_clipboard_read_finish(GDK_CLIPBOARD(source), result, nullptr, &error);
  if (!stream) {
    g_clear_error(&error);
    return finishType(std::move(r), false);
  }
  r->stream = GRef<GInputStream>::adopt(stream);
  auto* cancellable = r->cancellable.get();
  const gsize want = std::min<gsize>(kChunk, r->limit + 1);
  g_input_stream_read_bytes_async(stream, want, G_PRIORITY_DEFAULT, cancellable, onChunk, r.release());
}

void readNext(std::unique_ptr<Reading> r) {
  while (r->next < r->wanted.size() && !r->found.offers(r->wanted[r->next])) ++r->next;
  if (r->next == r->wanted.size()) {
    auto* queue = r->queue;
    // Even a read with nothing to fetch answers through the queue. The shared_ptr keeps the lambda
    // copyable, which a captured unique_ptr would not.
    queue->post([r = std::shared_ptr<Reading>(std::move(r))] { r->done(std::move(r->found)); });
    return;
  }
  const char* types[] = {r->wanted[r->next].c_str(), nullptr};
  auto* clipboard = r->clipboard.get();
  auto* cancellable = r->cancellable.get();
  gdk_clipboard_read_async(clipboard, types, G_PRIORITY_DEFAULT, cancellable, onStream, r.release());
}

}  // namespace

// A read under way does not point back here, so it can finish after this object is gone; the queue
// has to outlast it.
GtkPasteboard::~GtkPasteboard() {
  if (clipboard_) g_signal_handlers_disconnect_by_data(clipboard_.get(), this);
}

void GtkPasteboard::onChanged(GdkClipboard*, gpointer data) noexcept {
  auto* self = static_cast<GtkPasteboard*>(data);
  ++self->changeCount_;
  if (self->watcher_) self->queue_.post(self->watcher_);
}

void GtkPasteboard::watchChanges(std::function<void()> changed) {
  // The board is looked up, and its signal connected, from here on.
  clipboard();
  watcher_ = std::move(changed);
}

// Returns nullptr while there is no display and looks again on the next call. Once found, the
// board is kept, so the signal is connected only once.
GdkClipboard* GtkPasteboard::clipboard() const {
  if (!clipboard_) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return nullptr;
    clipboard_ = GRef<GdkClipboard>::ref(gdk_display_get_clipboard(display));
    g_signal_connect(clipboard_.get(), "changed", G_CALLBACK(&GtkPasteboard::onChanged),
                     const_cast<GtkPasteboard*>(this));
  }
  return clipboard_.get();
}

// Asking starts the counting: changes made before the board was first found are not included.
std::int64_t GtkPasteboard::changeCount() const {
  clipboard();
  return changeCount_;
}

std::vector<std::string> GtkPasteboard::types() const {
  std::vector<std::string> out;
  GdkClipboard* board = clipboard();
  if (!board) return out;
  gsize count = 0;
  const char* const* mimes = gdk_content_formats_get_mime_types(gdk_clipboard_get_formats(board), &count);
  for (gsize i = 0; i < count; ++i) out.emplace_back(mimes[i]);
  return out;
}

void GtkPasteboard::clear() {
  if (GdkClipboard* board = clipboard()) gdk_clipboard_set_content(board, nullptr);
}

bool GtkPasteboard::replace(std::vector<PasteboardItem> items) {
  GdkClipboard* board = clipboard();
  if (!board) return false;
  if (items.empty()) {
    clear();
    return true;
  }
  const auto& item = items.front();
  // Checked over the whole item first, because its own plain text may come after the string entry
  // and must not be offered twice.
  const bool plain = std::any_of(item.begin(), item.end(),
                                 [](const auto& entry) { return entry.type == NodePasteboard::plainText; });
  std::vector<GdkContentProvider*> providers;
  for (auto& entry : item) {
    auto* bytes = g_bytes_new(entry.bytes.data(), entry.bytes.size());
    providers.push_back(gdk_content_provider_new_for_bytes(entry.type.c_str(), bytes));
    // Some programs ask only for the bare "text/plain": UTF-8 text answers it too.
    if (entry.type == NodePasteboard::string && !plain) {
      providers.push_back(gdk_content_provider_new_for_bytes(NodePasteboard::plainText.data(), bytes));
    }
    g_bytes_unref(bytes);
  }
  // The union takes the providers over; it offers their types in this order.
  auto content = GRef<GdkContentProvider>::adopt(gdk_content_provider_new_union(providers.data(), providers.size()));
  return gdk_clipboard_set_content(board, content.get()) != FALSE;
}

void GtkPasteboard::readFirstItem(std::vector<std::string> wanted, std::size_t limit,
                                  std::function<void(PasteboardFirstItem)> done) {
  auto r = std::make_unique<Reading>();
  r->queue = &queue_;
  r->wanted = std::move(wanted);
  r->limit = limit;
  r->done = std::move(done);
  r->found.types = types();
  GdkClipboard* board = clipboard();
  if (board) r->clipboard = GRef<GdkClipboard>::ref(board);
  // Without a board nothing is wanted, so readNext goes straight to its end and done still runs,
  // with nothing read.
  if (!board) r->wanted.clear();
  readNext(std::move(r));
}

}  // namespace zorla
