#pragma once
// The process around Studio on GTK: the GtkApplication, the platform services
// Studio is built over, and the mapping of the application's life (startup,
// files to open, a relaunch while running) onto Studio's launch operations.
#include <gtk/gtk.h>

#include <memory>

#include "main/clipboard/MemoryPasteboard.h"
#include "main/files/FileDefaults.h"
#include "main/versions/FileVersionStore.h"
#include "main/files/RecentProjectList.h"
#include "main/links/DesktopLinks.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/LaunchArguments.h"
#include "main/studio/Studio.h"
#include "main/studio/WindowNativeServices.h"
#include "platform/GRef.h"
#include "platform/GtkAccentSource.h"
#include "platform/GtkAppearance.h"
#include "platform/GtkColorSampler.h"
#include "platform/GtkMainQueue.h"
#include "platform/GtkMenuBar.h"
#include "platform/GtkPanels.h"
#include "platform/GtkPasteboard.h"
#include "platform/GtkSheets.h"
#include "platform/GtkWindowFactory.h"
#include "platform/ThreadBackgroundQueue.h"
#include "platform/app/DesktopServices.h"
#include "platform/app/FontconfigRegistry.h"
#include "platform/app/GtkSystemActions.h"
#include "platform/app/QuitRequests.h"
#include "platform/delivery/GtkPrinting.h"
#include "platform/delivery/GtkSharePicker.h"
#include "platform/drops/GtkSyntheticInput.h"
#include "platform/process/GioProcessRunner.h"
#include "platform/versions/GtkVersionBrowser.h"
#include "platform/video/GstVideoFrames.h"
#include "platform/web/GtkExportedPageViewer.h"
#include "platform/web/WebPainting.h"

namespace zorla {

class StudioApplication {
 public:
  static constexpr const char* kApplicationId = "com.dravenholt.Zorla";

  StudioApplication(int argc, char** argv);
  ~StudioApplication();
  StudioApplication(const StudioApplication&) = delete;
  StudioApplication& operator=(const StudioApplication&) = delete;

  // Runs the main loop; returns the exit status when it ends.
  int run();

  Studio& studio() { return *studio_; }
  SelfTestRun* selfTestRun() { return selfTest_.get(); }
  MainQueue& queue() { return queue_; }
  GtkApplication* application() const { return application_.get(); }

 private:
  static void onStartup(GApplication*, gpointer self) noexcept;
  static void onActivate(GApplication*, gpointer self) noexcept;
  static void onOpen(GApplication*, GFile** files, int count, const char*, gpointer self) noexcept;
  static int onCommandLine(GApplication*, GApplicationCommandLine* commandLine, gpointer self) noexcept;

  // First: the web engine reads it when its processes start.
  WebPaintingChoice painting_;
  LaunchArguments arguments_;
  // Declared first so it outlives everything that posts to it.
  GtkMainQueue queue_;
  GRef<GtkApplication> application_;
  FileDefaults defaults_;
  GtkSheets sheets_;
  GtkPanels panels_;
  GtkWindowFactory windows_;
  ProcessHost host_;
  GtkRecentDocuments desktopRecents_;
  // Our own recent projects (the menus list them), also noted on the desktop.
  RecentProjectList recents_{defaults_, &desktopRecents_};
  GtkMenuBar menuBar_{application_.get()};
  GtkSystemActions systemActions_{queue_};
  WindowNativeServices nativeServices_;
  GtkPrinting printing_{queue_};
  GtkSharePicker sharePicker_{queue_};
  GioProcessRunner processes_{queue_};
  // Mouse and key events of the acceptance run.
  GtkSyntheticInput input_{queue_};
  // Exported pages the acceptance run opens from disk.
  GtkExportedPageViewer exportedPages_{queue_};
  FileVersionStore versions_{FileVersionStore::standardLocation()};
  GtkVersionBrowsers versionBrowsers_;
  FontconfigRegistry fonts_;
  // Before the worker, which may be decoding with it until it joins.
  GstVideoFrames videoFrames_;
  ThreadBackgroundQueue background_{queue_};
  GtkPasteboard generalPasteboard_{queue_};
  // The private board of self-test runs, which leave the desktop's alone.
  MemoryPasteboard smokePasteboard_{queue_};
  GtkColorSampler colorSampler_{queue_};
  GtkAccentSource accentSource_{queue_};
  GtkAppearance appearance_;
  // Links among the command line's arguments and the desktop's open requests.
  DesktopLinks links_{queue_};
  std::shared_ptr<Studio> studio_;
  // The self-test run a self-test launch makes; none otherwise.
  std::shared_ptr<SelfTestRun> selfTest_;
  // The Quit action, Control+Q, SIGTERM and SIGINT, from startup on.
  std::unique_ptr<QuitRequests> quitRequests_;
};

// The editor bundle folder for this run (see EditorLocation::resolve).
std::filesystem::path editorResources();

}  // namespace zorla
