// The windows are laid out in twips; the screen is 96 dots per inch, where
// 15 twips make one pixel.
#pragma once

#include <QRect>

namespace pilvane::ui {

constexpr int Px(int twips)
{
    return twips / 15;
}

constexpr QRect TwipsRect(int left, int top, int width, int height)
{
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

} // namespace pilvane::ui
