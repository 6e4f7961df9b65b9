// Another program on the same X display, for the clipboard GUI test:
//   clipboard_peer offer TYPE TEXT   owns the clipboard with TEXT as TYPE,
//                                    prints "offered", and ends when another
//                                    program takes the clipboard (or after 20 s)
//   clipboard_peer read TYPE         waits until the clipboard offers TYPE,
//                                    prints "types: " and every type in order,
//                                    then "TYPE: " and the first 60 bytes of it
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

GMainLoop* loop = nullptr;
int status = 1;
std::string wanted;

void quit(int code) {
  status = code;
  g_main_loop_quit(loop);
}

gboolean timedOut(gpointer) {
  GdkContentFormats* formats = gdk_clipboard_get_formats(gdk_display_get_clipboard(gdk_display_get_default()));
  char* offered = gdk_content_formats_to_string(formats);
  std::printf("timed out; the clipboard offers %s\n", offered);
  g_free(offered);
  quit(2);
  return G_SOURCE_REMOVE;
}

void onChangedWhileOffering(GdkClipboard* clipboard, gpointer) {
  if (!gdk_clipboard_is_local(clipboard)) quit(0);
}

char buffer[61] = {};

void onBytes(GObject* source, GAsyncResult* result, gpointer) {
  gsize got = 0;
  g_input_stream_read_all_finish(G_INPUT_STREAM(source), result, &got, nullptr);
  std::printf("%s: %.*s\n", wanted.c_str(), static_cast<int>(got), buffer);
  g_object_unref(source);
  quit(0);
}

// The transfer arrives through the main loop, so it is read asynchronously.
void onStream(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GInputStream* stream = gdk_clipboard_read_finish(GDK_CLIPBOARD(source), result, nullptr, &error);
  if (!stream) {
    std::printf("read failed: %s\n", error->message);
    g_error_free(error);
    return quit(3);
  }
  g_input_stream_read_all_async(stream, buffer, 60, G_PRIORITY_DEFAULT, nullptr, onBytes, nullptr);
}

void readWhenOffered(GdkClipboard* clipboard) {
  GdkContentFormats* formats = gdk_clipboard_get_formats(clipboard);
  if (!gdk_content_formats_contain_mime_type(formats, wanted.c_str())) return;
  g_signal_handlers_disconnect_matched(clipboard, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &wanted);
  gsize count = 0;
  const char* const* types = gdk_content_formats_get_mime_types(formats, &count);
  std::printf("types:");
  for (gsize i = 0; i < count; ++i) std::printf(" %s", types[i]);
  std::printf("\n");
  std::fflush(stdout);
  const char* mime[] = {wanted.c_str(), nullptr};
  gdk_clipboard_read_async(clipboard, mime, G_PRIORITY_DEFAULT, nullptr, onStream, nullptr);
}

void onChangedWhileReading(GdkClipboard* clipboard, gpointer) { readWhenOffered(clipboard); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  gtk_init();
  loop = g_main_loop_new(nullptr, FALSE);
  GdkClipboard* clipboard = gdk_display_get_clipboard(gdk_display_get_default());
  const std::string mode = argv[1];
  wanted = argv[2];
  if (mode == "offer" && argc == 4) {
    GBytes* bytes = g_bytes_new(argv[3], std::char_traits<char>::length(argv[3]));
    GdkContentProvider* provider = gdk_content_provider_new_for_bytes(argv[2], bytes);
    g_bytes_unref(bytes);
    gdk_clipboard_set_content(clipboard, provider);
    g_object_unref(provider);
    g_signal_connect(clipboard, "changed", G_CALLBACK(onChangedWhileOffering), nullptr);
    std::printf("offered\n");
    std::fflush(stdout);
  } else if (mode == "read") {
    g_signal_connect(clipboard, "changed", G_CALLBACK(onChangedWhileReading), &wanted);
    readWhenOffered(clipboard);
  } else {
    return 64;
  }
  g_timeout_add_seconds(20, timedOut, nullptr);
  g_main_loop_run(loop);
  std::fflush(stdout);
  return status;
}
