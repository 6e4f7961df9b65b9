/*
 * Tests the choice of the folder a save panel opens in, using real folders because the choice
 * depends on what exists on disk.
 */
#include "platform/GtkPanels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "tests/support/TempFolder.h"

namespace zorla {
namespace {

namespace fs = std::filesystem;

TEST(GtkPanelsTest, saveStartsInLastFolderElseDocumentsElseHomeNeverWorkingFolder) {
  testing::TempFolder dir;
  const fs::path last = dir.path() / "Last";
  const fs::path documents = dir.path() / "Documents";
  // Never created, yet expected in three rows: the last resort is returned without a check that it
  // exists.
  const fs::path home = dir.path() / "home";
  fs::create_directories(last);
  fs::create_directories(documents);
  const fs::path gone = dir.path() / "Removed";
  const fs::path file = dir.write("file.txt", "x");

  struct Row {
    const char* what;
    std::optional<fs::path> lastUsed;
    std::optional<fs::path> documents;
    fs::path expected;
  };
  // A candidate must be an absolute path to an existing folder. A removed folder, a plain file or
  // a relative path passes the choice on to the next one, so the process's working folder never
  // decides the result.
  const Row rows[] = {
      {"last folder used", last, documents, last},
      {"nothing used yet", std::nullopt, documents, documents},
      {"last folder removed since", gone, documents, documents},
      {"last used is a file", file, documents, documents},
      {"relative last folder", fs::path("Last"), documents, documents},
      {"no documents folder", std::nullopt, std::nullopt, home},
      {"documents folder missing", std::nullopt, dir.path() / "NoDocuments", home},
      {"relative documents folder", std::nullopt, fs::path("."), home},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(GtkPanels::startFolder(row.lastUsed, row.documents, home), row.expected) << row.what;
  }
}

}  // namespace
}  // namespace zorla
