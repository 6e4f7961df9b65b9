#pragma once
// A document window on GTK 4: a GtkApplicationWindow whose child is our
// content container around the web view. The edited mark shows in the title as " — Edited". Position and moves
// come from X11 (GTK 4 has no window positions); the frame reported is the
// outer frame's corner with the content's size, so it reads back as set.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main/ports/MainQueue.h"
#include "main/ports/WindowFactory.h"
#include "main/ports/WindowPort.h"
#include "platform/GRef.h"
#include "platform/GtkContentContainer.h"
#include "platform/drops/GtkDropRouter.h"

namespace zorla {

class GtkWindowPort final : public WindowPort {
 public:
  static constexpr std::chrono::milliseconds kFrameSettle{200};
  static constexpr std::string_view kEditedSuffix = " \u2014 Edited";

  GtkWindowPort(MainQueue& queue, GtkApplication* application, const WindowSpec& spec, GtkWidget* web);
  ~GtkWindowPort() override;
  GtkWindowPort(const GtkWindowPort&) = delete;
  GtkWindowPort& operator=(const GtkWindowPort&) = delete;

  GtkWindow* gtkWindow() const { return window_.get(); }
  GtkContentContainer& content() { return content_; }
  // The title as the window manager shows it.
  std::string displayedTitle() const;

  void setDelegate(WindowPortDelegate* delegate) override { delegate_ = delegate; }
  void setTitle(const std::string& title) override;
  std::string title() const override { return title_; }
  void setEdited(bool edited) override;
  bool edited() const override { return edited_; }
  void setRepresentedFile(const std::optional<std::filesystem::path>& file) override { file_ = file; }
  std::optional<std::filesystem::path> representedFile() const override { return file_; }
  WindowFrame frame() const override;
  void setFrame(const WindowFrame& frame) override;
  std::vector<WindowFrame> screens() const override;
  void show() override;
  void present() override;
  void focusContent() override;
  void close() override;
  bool isVisible() const override;
  bool isMinimized() const override;
  void setTabbingIdentifier(std::string identifier) override { tabbingIdentifier_ = std::move(identifier); }
  std::string tabbingIdentifier() const override { return tabbingIdentifier_; }
  void hide() override;
  void setTabStrip(std::optional<TabStrip> strip) override;
  // The strip as drawn, for tests: none when hidden.
  const std::optional<TabStrip>& tabStrip() const { return strip_; }
  void setDragDropDelegate(DragDropDelegate* delegate) override;

 private:
  static gboolean onCloseRequest(GtkWindow*, gpointer self) noexcept;
  static void onActive(GObject*, GParamSpec*, gpointer self) noexcept;
  static void onMap(GtkWidget*, gpointer self) noexcept;
  static void onSize(GObject*, GParamSpec*, gpointer self) noexcept;
  struct TabClick;
  static void onTabClicked(GtkButton*, gpointer click) noexcept;
  void tabClicked(std::size_t index, bool close);
  void doClose();
  // The window was hidden and is shown again.
  void shown();
  // Tells the delegate when the window becomes or stops being key; reports
  // from GTK and from the window manager may repeat each other.
  void reportKey(bool key);
  void updateTitle();
  void frameMayHaveChanged();
  void reportFrame();

  MainQueue& queue_;
  GRef<GtkWindow> window_;
  GtkContentContainer content_;
  GtkDropRouter drops_;
  WindowPortDelegate* delegate_ = nullptr;
  std::string title_;
  bool edited_ = false;
  std::optional<std::filesystem::path> file_;
  // The frame as last set, until the window is on screen to ask.
  WindowFrame pending_;
  // The frame last reported to the delegate, to tell moves from resizes.
  std::optional<WindowFrame> reported_;
  // The window manager has placed the mapped window and GTK has sized it.
  bool placed_ = false;
  bool closed_ = false;
  std::function<void()> configured_;
  gulong xevents_ = 0;
  std::function<void(bool)> activeChanged_;
  gulong activeEvents_ = 0;
  bool key_ = false;
  std::optional<TimerId> settle_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  std::string tabbingIdentifier_;
  std::optional<TabStrip> strip_;
};

}  // namespace zorla
