// The layout table (Layout.h) is in twips; the screen is 96 dots per inch,
// where 15 twips make one pixel.
#pragma once

#include "Layout.h"

#include <QRect>
#include <QSize>

namespace pilvane::ui {

constexpr int Px(int twips)
{
    return twips / 15;
}

constexpr QRect Pixels(const forms::TwipsRect& r)
{
    return QRect(Px(r.left), Px(r.top), Px(r.width), Px(r.height));
}

constexpr QSize Pixels(const forms::TwipsSize& s)
{
    return QSize(Px(s.width), Px(s.height));
}

} // namespace pilvane::ui
