/*
 * Builds upright, normal-weight fonts from two family names and registers a replacement for each;
 * both steps use the same constants, so a substitution matches the name requested.
 */
#include "fonts.h"

#include <QString>

namespace velgor {

namespace {

const QString kSans = QStringLiteral("MS Sans Serif");
const QString kSerif = QStringLiteral("Times New Roman");

QFont NamedFont(const QString& family, double pointSize) {
    QFont font(family);
    // The F variant keeps fractions such as 9.6, which the integer setter cannot take.
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    return font;
}

}  // namespace

QFont SansFont(double pointSize) {
    return NamedFont(kSans, pointSize);
}

QFont SerifFont(double pointSize) {
    return NamedFont(kSerif, pointSize);
}

void InstallFontSubstitutes() {
    // Substitutes only take effect where the named family is missing.
    QFont::insertSubstitution(kSans, QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(kSerif, QStringLiteral("Liberation Serif"));
}

}  // namespace velgor
