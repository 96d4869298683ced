#include <QApplication>

#include "form1.h"
#include "german_texts.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    velgor::InstallGermanTexts(app);
    velgor::Form1 window;
    window.Load();
    window.show();
    return QApplication::exec();
}
