#pragma once
// The accessibility probe's walk and its report. The probe is a program of
// its own (zorla-ax-probe): reading our own application's tree from our main
// thread would wait on that same thread to answer. It finds our application
// by process id, walks its first window depth-first within a budget, and
// joins the page under the web view: where the toolkit gives the web view no
// accessible child, the tree the web process serves on its own bus name,
// found by its document's name, stands in for it.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "main/accessibility/AxTree.h"
#include "projectmodel/Result.h"

namespace zorla::AxProbe {

inline constexpr int kBudget = 2000;
inline constexpr int kMaxDepth = 39;
inline constexpr std::string_view kFrame = "frame";
inline constexpr std::string_view kPushButton = "push button";
inline constexpr std::string_view kDocument = "document web";
// The web view's element: an unnamed widget is named after its type.
inline constexpr std::string_view kWebViewRole = "filler";
inline constexpr std::string_view kWebViewName = "WebKitWebView";
// How far below a page root its document is looked for, and how many
// elements that look may read.
inline constexpr int kDocumentDepth = 4;
inline constexpr int kDocumentBudget = 64;
// Bounds of a report read back: role names and bus names are short.
inline constexpr std::size_t kMaxReportBytes = 256 * 1024;
inline constexpr std::size_t kMaxRoles = 256;
inline constexpr std::size_t kMaxText = 1024;

struct Page {
  std::string busName;
  // Served by a connection other than our application's.
  bool otherConnection = false;
  bool document = false;
  // Reached under the web view by the walk.
  bool joined = false;
  bool operator==(const Page&) const = default;
};

struct Report {
  bool application = false;
  // The bus let us list and read applications: every client on it may.
  bool trusted = false;
  // The code of listing the applications or, for ours, reading its windows.
  int windowsError = 0;
  int windows = 0;
  // The name of the last element with the frame role the walk visited.
  std::string title;
  int visited = 0;
  std::map<std::string, int, std::less<>> roles;
  bool webView = false;
  int webViewChildren = 0;
  std::optional<Page> page;
  // The code of reading the children of the page's root from the web
  // process's bus name (0 when they were read); absent when no root was found.
  std::optional<int> readError;

  int count(std::string_view role) const;
  bool operator==(const Report&) const = default;
};

// Reads the tree of the application with this process id, joining the page
// whose document is named `documentName`.
Report probe(AxTree& tree, long pid, std::string_view documentName);

std::string toJson(const Report& report);
// A report as the probe printed it; anything else, or more than the bounds
// above, is an error.
Result<Report> parse(std::string_view text);

}  // namespace zorla::AxProbe
