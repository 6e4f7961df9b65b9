#pragma once
// The ports the application is built over: the platform makes each one and
// hands the set to Studio, which hands it on to its windows.
#include "main/ports/AccentSource.h"
#include "main/ports/Appearance.h"
#include "main/ports/AppHost.h"
#include "main/ports/BackgroundQueue.h"
#include "main/ports/ColorSampler.h"
#include "main/ports/Defaults.h"
#include "main/ports/EditorServer.h"
#include "main/ports/ExportedPageViewer.h"
#include "main/ports/FontRegistry.h"
#include "main/ports/LinkSource.h"
#include "main/ports/MainQueue.h"
#include "main/ports/MenuBarPort.h"
#include "main/ports/NativeServices.h"
#include "main/ports/Panels.h"
#include "main/ports/Pasteboard.h"
#include "main/ports/Printing.h"
#include "main/ports/ProcessRunner.h"
#include "main/ports/RecentDocuments.h"
#include "main/ports/RecentProjects.h"
#include "main/ports/SharePicker.h"
#include "main/ports/Sheets.h"
#include "main/ports/SyntheticInput.h"
#include "main/ports/SystemActions.h"
#include "main/ports/VersionBrowserView.h"
#include "main/ports/VersionStore.h"
#include "main/ports/VideoFrames.h"
#include "main/ports/WindowFactory.h"

namespace zorla {

struct StudioServices {
  MainQueue& queue;
  Defaults& defaults;
  Sheets& sheets;
  Panels& panels;
  WindowFactory& windows;
  AppHost& app;
  RecentDocuments& recents;
  // Earlier states of saved projects, kept before each project write.
  VersionStore& versions;
  FontRegistry& fonts;
  // The desktop clipboard, and the private one of self-test runs.
  Pasteboard& generalPasteboard;
  Pasteboard& smokePasteboard;
  EditorServerFactory serverFactory;
  // Menus: their drawing, the recent projects they list, the desktop's own
  // window actions and the services behind native commands. The platform
  // sets them after construction; without them the menus live in the model
  // only and native commands find no service.
  MenuBarPort* menuBar = nullptr;
  RecentProjects* recentProjects = nullptr;
  SystemActions* systemActions = nullptr;
  NativeServices* nativeServices = nullptr;
  // The screen colour sampler and the desktop's accent colour; without them
  // sampling reports that it cannot run and the page keeps its own accent.
  ColorSampler* colorSampler = nullptr;
  AccentSource* accentSource = nullptr;
  // The application's light or dark appearance; without it the appearance
  // cannot be forced and stays the desktop's.
  Appearance* appearance = nullptr;
  // The worker that encodes and writes live-context sidecars; without it
  // nothing is published.
  BackgroundQueue* background = nullptr;
  // Printing and the share picker; without them a print fails as a job that
  // cannot be prepared, and a share is written but its picker reports that
  // it cannot open.
  Printing* printing = nullptr;
  SharePicker* sharePicker = nullptr;
  // Version links from the desktop; without it none arrive.
  LinkSource* links = nullptr;
  // The version browser's window; without it versions cannot be browsed.
  VersionBrowserViews* versionBrowsers = nullptr;
  // Child processes, which only the integration run starts (its outside
  // automation tool); without it the tool cannot be started.
  ProcessRunner* processes = nullptr;
  // Frames of video files, which only the acceptance run's video group
  // decodes, on the background worker; without it the group cannot run.
  VideoFrames* videoFrames = nullptr;
  // Made-up mouse and key events for the acceptance run; without it they
  // cannot be sent.
  SyntheticInput* input = nullptr;
  // Exported pages opened from disk, away from the editor, for the
  // acceptance run's package group; without it they cannot be opened.
  ExportedPageViewer* exportedPages = nullptr;
};

}  // namespace zorla
