/*
 * Setters store their argument for the getters to return, while the calls that play the user's
 * part change state first and then notify the delegate. Without a delegate those notifications are
 * skipped, so setDelegate has to come before any event a test wants seen. Visibility drives
 * windowDidShow, and closing is final: nothing here clears closed_ again.
 */
#pragma once
// A window that keeps what it is told and lets a test play the user's and the
// window manager's part (close button, focus, moves).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "main/ports/WindowPort.h"

namespace zorla {

class FakeWindowPort final : public WindowPort {
 public:
  explicit FakeWindowPort(WindowFrame frame, std::vector<WindowFrame> screens)
      : frame_(frame), screens_(std::move(screens)) {}

  void setDelegate(WindowPortDelegate* delegate) override { delegate_ = delegate; }
  void setTitle(const std::string& title) override { title_ = title; }
  std::string title() const override { return title_; }
  void setEdited(bool edited) override { edited_ = edited; }
  bool edited() const override { return edited_; }
  void setRepresentedFile(const std::optional<std::filesystem::path>& file) override { file_ = file; }
  std::optional<std::filesystem::path> representedFile() const override { return file_; }
  WindowFrame frame() const override { return frame_; }
  // Records the frame in frames_ without telling the delegate, so that list holds just the frames
  // set through this call; userMove and userResize bypass it.
  void setFrame(const WindowFrame& frame) override {
    frame_ = frame;
    frames_.push_back(frame);
  }
  std::vector<WindowFrame> screens() const override { return screens_; }
  void show() override {
    // The old state is read before visible_ changes, so showing a visible window again announces
    // nothing, even when windowDidShow itself calls show or present.
    const bool hidden = !visible_;
    visible_ = true;
    if (hidden && delegate_ && !closed_) delegate_->windowDidShow();
  }
  void present() override {
    const bool hidden = !visible_;
    visible_ = true;
    // The delegate hears of this before minimized and the counters change, so inside windowDidShow
    // presented() still gives the earlier count.
    if (hidden && delegate_ && !closed_) delegate_->windowDidShow();
    minimized = false;
    ++presented_;
    presentedAt_ = ++presentations_;
  }
  void close() override {
    if (closed_) return;
    // Set before the delegate is told, so a close() made from windowWillClose returns at once and
    // the notice goes out a single time.
    closed_ = true;
    visible_ = false;
    if (delegate_) delegate_->windowWillClose();
  }
  bool isVisible() const override { return visible_; }
  bool isMinimized() const override { return minimized; }
  bool minimized = false;
  void setTabbingIdentifier(std::string identifier) override { tabbingIdentifier_ = std::move(identifier); }
  std::string tabbingIdentifier() const override { return tabbingIdentifier_; }
  void hide() override { visible_ = false; }
  void setTabStrip(std::optional<TabStrip> strip) override { strip_ = std::move(strip); }
  const std::optional<TabStrip>& tabStrip() const { return strip_; }
  void setDragDropDelegate(DragDropDelegate* delegate) override { dragDrop = delegate; }
  // What a drag over this window, or one the page starts, reaches.
  DragDropDelegate* dragDrop = nullptr;

  // The close button: the delegate may refuse.
  void userClose() {
    // With no delegate attached the window stays open, as if the close had been refused.
    if (delegate_ && delegate_->windowShouldClose()) close();
  }
  void becomeKey() {
    if (delegate_) delegate_->windowDidBecomeKey();
  }
  void resignKey() {
    if (delegate_) delegate_->windowDidResignKey();
  }
  void userMove(WindowFrame frame) {
    frame_ = frame;
    if (delegate_) delegate_->windowDidMove();
  }
  void userResize(WindowFrame frame) {
    frame_ = frame;
    if (delegate_) delegate_->windowDidResize();
  }

  const std::vector<WindowFrame>& frames() const { return frames_; }
  void focusContent() override { ++contentFocused_; }
  int contentFocused() const { return contentFocused_; }
  int presented() const { return presented_; }
  // When it was last presented, counted over every fake window: the window
  // manager focuses the last one.
  std::uint64_t presentedAt() const { return presentedAt_; }
  bool closed() const { return closed_; }
  bool attached() const { return delegate_ != nullptr; }

 private:
  WindowPortDelegate* delegate_ = nullptr;
  std::string title_;
  bool edited_ = false;
  std::optional<std::filesystem::path> file_;
  WindowFrame frame_;
  std::vector<WindowFrame> screens_;
  std::vector<WindowFrame> frames_;
  bool visible_ = false;
  int presented_ = 0;
  int contentFocused_ = 0;
  std::uint64_t presentedAt_ = 0;
  // Shared by all instances and never reset, so compare presentedAt() values rather than expecting
  // fixed ones. From zero, presenting A, B, then A leaves A at 3 and B at 2; 0 means never
  // presented.
  static inline std::uint64_t presentations_ = 0;
  bool closed_ = false;
  std::string tabbingIdentifier_;
  std::optional<TabStrip> strip_;
};

}  // namespace zorla
