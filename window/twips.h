#pragma once

#include <QRect>

namespace velgor {

// Places and sizes are given in twips. At the toolkit's logical 96 dpi an
// inch is 1440 twips, so one logical pixel is 15 twips; Qt's high-DPI
// scaling maps logical pixels to the screen.
inline constexpr int kTwipsPerPixel = 15;

constexpr int Pixels(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

inline QRect TwipsRect(int left, int top, int width, int height) {
    return {Pixels(left), Pixels(top), Pixels(width), Pixels(height)};
}

}  // namespace velgor
