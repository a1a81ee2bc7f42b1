// The installer's background window without any window system: its window
// style bits, the colour of each line of a gradient, and where the four
// advertisement lines go. The builder's preview shows the same picture, so
// these numbers are the ones it uses. Drawing happens elsewhere (on Windows,
// background_window_win.cpp); everything that can be computed is here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace bw::installer {

// Window style bits, with the values the Windows API gives them.
inline constexpr uint32_t kStyleVisible = 0x10000000;
inline constexpr uint32_t kStyleClipSiblings = 0x04000000;
inline constexpr uint32_t kStyleCaption = 0x00C00000;
inline constexpr uint32_t kStyleDialogFrame = 0x00400000;
inline constexpr uint32_t kStyleSystemMenu = 0x00080000;
inline constexpr uint32_t kStyleMinimiseBox = 0x00020000;
inline constexpr uint32_t kStyleMaximiseBox = 0x00010000;
inline constexpr uint32_t kExStyleModalFrame = 0x00000001;
inline constexpr uint32_t kExStyleWindowEdge = 0x00000100;
inline constexpr uint32_t kExStyleClientEdge = 0x00000200;
inline constexpr uint32_t kExStyleStaticEdge = 0x00020000;
inline constexpr uint32_t kExStyleOverlappedWindow = kExStyleWindowEdge | kExStyleClientEdge;

struct WindowStyleBits {
  uint32_t style = 0;
  uint32_t ex_style = 0;
};

// The bits of window style 1 to 4 (with and without caption and buttons, a
// bordered one, the bare background). nullopt for 0 (no background window)
// and for numbers no style has.
std::optional<WindowStyleBits> BackgroundStyleBits(uint8_t window_style);

enum class Fill { kSolid, kRows, kColumns };

// Fill style 1 paints row by row, 2 column by column; anything else is solid.
Fill FillOf(uint8_t fill_style);

// The colour of line `k` of `extent` lines from `from` to `to` (0xBBGGRR):
// per channel c1 + (c2 - c1) * k / extent, in integers that round towards
// zero. `extent` 0 gives `from`.
uint32_t GradientColour(uint32_t from, uint32_t to, int k, int extent);

// The font of each advertisement line: its height in pixels, weight
// (100 thin to 900 black) and whether it is underlined.
struct LineFont {
  int height;
  int weight;
  bool underline;
};
inline constexpr std::array<LineFont, 4> kLineFonts = {{
    {58, 600, false},  // product name: semi-bold
    {20, 300, false},  // company name: light
    {12, 200, true},   // purchase link: extra-light, underlined
    {16, 300, false},  // copyright: light
}};

// A line with its 3D effect is drawn first in the shadow colour this far to
// the right and down.
inline constexpr int kShadowOffset = 2;

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// Where each line's text starts, given each line's text height as the
// window system measured it (0 for a line with no text) and the client
// area's bottom edge. Lines with no text are not drawn; their places are
// still given.
std::array<Point, 4> LinePositions(const std::array<int, 4>& text_heights, int client_bottom);

}  // namespace bw::installer
