/*
 * Turns a project into a PDF document or into a single scene for a thumbnail. pdf() first builds
 * the scenes of all the pages it will draw, then sizes, draws and ends one PDF page for each in
 * project order, adding notes for empty and left-out pages. One renderer serves the whole
 * document, so its image count runs on from page to page. Any step that fails makes the result
 * empty, never a partial document.
 */
#include "projectmodel/render/IxaPreview.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <string>

#include "projectmodel/Unicode.h"
#include "projectmodel/render/CairoGuard.h"
#include "projectmodel/render/CairoRef.h"
#include "projectmodel/render/IxaRenderer.h"
#include "projectmodel/render/PdfDocument.h"
#include "projectmodel/render/TextLayout.h"

namespace zorla::IxaPreview {

namespace {

constexpr Color kPageGrey{0.95, 0.95, 0.95, 1};
constexpr Color kLabelGrey{0.3, 0.3, 0.3, 1};
constexpr double kLabelSize = 13;
constexpr double kLabelLeft = 16;
constexpr double kLabelAboveBottom = 14;
constexpr double kLabelLineHeight = 18;
// The desktop's interface font, as fontconfig resolves the generic family.
constexpr const char* kLabelFamily = "sans-serif";

}  // namespace

Scenes scenes(const IxaProject& project) {
  Scenes result;
  // Declared outside the loop so that each page draws on what the earlier ones left over.
  std::size_t budget = IxaScene::layerBudget;
  const std::size_t count = std::min(project.pages.size(), pageLimit);
  result.pages.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const IxaPage& page = project.pages[i];
    result.pages.push_back({&page, IxaScene(page, std::nullopt, budget)});
  }
  result.omitted = project.pages.size() - count;
  return result;
}

std::optional<IxaScene> cover(const IxaProject& project) {
  // A named page is returned even if it has nothing to show. If no page has that id, the search
  // below runs as though no cover were set.
  if (project.coverPage) {
    for (const IxaPage& page : project.pages) {
      // Ids compare as the rest of the model compares them: canonically
      // equivalent texts name the same page.
      if (!unicode::canonicalEquals(page.id, *project.coverPage)) continue;
      std::size_t budget = IxaScene::layerBudget;
      std::optional<std::string_view> focus;
      if (project.coverFrame) focus = *project.coverFrame;
      return IxaScene(page, focus, budget);
    }
  }
  for (const IxaPage& page : project.pages) {
    // Each candidate gets a fresh budget, so pages passed over do not use up the layers of the one
    // chosen.
    std::size_t budget = IxaScene::layerBudget;
    IxaScene scene(page, std::nullopt, budget);
    if (!scene.bounds.isNull()) return scene;
  }
  return std::nullopt;
}

PageSize pageSize(const Rect& bounds) {
  const Rect r = bounds.isNull() ? Rect(0, 0, defaultWidth, defaultHeight) : bounds;
  const double longest = std::max(r.width(), r.height());
  // A longest side of 1 or less takes the largest scale, which also avoids dividing by zero.
  // Otherwise 400 gives 2, since 1600 / 400 = 4 is capped, and 3200 gives 0.5.
  const double k = longest <= 1 ? maxScale : std::min(maxScale, edge / longest);
  // The minimums enlarge the page, not its content: bounds of 3200 by 100 scale to 1600 by 50 and
  // get a page of 1600 by 120, where the renderer centres them.
  return {std::max(r.width() * k, minWidth), std::max(r.height() * k, minHeight)};
}

void label(cairo_t* cr, std::string_view text, double pageHeight, int lineAbove) {
  GObjectRef<PangoLayout> layout(pango_cairo_create_layout(cr));
  if (!layout) return;
  applyUnhintedOptions(pango_layout_get_context(layout.get()));
  PangoFontDescriptionRef font(pango_font_description_new());
  pango_font_description_set_family(font.get(), kLabelFamily);
  // An absolute size is not affected by the font resolution, and Pango counts in units of
  // 1/PANGO_SCALE.
  pango_font_description_set_absolute_size(font.get(), kLabelSize * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font.get());
  // One line, whatever the text holds.
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  const std::string drawable = drawableText(text);
  pango_layout_set_text(layout.get(), drawable.data(), static_cast<int>(drawable.size()));
  // The line belongs to the layout and must not be freed here.
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), 0);
  if (line == nullptr) return;
  cairoguard::SavedState state(cr);
  cairoguard::setSource(cr, kLabelGrey);
  // The baseline sits 14 points above the bottom edge, or a line higher.
  cairo_move_to(cr, kLabelLeft, pageHeight - kLabelAboveBottom - lineAbove * kLabelLineHeight);
  pango_cairo_show_layout_line(cr, line);
}

std::string pdf(const IxaProject& project) {
  // Cairo refuses noncharacters in document information as it does in text.
  const std::string title = project.name.empty() ? std::string(untitled) : drawableText(project.name);
  PdfDocument document(defaultWidth, defaultHeight, title, creator);
  if (!document.ok()) return {};
  cairo_t* cr = document.context();
  IxaRenderer renderer(cr);
  // The scenes keep pointers to the project's pages, so the project must not change before the
  // loop below is done.
  const Scenes all = scenes(project);

  // A project without pages still gets one page, so the document is not empty.
  if (all.pages.empty()) {
    if (!document.beginPage(defaultWidth, defaultHeight)) return {};
    label(cr, "This project has no pages", defaultHeight);
    if (!document.endPage()) return {};
  }
  for (std::size_t i = 0; i < all.pages.size(); ++i) {
    const auto& [page, scene] = all.pages[i];
    const PageSize size = pageSize(scene.bounds);
    if (!document.beginPage(size.width, size.height)) return {};
    renderer.draw(scene, Rect(0, 0, size.width, size.height), kPageGrey);
    if (scene.bounds.isNull()) {
      const std::string name = page->name.empty() ? "Page " + std::to_string(i + 1) : page->name;
      label(cr, name + " is empty", size.height);
    }
    // Only the last page drawn carries this note: with 40 pages, 32 are drawn and it counts 8.
    if (all.omitted > 0 && i + 1 == all.pages.size()) {
      // On an empty last page this note goes above the empty-page note
      // instead of over it, where the two would be unreadable.
      label(cr, std::to_string(all.omitted) + " more pages open in Zorla", size.height,
            scene.bounds.isNull() ? 1 : 0);
    }
    if (!document.endPage()) return {};
  }
  return document.finish().value_or(std::string());
}

}  // namespace zorla::IxaPreview
