// main() of the benchmarks that build screens: an offscreen application (unless a platform is
// chosen) with the console's font substitutions, so screens lay out as in the program.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "shell/design.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    shell::installFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
