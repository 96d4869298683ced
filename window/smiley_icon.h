#pragma once

#include <QIcon>
#include <QImage>

namespace velgor {

// The window's icon: a yellow smiling face with black outline, eyes and
// mouth on a transparent background, drawn from the standard 16 colours.
QImage SmileyImage(int size);
QIcon SmileyIcon();  // 32 x 32 and 16 x 16

}  // namespace velgor
