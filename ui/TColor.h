// Colour values as the window layouts give them, and their lookup in a Qt palette.
#pragma once

#include <QColor>
#include <cstdint>

class QPalette;

namespace xkt {

// An RGB colour in the low three bytes (red lowest), or, with the top bit set, a system
// colour whose index stands in the low byte and is looked up in the palette when drawn.
using TColor = uint32_t;

constexpr TColor clWindow = 0x80000005;
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clBtnShadow = 0x80000010;
constexpr TColor clGrayText = 0x80000011;
constexpr TColor clBtnHighlight = 0x80000014;
constexpr TColor clBlue = 0x00FF0000;
constexpr TColor clWhite = 0x00FFFFFF;

// The colour `color` stands for: an RGB value as it is, a system colour through the palette
// role that carries it on this platform (active group). An unknown system index gives black.
QColor ResolveColor(TColor color, const QPalette& palette);

}  // namespace xkt
