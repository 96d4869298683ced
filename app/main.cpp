#include <QApplication>

#include "form1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    velgor::Form1 window;
    window.Load();
    window.show();
    return QApplication::exec();
}
