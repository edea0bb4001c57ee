#include "TColor.h"

#include <QPalette>

namespace xkt {

namespace {

struct SystemColorRole {
    uint8_t index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The system colours that have a counterpart among the palette roles.
constexpr SystemColorRole kSystemColorRoles[] = {
    {1, QPalette::Active, QPalette::Window},             // desktop background
    {2, QPalette::Active, QPalette::Highlight},          // active caption
    {4, QPalette::Active, QPalette::Window},             // menu
    {5, QPalette::Active, QPalette::Base},               // window
    {6, QPalette::Active, QPalette::Shadow},             // window frame
    {7, QPalette::Active, QPalette::WindowText},         // menu text
    {8, QPalette::Active, QPalette::Text},               // window text
    {13, QPalette::Active, QPalette::Highlight},         // highlight
    {14, QPalette::Active, QPalette::HighlightedText},   // highlight text
    {15, QPalette::Active, QPalette::Button},            // button face
    {16, QPalette::Active, QPalette::Dark},              // button shadow
    {17, QPalette::Disabled, QPalette::Text},            // grey text
    {18, QPalette::Active, QPalette::ButtonText},        // button text
    {20, QPalette::Active, QPalette::Light},             // button highlight
    {21, QPalette::Active, QPalette::Shadow},            // 3-D dark shadow
    {22, QPalette::Active, QPalette::Midlight},          // 3-D light
    {23, QPalette::Active, QPalette::ToolTipText},       // info text
    {24, QPalette::Active, QPalette::ToolTipBase},       // info background
};

}  // namespace

QColor ResolveColor(TColor color, const QPalette& palette)
{
    if ((color & 0x80000000u) == 0)
        return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    const uint32_t index = color & 0xFF;
    for (const SystemColorRole& entry : kSystemColorRoles) {
        if (entry.index == index)
            return palette.color(entry.group, entry.role);
    }
    return QColor(Qt::black);
}

}  // namespace xkt
