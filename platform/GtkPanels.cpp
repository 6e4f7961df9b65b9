#include "platform/GtkPanels.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/GtkWindowPort.h"

namespace zorla {

namespace {

GtkWindow* parentOf(WindowPort* window) {
  return window ? dynamic_cast<GtkWindowPort&>(*window).gtkWindow() : nullptr;
}

GtkWidget* makeDialog(GtkWindow* parent, bool save) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      save ? "Save" : "Open", parent, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
      GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  return dialog;
}

// One filter offering every extension; suffixes match in any letter case.
void offer(GtkFileChooser* chooser, const std::vector<std::string>& extensions) {
  if (extensions.empty()) return;
  // A plain GObject in GTK 4, not a floating one: the chooser adds its own
  // reference and ours goes at the end of this scope.
  auto filter = GRef<GtkFileFilter>::adopt(gtk_file_filter_new());
  std::string name;
  for (const auto& extension : extensions) {
    gtk_file_filter_add_suffix(filter.get(), extension.c_str());
    if (!name.empty()) name += ", ";
    name += "." + extension;
  }
  gtk_file_filter_set_name(filter.get(), name.c_str());
  gtk_file_chooser_add_filter(chooser, filter.get());
  gtk_file_chooser_set_filter(chooser, filter.get());
}

std::vector<std::filesystem::path> chosenFiles(GtkFileChooser* chooser, bool save) {
  std::vector<std::filesystem::path> files;
  auto add = [&files](GFile* file) {
    std::unique_ptr<char, decltype(&g_free)> path(g_file_get_path(file), &g_free);
    // Only local files can be written or read by path.
    if (path) files.emplace_back(path.get());
  };
  if (save) {
    auto file = GRef<GFile>::adopt(gtk_file_chooser_get_file(chooser));
    if (file) add(file.get());
    return files;
  }
  auto list = GRef<GListModel>::adopt(gtk_file_chooser_get_files(chooser));
  for (guint i = 0; list && i < g_list_model_get_n_items(list.get()); ++i) {
    auto file = GRef<GFile>::adopt(G_FILE(g_list_model_get_item(list.get(), i)));
    add(file.get());
  }
  return files;
}

// The XDG documents folder, when the user has one other than home (GLib
// answers home itself when none is configured).
std::optional<std::filesystem::path> documentsFolder() {
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (!documents) return std::nullopt;
  return std::filesystem::path(documents);
}

bool isFolder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

std::filesystem::path GtkPanels::startFolder(const std::optional<std::filesystem::path>& lastUsed,
                                             const std::optional<std::filesystem::path>& documents,
                                             const std::filesystem::path& home) {
  if (lastUsed && lastUsed->is_absolute() && isFolder(*lastUsed)) return *lastUsed;
  if (documents && documents->is_absolute() && isFolder(*documents)) return *documents;
  return home;
}

GtkPanels::~GtkPanels() {
  if (toplevels_) g_signal_handlers_disconnect_by_data(toplevels_, this);
  for (auto& [id, open] : open_) {
    g_signal_handlers_disconnect_by_data(open->dialog.get(), open.get());
    gtk_window_destroy(open->dialog.get());
  }
  for (auto& dialog : ended_) {
    g_signal_handlers_disconnect_by_data(dialog.get(), this);
    gtk_window_destroy(dialog.get());
  }
}

PanelId GtkPanels::beginSavePanel(WindowPort& window, SavePanelRequest request, PanelDone done) {
  GtkWindow* parent = parentOf(&window);
  GtkWidget* dialog = makeDialog(parent, true);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  offer(chooser, request.extensions);
  std::filesystem::path start = request.directory.value_or(startFolder(lastFolder_, documentsFolder(), g_get_home_dir()));
  auto folder = GRef<GFile>::adopt(g_file_new_for_path(start.c_str()));
  // A folder that cannot be shown leaves the chooser where it was.
  (void)gtk_file_chooser_set_current_folder(chooser, folder.get(), nullptr);
  // After the folder: changing folders may reset the name field.
  gtk_file_chooser_set_current_name(chooser, request.name.c_str());
  return begin(&window, true, dialog, std::move(done));
}

PanelId GtkPanels::beginOpenPanel(WindowPort* window, OpenPanelRequest request, PanelDone done) {
  GtkWindow* parent = window ? parentOf(window) : freeStanding_.parent();
  GtkWidget* dialog = makeDialog(parent, false);
  if (!window) {
    // A free-standing panel outlives whichever window it is shown over.
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), FALSE);
    freeStanding_.track(GTK_WINDOW(dialog));
  }
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, request.multiple);
  offer(chooser, request.extensions);
  return begin(window, false, dialog, std::move(done));
}

