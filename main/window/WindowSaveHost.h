/*
 * Lets a save work against the SaveHost interface without knowing DocumentWindow. The bound
 * getters and setters read and write the window's session, while shownDocument reads its current
 * state. The adapter only refers to its window and stores no copy of those values.
 */
#pragma once
// The window's side of a save (SaveFlow): its ports, page and session, and
// what the application keeps for it. Each window owns one for its life.
#include "main/files/SaveHost.h"

namespace zorla {

class DocumentWindow;

class WindowSaveHost final : public SaveHost {
 public:
  explicit WindowSaveHost(DocumentWindow& window) : window_(window) {}
  // Deleting the copy operations also rules out implicit moves, so the adapter stays at the
  // address where it was built.
  WindowSaveHost(const WindowSaveHost&) = delete;
  WindowSaveHost& operator=(const WindowSaveHost&) = delete;

  WindowPort& window() override;
  WebPort& web() override;
  bool isClosed() const override;
  bool ready() const override;
  std::optional<std::string> shownDocument() const override;
  bool saveInFlight() const override;
  void setSaveInFlight(bool value) override;

  // This getter and the next two return references, not copies. Copy the value first if the old
  // one is still needed after a setBound call.
  const std::optional<std::filesystem::path>& boundFile() const override;
  const std::optional<std::string>& boundDocument() const override;
  const std::optional<std::string>& boundRevision() const override;
  void setBoundFile(std::filesystem::path file) override;
  void setBoundDocument(std::optional<std::string> documentId) override;
  void setBoundRevision(std::string revision) override;
  std::vector<std::filesystem::path> otherWindowFiles() const override;

  void recordSystemVersion(const std::filesystem::path& file, std::string_view replacement) override;
  void noteRecent(const std::filesystem::path& file) override;
  void persistSessions() override;
  void showFileError(std::string_view title, const std::filesystem::path& file, const Error& error) override;

  MainQueue& queue() override;
  Panels& panels() override;
  Sheets& sheets() override;
  SelfTestHooks& selfTest() override;

 private:
  // Not owned; the window must outlive this object.
  DocumentWindow& window_;
};

}  // namespace zorla
