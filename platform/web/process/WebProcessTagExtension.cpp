// Loaded by WebKit into each of our web-content processes. It names the
// process after the page it renders, so the application can tell which
// process belongs to which window (see main/selftest/WebProcessTag.h): the
// process runs in a pid namespace of its own, and the task name is what
// both sides can see.
#include <sys/prctl.h>
#include <webkit/webkit-web-process-extension.h>

#include "main/selftest/WebProcessTag.h"

namespace {

void onPageCreated(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) noexcept {
  // Page signals arrive on the process's main thread, whose name is the
  // process's name in /proc/PID/comm.
  if (auto tag = zorla::WebProcessTag::name(webkit_web_page_get_id(page))) {
    prctl(PR_SET_NAME, tag->c_str(), 0, 0, 0);
  }
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(&onPageCreated), nullptr);
}