PanelId GtkPanels::begin(const WindowPort* owner, bool save, GtkWidget* dialog, PanelDone done) {
  PanelId id = ++nextId_;
  auto record = std::make_unique<Open>(Open{this, id, owner, GRef<GtkWindow>::ref(GTK_WINDOW(dialog)),
                                            std::move(done), save});
  Open* key = record.get();
  g_signal_connect(dialog, "response", G_CALLBACK(&GtkPanels::onResponse), key);
  g_signal_connect(dialog, "destroy", G_CALLBACK(&GtkPanels::onDestroy), key);
  open_.emplace(id, std::move(record));
  if (!toplevels_) {
    toplevels_ = gtk_window_get_toplevels();
    g_signal_connect(toplevels_, "items-changed", G_CALLBACK(&GtkPanels::onToplevelsChanged), this);
  }
  // Shown on the next turn: a panel that ends in the turn it began (a
  // self-test cancelling it) is then never mapped at all.
  queue_.post([this, id] {
    auto found = open_.find(id);
    if (found != open_.end()) gtk_window_present(found->second->dialog.get());
  });
  return id;
}

void GtkPanels::cancelPanel(PanelId id) {
  auto found = open_.find(id);
  if (found == open_.end()) return;
  gtk_dialog_response(GTK_DIALOG(found->second->dialog.get()), GTK_RESPONSE_CANCEL);
}

bool GtkPanels::hasPanel(const WindowPort& window) const {
  for (const auto& [id, open] : open_) {
    if (open->owner == &window) return true;
  }
  return false;
}

void GtkPanels::onResponse(GtkDialog* dialog, int response, gpointer data) noexcept {
  auto* open = static_cast<Open*>(data);
  PanelAnswer answer;
  if (response == GTK_RESPONSE_ACCEPT) {
    answer.files = chosenFiles(GTK_FILE_CHOOSER(dialog), open->save);
    answer.ok = !answer.files.empty();
    if (answer.ok) open->panels->lastFolder_ = answer.files.front().parent_path();
  }
  open->panels->finish(open->id, std::move(answer));
}

// The panel's window went away and took the panel with it.
void GtkPanels::onDestroy(GtkWidget*, gpointer data) noexcept {
  auto* open = static_cast<Open*>(data);
  open->panels->finish(open->id, PanelAnswer{});
}

void GtkPanels::finish(PanelId id, PanelAnswer answer) {
  auto node = open_.extract(id);
  if (node.empty()) return;
  std::unique_ptr<Open> record = std::move(node.mapped());
  g_signal_handlers_disconnect_by_data(record->dialog.get(), record.get());
  if (!record->owner) freeStanding_.untrack(record->dialog.get());
  // A chooser destroyed while it still lists its folder reports the listing
  // as failed ("Operation was cancelled") in a dialog of GTK's own, left
  // without a parent (GTK 4.8, seen when a panel ends right after it opens).
  // Hidden at once, it is destroyed once any listing has long finished; a
  // dialog GTK opens over it meanwhile is closed as soon as it appears.
  GtkWindow* dialog = record->dialog.get();
  gtk_widget_set_visible(GTK_WIDGET(dialog), FALSE);
  ended_.push_back(record->dialog);
  g_signal_connect(dialog, "destroy", G_CALLBACK(&GtkPanels::onEndedDestroyed), this);
  std::weak_ptr<int> alive = life_;
  queue_.after(kDestroyAfter, [this, alive, ended = record->dialog] {
    if (alive.expired()) return;
    bool pending = std::any_of(ended_.begin(), ended_.end(), [&](const auto& d) { return d.get() == ended.get(); });
    if (pending) gtk_window_destroy(ended.get());
  });
  if (record->done) queue_.post([done = std::move(record->done), answer = std::move(answer)]() mutable {
    done(std::move(answer));
  });
}

void GtkPanels::onEndedDestroyed(GtkWidget* dialog, gpointer data) noexcept {
  static_cast<GtkPanels*>(data)->forget(GTK_WINDOW(dialog));
}

void GtkPanels::forget(GtkWindow* ended) {
  g_signal_handlers_disconnect_by_data(ended, this);
  std::erase_if(ended_, [ended](const GRef<GtkWindow>& d) { return d.get() == ended; });
}

void GtkPanels::onToplevelsChanged(GListModel* list, guint position, guint, guint added, gpointer data) noexcept {
  auto* self = static_cast<GtkPanels*>(data);
  if (self->ended_.empty()) return;
  for (guint i = position; i < position + added; ++i) {
    auto item = GRef<GtkWindow>::adopt(static_cast<GtkWindow*>(g_list_model_get_item(list, i)));
    // Windows are listed as they are created, before their parent is set.
    std::weak_ptr<int> alive = self->life_;
    self->queue_.post([self, alive, item] {
      if (!alive.expired()) self->closeIfOverEnded(item.get());
    });
  }
}

void GtkPanels::closeIfOverEnded(GtkWindow* window) {
  GtkWindow* parent = gtk_window_get_transient_for(window);
  if (!parent) return;
  if (std::any_of(ended_.begin(), ended_.end(), [parent](const auto& d) { return d.get() == parent; })) {
    gtk_window_destroy(window);
  }
}

}  // namespace zorla
