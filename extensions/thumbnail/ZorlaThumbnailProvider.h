#pragma once
// The thumbnail extension: answers a thumbnail request with a drawing of the
// project's cover (the cover frame or the first page with anything to show),
// fitted into the requested maximum size and drawn on white.
#include <cairo.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "projectmodel/Error.h"
#include "projectmodel/IxaScene.h"
#include "projectmodel/Result.h"

namespace zorla {

struct ThumbnailSize {
  double width = 0;
  double height = 0;
  bool operator==(const ThumbnailSize&) const = default;
};

struct FileThumbnailRequest {
  std::filesystem::path fileURL;
  ThumbnailSize maximumSize;
};

struct ThumbnailReply {
  // In points: the cover's size scaled to fit the maximum size, at least 1 by 1.
  ThumbnailSize contextSize;
  // Draws the cover into a context of contextSize points whose bitmap may
  // hold several pixels per point; returns true (drawn). It owns its copy of
  // the scene and may run on any thread, any number of times.
  std::function<bool(cairo_t*)> drawingBlock;
};

class ZorlaThumbnailProvider {
 public:
  using Handler = std::function<void(std::optional<ThumbnailReply>, std::optional<Error>)>;

  // Calls `handler` exactly once, on this thread: a reply and no error, or
  // no reply and the error (the bounded read's and the reader's errors, or
  // IxaError::invalid() for a project without a drawable cover).
  void provideThumbnail(const FileThumbnailRequest& request, const Handler& handler) const;

  // The same as a value.
  static Result<ThumbnailReply> thumbnail(const FileThumbnailRequest& request);

  // The drawing action for `scene` in a context of `contextSize` points.
  static bool draw(cairo_t* context, const IxaScene& scene, ThumbnailSize contextSize);
};

}  // namespace zorla
