#pragma once
// The two previews of a project: a PDF with one page per project page (at
// most 32, sharing one layer budget and one image budget) and a cover scene
// for thumbnails.
#include <cairo.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projectmodel/IxaProject.h"
#include "projectmodel/IxaScene.h"

namespace zorla::IxaPreview {

inline constexpr std::size_t pageLimit = 32;
// Longest side, in points, of a page's scaled content.
inline constexpr double edge = 1600;
inline constexpr double maxScale = 2;
inline constexpr double defaultWidth = 960;
inline constexpr double defaultHeight = 600;
inline constexpr double minWidth = 160;
inline constexpr double minHeight = 120;
inline constexpr const char* untitled = "Zorla project";
inline constexpr const char* creator = "Zorla";

struct PageScene {
  const IxaPage* page;
  IxaScene scene;
};

struct Scenes {
  std::vector<PageScene> pages;
  // Pages of the project left out of the document.
  std::size_t omitted = 0;
};

// Scenes of the first 32 pages, all drawn from one layer budget. The pages
// point into `project`, which must outlive the result.
Scenes scenes(const IxaProject& project);

// The cover: the page named by the project's cover, focused on its cover
// frame; else the first page with anything to show; else nothing.
std::optional<IxaScene> cover(const IxaProject& project);

// The media box of a page whose scene has these bounds.
struct PageSize {
  double width;
  double height;
};
PageSize pageSize(const Rect& bounds);

// The PDF document, or empty bytes when it could not be made.
std::string pdf(const IxaProject& project);

// A small grey note at the bottom left of a page `pageHeight` points tall;
// `lineAbove` 1 sets it one line above the bottom note, so two notes on one page
// stay readable.
void label(cairo_t* context, std::string_view text, double pageHeight, int lineAbove = 0);

}  // namespace zorla::IxaPreview
