#pragma once

#include <QFont>

namespace velgor {

// The window's two named fonts at an exact, fractional point size.
QFont SansFont(double pointSize);
QFont SerifFont(double pointSize);

// Maps the fonts the window names to metric-compatible ones where they are
// missing (Liberation Sans and Liberation Serif on Linux). Safe to call again.
void InstallFontSubstitutes();

}  // namespace velgor
