#include <QApplication>
#include <cstdio>

#include "form1.h"
#include "german_texts.h"
#include "machine/memory_budget.h"
#include "startup_limits.h"

int main(int argc, char* argv[]) {
    // Before the toolkit starts its threads: under too small a limit they
    // fail, and the window would hang or crash later.
    if (const std::string problem = velgor::PrepareProcessLimits(); !problem.empty()) {
        std::fputs(problem.c_str(), stderr);
        return 1;
    }
    velgor::ShareArenaUnderAddressLimit();
    QApplication app(argc, argv);
    velgor::InstallGermanTexts(app);
    velgor::Form1 window;
    window.Load();
    window.show();
    return QApplication::exec();
}
