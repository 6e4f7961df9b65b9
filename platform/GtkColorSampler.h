#pragma once
// The screen colour sampler on Linux: the desktop portal's PickColor where a
// portal offers it, else our own X11 sampler (X11ScreenSampler). Without
// either (Wayland with no portal) sampling fails with the reason.
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "main/ports/ColorSampler.h"
#include "main/ports/MainQueue.h"
#include "platform/GRef.h"

namespace zorla {

class GtkColorSampler final : public ColorSampler {
 public:
  explicit GtkColorSampler(MainQueue& queue);
  ~GtkColorSampler() override;
  GtkColorSampler(const GtkColorSampler&) = delete;
  GtkColorSampler& operator=(const GtkColorSampler&) = delete;

  void pick(WindowPort& window, std::function<void(SampleResult)> done) override;

  // How a portal request ended: its response code and results.
  // 0 with a colour picks it, 1 cancels, anything else lets our own sampler
  // try.
  enum class PortalOutcome { picked, cancelled, unavailable };
  static PortalOutcome portalResponse(GVariant* parameters, std::optional<ScreenColor>& color);

 private:
  struct Request;
  static void busReady(GObject*, GAsyncResult* result, gpointer request) noexcept;
  static void called(GObject* source, GAsyncResult* result, gpointer request) noexcept;
  static void responded(GDBusConnection*, const char*, const char* path, const char*, const char*,
                        GVariant* parameters, gpointer request) noexcept;
  // The portal could not pick: our own sampler, or the reason neither works.
  void fallBack(std::unique_ptr<Request> request, const std::string& portalReason);

  MainQueue& queue_;
  GRef<GCancellable> cancellable_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  unsigned counter_ = 0;
};

}  // namespace zorla
