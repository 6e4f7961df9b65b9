#include "extensions/thumbnail/ZorlaThumbnailProvider.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "projectmodel/IxaError.h"
#include "projectmodel/IxaProject.h"
#include "projectmodel/ProjectFileSafety.h"
#include "projectmodel/render/IxaPreview.h"
#include "projectmodel/render/IxaRenderer.h"

namespace zorla {

namespace {

bool usableSize(ThumbnailSize size) {
  return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}

// Pixels per point along x that the context's bitmap holds.
double pixelsPerPoint(cairo_t* context, double contextWidth) {
  cairo_surface_t* target = cairo_get_target(context);
  if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
    return cairo_image_surface_get_width(target) / contextWidth;
  }
  double scaleX = 1, scaleY = 1;
  cairo_surface_get_device_scale(target, &scaleX, &scaleY);
  return scaleX;
}

// The horizontal scale from user space to the bitmap as set so far: the
// context's matrix and the surface's device scale together.
double currentScale(cairo_t* context) {
  cairo_matrix_t matrix;
  cairo_get_matrix(context, &matrix);
  double scaleX = 1, scaleY = 1;
  cairo_surface_get_device_scale(cairo_get_target(context), &scaleX, &scaleY);
  return matrix.xx * scaleX;
}

}  // namespace

bool ZorlaThumbnailProvider::draw(cairo_t* context, const IxaScene& scene, ThumbnailSize contextSize) {
  const double px = pixelsPerPoint(context, contextSize.width);
  const double a = px / std::max(std::fabs(currentScale(context)), 0.01);
  cairo_save(context);
  // Fill the whole bitmap whether or not the caller already mapped points to pixels.
  if (std::fabs(a - 1) > 0.001) cairo_scale(context, a, a);
  IxaRenderer renderer(context);
  renderer.draw(scene, Rect(0, 0, contextSize.width, contextSize.height), Color{1, 1, 1, 1});
  cairo_restore(context);
  return true;
}

Result<ThumbnailReply> ZorlaThumbnailProvider::thumbnail(const FileThumbnailRequest& request) {
  auto bytes = ProjectFileSafety::readBounded(request.fileURL);
  if (!bytes) return bytes.error();
  auto project = IxaProject::parse(*bytes);
  if (!project) return project.error();

  std::optional<IxaScene> cover = IxaPreview::cover(*project);
  if (!cover || cover->bounds.isNull() || !(cover->bounds.width() > 0) || !(cover->bounds.height() > 0)) {
    return IxaError::invalid();
  }
  // A size the service would never ask for gets no picture rather than a
  // context of undefined size.
  if (!usableSize(request.maximumSize)) return IxaError::invalid();

  const double bw = cover->bounds.width();
  const double bh = cover->bounds.height();
  const double s = std::min(request.maximumSize.height / bh, request.maximumSize.width / bw);
  const ThumbnailSize contextSize{std::max(bw * s, 1.0), std::max(bh * s, 1.0)};

  auto scene = std::make_shared<const IxaScene>(std::move(*cover));
  ThumbnailReply reply;
  reply.contextSize = contextSize;
  reply.drawingBlock = [scene, contextSize](cairo_t* context) { return draw(context, *scene, contextSize); };
  return reply;
}

void ZorlaThumbnailProvider::provideThumbnail(const FileThumbnailRequest& request, const Handler& handler) const {
  std::optional<Result<ThumbnailReply>> result;
  try {
    result.emplace(thumbnail(request));
  } catch (const std::bad_alloc&) {
    result.emplace(Error::posix(ENOMEM));
  }
  if (result->ok()) {
    handler(std::move(*result).value(), std::nullopt);
  } else {
    handler(std::nullopt, result->error());
  }
}

}  // namespace zorla
