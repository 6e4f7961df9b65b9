#pragma once
// What every in-process GUI driver shares: it runs the real application,
// polls its state on the application's own main queue, plays the person's
// part on the dialogs GTK shows, and ends with one PASS or FAIL line and
// exit status 0 or 3.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "main/bridge/PageError.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "platform/GRef.h"
#include "platform/app/StudioApplication.h"

namespace zorla::gui {

using namespace std::chrono_literals;

// Not 1: a launch that fails ends the process with 1 itself.
inline constexpr int kFailed = 3;
inline constexpr auto kPoll = 50ms;

// The first visible top-level window for which `isKind` holds.
template <typename IsKind>
GtkWidget* visibleToplevel(IsKind isKind) {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto item = GRef<GtkWidget>::adopt(static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i)));
    // GTK's own list keeps the window alive after our reference goes.
    if (gtk_widget_get_visible(item.get()) && isKind(item.get())) return item.get();
  }
  return nullptr;
}

inline GtkMessageDialog* shownAlert() {
  return GTK_MESSAGE_DIALOG(visibleToplevel([](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); }));
}

inline GtkFileChooserDialog* shownFileChooser() {
  return GTK_FILE_CHOOSER_DIALOG(visibleToplevel([](GtkWidget* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); }));
}

// A string property of a dialog ("text", "secondary-text"), "" when unset.
inline std::string text(GtkMessageDialog* dialog, const char* property) {
  char* value = nullptr;
  g_object_get(dialog, property, &value, nullptr);
  std::string out = value ? value : "";
  g_free(value);
  return out;
}

// The close question ("Save changes to …?"), when it is shown.
inline GtkMessageDialog* closeQuestion() {
  return GTK_MESSAGE_DIALOG(visibleToplevel([](GtkWidget* w) {
    return GTK_IS_MESSAGE_DIALOG(w) && text(GTK_MESSAGE_DIALOG(w), "text").starts_with("Save changes to ");
  }));
}

class GuiDriver {
 public:
  int status() const { return status_; }

 protected:
  GuiDriver(StudioApplication& app, std::chrono::milliseconds patience) : app_(app), patience_(patience) {}

  Studio& studio() { return app_.studio(); }
  // The first document window; callers wait for one before asking.
  DocumentWindow& window() { return *studio().documents().front(); }

  // Polls `condition` until it holds, then runs `then`; fails the run when
  // it has not held within the driver's patience.
  void waitFor(std::function<bool()> condition, std::string what, std::function<void()> then,
               std::chrono::milliseconds waited = 0ms) {
    if (finished_) return;
    if (condition()) return then();
    if (waited >= patience_) return finish(false, "timed out waiting until " + what);
    app_.queue().after(kPoll, [this, condition, what, then, waited] { waitFor(condition, what, then, waited + kPoll); });
  }

  void page(const std::string& body, std::function<void(json::Value)> then) { page(body, {}, std::move(then)); }
  // Runs a page function in the first window; a failed script fails the run.
  void page(const std::string& body, const json::Object& arguments, std::function<void(json::Value)> then) {
    window().web().callAsync(body, arguments, [this, body, then](PageResult result) {
      if (finished_) return;
      if (!result) return finish(false, "page script failed: " + pageErrorMessage(result.error()) + " in " + body);
      then(result->value_or(json::Value(nullptr)));
    });
  }

  // Prints the verdict once and ends the main loop only: a quit would ask
  // about the windows again.
  void finish(bool ok, const std::string& what) {
    if (finished_) return;
    finished_ = true;
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what.c_str());
    std::fflush(stdout);
    status_ = ok ? 0 : kFailed;
    g_application_quit(G_APPLICATION(app_.application()));
  }

  StudioApplication& app_;
  bool finished_ = false;

 private:
  std::chrono::milliseconds patience_;
  int status_ = kFailed;
};

// Starts `driver` and runs the application; the application's own failure
// status wins over the driver's verdict.
template <typename Driver>
int runDriven(StudioApplication& app, Driver& driver) {
  driver.start();
  int ran = app.run();
  return ran != 0 ? ran : driver.status();
}

}  // namespace zorla::gui
