// From a key press in the quick entry to the outlines drawn, for a name that matches on every page
// (all 480 ports named): median and worst over many presses, on a real kb1 shown offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "keyboard/key_outlines.h"
#include "keyboard/keyboard_screen.h"
#include "keyboard/keyboard_screens.h"
#include "shell/design.h"
#include "support/console_fixture.h"

namespace {

struct Figures {
    double median;
    double p95;
    double worst;
};

Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back()};
}

// One key press carrying `text`, then the event loop until the repaint is done.
double pressAndDraw(QWidget* entry, const QString& text, Qt::Key key = Qt::Key_unknown) {
    QElapsedTimer timer;
    timer.start();
    QTest::sendKeyEvent(QTest::Click, entry, key, text, Qt::NoModifier);
    QCoreApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    shell::installFontSubstitutions();
    const int rounds = argc > 1 ? std::max(10, atoi(argv[1])) : 200;

    testing_support::ConsoleFixture f;
    for (int port = 0; port < 480; ++port) {
        f.state.portNumberText[port] = QString::number(8000 + port);
        f.names.writeName(port, QStringLiteral("调度%1").arg(port, 3, 10, QLatin1Char('0')));
    }
    keyboard::registerScreens(f.screens, f.context);
    auto* kb =
        static_cast<keyboard::KeyboardScreen*>(f.screens.showScreen(shell::Screen::Keyboard));
    kb->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    QCoreApplication::processEvents();
    QWidget* entry = kb->quickEntry()->entry();

    std::vector<double> first;   // "调": 480 matches, 80 outlines on the page shown
    std::vector<double> second;  // "度" after it: the same matches again
    std::vector<double> clear;   // Esc: every outline and count goes
    for (int i = 0; i < rounds; ++i) {
        first.push_back(pressAndDraw(entry, QStringLiteral("调")));
        second.push_back(pressAndDraw(entry, QStringLiteral("度")));
        clear.push_back(pressAndDraw(entry, QString(), Qt::Key_Escape));
    }
    if (kb->outlines()->outlines().size() != 0 || kb->quickEntryModel().result().ports.size() != 0)
        return 1;
    pressAndDraw(entry, QStringLiteral("调"));
    std::printf("matches %lld, outlines on the page %lld\n",
                static_cast<long long>(kb->quickEntryModel().result().ports.size()),
                static_cast<long long>(kb->outlines()->outlines().size()));
    const struct {
        const char* name;
        Figures value;
    } rows[] = {{"first character (480 matches)", figures(first)},
                {"second character", figures(second)},
                {"Esc (all cleared)", figures(clear)}};
    std::printf("%-32s %10s %10s %10s   (ms, %d presses each)\n", "key press to outlines drawn",
                "median", "p95", "worst", rounds);
    for (const auto& row : rows) {
        std::printf("%-32s %10.3f %10.3f %10.3f\n", row.name, row.value.median, row.value.p95,
                    row.value.worst);
    }
    return 0;
}
