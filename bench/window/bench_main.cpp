// The main of the window benchmarks: widgets need an application object.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "offscreen.h"

int main(int argc, char** argv) {
    velgor::bench::DefaultToOffscreen();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
