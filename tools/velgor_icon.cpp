// velgor-icon SIZE FILE: writes the window's icon, drawn at SIZE pixels, as a
// PNG file, so that the desktop icons come from the same drawing as the
// window's own.
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>

#include "smiley_icon.h"

int main(int argc, char* argv[]) {
    // Drawing needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: velgor-icon SIZE FILE.png\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "velgor-icon: SIZE must be 16 to 1024\n");
        return 2;
    }
    if (!velgor::SmileyImage(size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "velgor-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
