#include <QApplication>

#include "form1.h"
#include "german_texts.h"
#include "memory_budget.h"

int main(int argc, char* argv[]) {
    // Before the toolkit starts its threads.
    velgor::ShareArenaUnderAddressLimit();
    QApplication app(argc, argv);
    velgor::InstallGermanTexts(app);
    velgor::Form1 window;
    window.Load();
    window.show();
    return QApplication::exec();
}
