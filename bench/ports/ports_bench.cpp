// How long the grid screens take to open and to turn a page, with a full switch picture and name
// file.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>

#include "ports/extension_test.h"
#include "ports/name_editor.h"
#include "ports/name_transfer.h"
#include "ports/ports_screens.h"
#include "support/console_fixture.h"
#include "support/resident_memory.h"
#include "ui_stall.h"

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

using testing_support::residentKib;

// The preview of hostile name files: one good row and one-field lines up to 1 MiB, and 80,000
// rows for one port. Counters: the rows the file held and the most memory the preview took above
// the file itself (KiB).
void previewHostile(benchmark::State& bench, const QByteArray& file) {
    qint64 extraKib = 0;
    for (auto _ : bench) {
        if (QFile clear(QStringLiteral("/proc/self/clear_refs")); clear.open(QIODevice::WriteOnly))
            clear.write("5");
        const qint64 before = residentKib("VmRSS:");
        const ports::ImportPreview preview =
            ports::previewNameImport(file, [](int) { return QString(); });
        benchmark::DoNotOptimize(preview.rows.size());
        extraKib = std::max(extraKib, residentKib("VmHWM:") - before);
    }
    bench.counters["file_kib"] = static_cast<double>(file.size() / 1024);
    bench.counters["extra_kib"] = static_cast<double>(extraKib);
}

void BM_PreviewOneFieldLines(benchmark::State& bench) {
    QByteArray file = "5,,好\n";
    while (file.size() < (1 << 20) - 2) file += "x\n";
    previewHostile(bench, file);
}

void BM_PreviewOnePortManyRows(benchmark::State& bench) {
    QByteArray file = "端口,号码,名称,槽位类型\r\n";
    for (int i = 0; i < 80000; ++i) file += "1,8000,调度" + QByteArray::number(i % 10) + "\r\n";
    previewHostile(bench, file);
}

// The longest the screen stands still while a names file of 40,000 rows (every port many times
// over) is read, previewed and its first names are stored and sent. Counters: stall_ms while
// reading up to the preview dialog, run_stall_ms over the first seconds of the run.
void BM_StallWhileImporting40000Rows(benchmark::State& bench) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("names.csv"));
    QByteArray rows = "端口,号码,名称\r\n";
    for (int i = 0; i < 40000; ++i)
        rows += QByteArray::number(1 + i % 448) + ",8" + QByteArray::number(i % 448) + ",调度员" +
                QByteArray::number(i) + "\r\n";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(rows);
    file.close();
    for (auto _ : bench) {
        auto* editor = qobject_cast<ports::NameEditor*>(
            console().screens.showScreen(shell::Screen::NameEditor));
        editor->setFileChoosers({{}, [&] { return path; }});
        const auto dialog = [editor] {
            return editor->findChild<QDialog*>(QStringLiteral("mingchengdaoru"));
        };
        editor->findChild<QPushButton*>(QStringLiteral("Command4"))->click();
        const double readStall =
            bench_support::longestStallMs([&] { return dialog() && dialog()->isVisible(); });
        dialog()->findChild<QPushButton*>(QStringLiteral("confirmImport"))->click();
        const double runStall = bench_support::longestStallMs([] { return false; }, 3000);
        dialog()->findChild<QPushButton*>(QStringLiteral("cancelImport"))->click();
        bench.counters["stall_ms"] = readStall;
        bench.counters["run_stall_ms"] = runStall;
        unloadAll();
    }
}
BENCHMARK(BM_StallWhileImporting40000Rows)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_PreviewOneFieldLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewOnePortManyRows)->Unit(benchmark::kMillisecond);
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
