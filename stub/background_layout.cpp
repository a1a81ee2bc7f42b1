/*
 * Pure computations behind the installer's background window: window style numbers become style
 * and extended-style bits, a fill style number picks solid, row or column painting, GradientColour
 * interpolates one colour per line, and LinePositions places the four advertisement lines.
 */
#include "stub/background_layout.h"

namespace bw::installer {

std::optional<WindowStyleBits> BackgroundStyleBits(uint8_t window_style) {
  constexpr uint32_t kBase = kStyleVisible | kStyleClipSiblings;
  switch (window_style) {
    case 1:
      return WindowStyleBits{kBase | kStyleCaption | kStyleSystemMenu | kStyleMinimiseBox | kStyleMaximiseBox,
                             kExStyleWindowEdge};
    case 2: return WindowStyleBits{kBase | kStyleCaption, kExStyleWindowEdge};
    case 3:
      return WindowStyleBits{kBase | kStyleDialogFrame,
                             kExStyleStaticEdge | kExStyleOverlappedWindow | kExStyleModalFrame};
    case 4: return WindowStyleBits{kBase, 0};
    default: return std::nullopt;
  }
}

Fill FillOf(uint8_t fill_style) {
  if (fill_style == 1) return Fill::kRows;
  if (fill_style == 2) return Fill::kColumns;
  return Fill::kSolid;
}

uint32_t GradientColour(uint32_t from, uint32_t to, int k, int extent) {
  if (extent <= 0) return from;
  uint32_t colour = 0;
  // Shifts 0, 8 and 16 cover the three channels; the top byte of the result stays 0.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int c1 = static_cast<int>((from >> shift) & 0xFF);
    const int c2 = static_cast<int>((to >> shift) & 0xFF);
    // 255 * extent fits an int for any window a screen can hold.
    const int c = c1 + (c2 - c1) * k / extent;
    colour |= static_cast<uint32_t>(c & 0xFF) << shift;
  }
  return colour;
}

std::array<Point, 4> LinePositions(const std::array<int, 4>& text_heights, int client_bottom) {
  constexpr int kLeft = 10;
  constexpr int kEmptyFooterHeight = 21;
  std::array<Point, 4> at;
  at[0] = {kLeft, 2};
  at[1] = {kLeft, text_heights[0] + 2};
  // With no company name the link keeps its distance from the product name.
  const int above_link = text_heights[1] != 0 ? text_heights[1] : text_heights[0];
  // With heights 58 and 20 the lines start at y 2, 60 and 60 + 20 + 5 = 85.
  at[2] = {kLeft, at[1].y + above_link + 5};
  const int footer = text_heights[3] != 0 ? text_heights[3] : kEmptyFooterHeight;
  at[3] = {kLeft, client_bottom - footer - 4};
  return at;
}

}  // namespace bw::installer
