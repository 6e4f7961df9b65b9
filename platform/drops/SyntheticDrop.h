#pragma once
// Drops and drags made for tests, as a person makes them: a real XDND drag
// driven by XTest on the test display (a GdkDrop cannot be made up). A drop
// starts in a small source window of our own process whose GtkDragSource
// offers the content; the pointer presses there, moves onto the target point
// and releases. Every step is a timer on the main queue; nothing waits. X11
// only: elsewhere `done` reports that it cannot run.
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main/ports/MainQueue.h"
#include "projectmodel/Result.h"

namespace zorla::SyntheticDrop {

using Done = std::function<void(Result<void>)>;

// The point (x, y) of `widget` on the root window; none before it is mapped
// or off X11.
std::optional<std::pair<int, int>> rootPoint(GtkWidget* widget, double x, double y);

// Presses the first button at `from`, moves in steps to `to` and releases
// there (root coordinates); `done` runs once the release has been sent and
// the desktop has had a moment to act on it. With `begun`, the pointer stays
// near `from` until it holds (the drag is under way), and fails when it
// never does.
void drag(MainQueue& queue, std::pair<int, int> from, std::pair<int, int> to, Done done,
          std::function<bool()> begun = nullptr);

// Drops `content` at (x, y) of `target` from a new source window of ours,
// which is gone again when `done` runs.
void drop(MainQueue& queue, GdkContentProvider* content, GtkWidget* target, double x, double y, Done done);
// The same with `files` as a file list.
void dropFiles(MainQueue& queue, const std::vector<std::filesystem::path>& files, GtkWidget* target, double x,
               double y, Done done);

}  // namespace zorla::SyntheticDrop
