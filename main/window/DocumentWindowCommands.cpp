// A command for one window. The page is asked first whether a text field has
// the focus, so that Copy inside a text box stays a text copy (the web view's
// own editing command); otherwise the page runs the command, and a clipboard
// command carries a one-shot grant for the page's following clipboard
// request. Clipboard commands are last-wins: one overtaken by a newer
// clipboard command or page authorisation before its probe answers is dropped.
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "main/bridge/PageScript.h"
#include "main/menus/ClipboardGrant.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Uuid.h"

namespace zorla {

namespace {

constexpr std::string_view kTextFocusProbe = "!!document.activeElement?.closest('input,textarea,[contenteditable=true]')";

struct ClipboardCommand {
  std::string_view id;
  std::string_view kind;
};
constexpr std::array<ClipboardCommand, 5> kClipboardCommands = {{
    {"copy", ClipboardGrant::kWrite},
    {"cut", ClipboardGrant::kWrite},
    {"paste", ClipboardGrant::kRead},
    {"paste-over", ClipboardGrant::kRead},
    {"copy-as-png", ClipboardGrant::kWrite},
}};

// Commands a focused text field handles itself, by the web view's name.
struct EditingCommand {
  std::string_view id;
  std::string_view webCommand;
};
constexpr std::array<EditingCommand, 7> kEditingCommands = {{
    {"copy", "Copy"},
    {"cut", "Cut"},
    {"paste", "Paste"},
    {"paste-over", "Paste"},
    {"undo", "Undo"},
    {"redo", "Redo"},
    {"select-all", "SelectAll"},
}};

const ClipboardCommand* clipboardCommand(std::string_view id) {
  for (const auto& c : kClipboardCommands) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

const EditingCommand* editingCommand(std::string_view id) {
  for (const auto& c : kEditingCommands) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

}  // namespace

bool DocumentWindow::textFieldCommand(std::string_view id) { return editingCommand(id) != nullptr; }

void DocumentWindow::command(std::string_view id) {
  if (!ready_ || closed_) return;
  std::optional<std::string> order;
  if (clipboardCommand(id)) {
    clipboardGrant_.reset();
    order = clipboardCommandOrder_.advance();
  }
  std::weak_ptr<DocumentWindow> weak = weak_from_this();
  web_->evaluate(kTextFocusProbe, [weak, id = std::string(id), order = std::move(order)](PageResult probe) {
    auto self = weak.lock();
    if (!self || self->closed_ || !self->ready_) return;
    if (order && !self->clipboardCommandOrder_.isCurrent(*order)) return;
    // A failed probe, or any answer but true, counts as no text focus.
    const bool focused = probe && probe->has_value() && **probe == json::Value(true);
    if (id == "copy-as-png" && focused) return;
    if (const auto* editing = editingCommand(id); editing && focused) {
      self->window_->present();
      self->web_->executeEditingCommand(editing->webCommand);
      return;
    }
    json::Value token = nullptr;
    if (const auto* clipboard = clipboardCommand(id)) {
      self->clipboardGrant_ = ClipboardGrant{Uuid::random(), std::string(clipboard->kind),
                                             self->host_.queue().uptime() + ClipboardGrant::kLifetime};
      token = json::Value(self->clipboardGrant_->token);
    }
    // A dialog the command opens must get the keys, however it was chosen.
    self->window_->focusContent();
    std::string call =
        "window.__studioCommand(" + PageScript::literal(json::Value(id)) + "," + PageScript::literal(token) + ")";
    // The page's answer is not used, and its errors are its own.
    self->web_->evaluate(call, {});
  });
}

void DocumentWindow::setReady(bool value) {
  ready_ = value;
  // A page loaded again knows nothing of its file's name.
  if (!value) nameOffer_.reset();
  host_.menuInputsChanged();
}

}  // namespace zorla
