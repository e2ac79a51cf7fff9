// How long the grid screens take to open and to turn a page, with a full switch picture and name
// file.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QPushButton>

#include "ports/extension_test.h"
#include "ports/ports_screens.h"
#include "support/console_fixture.h"

namespace {

// A console whose switch has extension, trunk and E&M boards on both pages and every name set.
testing_support::ConsoleFixture& console() {
    static testing_support::ConsoleFixture* fixture = [] {
        auto* f = new testing_support::ConsoleFixture;
        for (int s = 0; s < 56; ++s) {
            f->state.slotType[s] = s % 7 == 3 ? 19 : (s % 11 == 5 ? 51 : 17);
            for (int r = 0; r < 8; ++r) {
                const int p = 8 * s + r;
                f->state.portCategory[p] = (s % 9) * 16 + r;
                f->state.portNumberText[p] = QString::number(8000 + p);
                f->names.writeName(p, QStringLiteral("端口%1").arg(p % 100));
            }
        }
        ports::registerScreens(f->screens, f->context);
        return f;
    }();
    return *fixture;
}

void unloadAll() {
    console().screens.unloadScreens({shell::Screen::CategoryEditor, shell::Screen::NameEditor,
                                     shell::Screen::ZoneEditor, shell::Screen::ExtensionTest});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void openScreen(benchmark::State& bench, shell::Screen screen) {
    for (auto _ : bench) {
        QWidget* w = console().screens.showScreen(screen);
        benchmark::DoNotOptimize(w);
        bench.PauseTiming();
        unloadAll();
        bench.ResumeTiming();
    }
}

// Opening with the first full paint of the screen, as the dispatcher first sees it.
void openAndPaint(benchmark::State& bench, shell::Screen screen) {
    for (auto _ : bench) {
        QWidget* w = console().screens.showScreen(screen);
        benchmark::DoNotOptimize(w->grab());
        bench.PauseTiming();
        unloadAll();
        bench.ResumeTiming();
    }
}

// Turns the page back and forth; each iteration is one turn.
void pageScreen(benchmark::State& bench, shell::Screen screen, const char* pagingButton) {
    QWidget* w = console().screens.showScreen(screen);
    auto* paging = w->findChild<QPushButton*>(QString::fromLatin1(pagingButton));
    for (auto _ : bench) paging->click();
    unloadAll();
}

void BM_OpenCategoryEditor(benchmark::State& s) { openScreen(s, shell::Screen::CategoryEditor); }
void BM_OpenNameEditor(benchmark::State& s) { openScreen(s, shell::Screen::NameEditor); }
void BM_OpenZoneEditor(benchmark::State& s) { openScreen(s, shell::Screen::ZoneEditor); }
void BM_OpenExtensionTest(benchmark::State& s) { openScreen(s, shell::Screen::ExtensionTest); }
void BM_OpenAndPaintCategoryEditor(benchmark::State& s) {
    openAndPaint(s, shell::Screen::CategoryEditor);
}
void BM_OpenAndPaintExtensionTest(benchmark::State& s) {
    openAndPaint(s, shell::Screen::ExtensionTest);
}
void BM_PageCategoryEditor(benchmark::State& s) {
    pageScreen(s, shell::Screen::CategoryEditor, "Command4");
}
void BM_PageNameEditor(benchmark::State& s) {
    pageScreen(s, shell::Screen::NameEditor, "Command2");
}
void BM_PageZoneEditor(benchmark::State& s) {
    pageScreen(s, shell::Screen::ZoneEditor, "Command4");
}
void BM_PageExtensionTest(benchmark::State& s) {
    pageScreen(s, shell::Screen::ExtensionTest, "Command3");
}

void BM_ExtensionTestResultTick(benchmark::State& bench) {
    auto* w = qobject_cast<ports::ExtensionTest*>(
        console().screens.showScreen(shell::Screen::ExtensionTest));
    int round = 0;
    for (auto _ : bench) {
        // Every result changes each round, so every cell is recoloured.
        const int result = round++ % 2 == 0 ? 0x80 : 0x81;
        for (int p = 0; p < 224; ++p) console().state.portTestResult[p] = result;
        w->resultTick();
    }
    unloadAll();
}

BENCHMARK(BM_OpenCategoryEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenNameEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenZoneEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenExtensionTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndPaintCategoryEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndPaintExtensionTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageCategoryEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageNameEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageZoneEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageExtensionTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtensionTestResultTick)->Unit(benchmark::kMillisecond);

}  // namespace
