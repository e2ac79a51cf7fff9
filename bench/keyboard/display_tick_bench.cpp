// Cost of one 100 ms display tick of a real kb1 widget (offscreen): all 80 keys changing, and
// nothing changing.
#include <benchmark/benchmark.h>

#include "keyboard/keyboard_screen.h"
#include "keyboard/keyboard_screens.h"
#include "support/console_fixture.h"

namespace {

struct Console {
    Console() {
        for (int port = 0; port < 480; ++port)
            f.state.portNumberText[port] = QString::number(8000 + port);
        keyboard::registerScreens(f.screens, f.context);
        kb = static_cast<keyboard::KeyboardScreen*>(f.screens.showScreen(shell::Screen::Keyboard));
        kb->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    }
    testing_support::ConsoleFixture f;
    keyboard::KeyboardScreen* kb = nullptr;
};

// Every tick sees every key's port flip between idle and "in call during a conference", so each
// key gets a new colour, a new caption form and one name read.
void allKeysChanging(benchmark::State& run) {
    Console c;
    int value = 0;
    for (auto _ : run) {
        value = value == 0 ? 37 : 0;
        for (int port = 0; port < keyboard::kKeysPerPage; ++port) c.f.state.portState[port] = value;
        c.kb->displayTick();
    }
    run.counters["nameReads/tick"] =
        benchmark::Counter(c.f.names.readCount(), benchmark::Counter::kAvgIterations);
}
BENCHMARK(allKeysChanging)->Unit(benchmark::kMicrosecond);

void nothingChanging(benchmark::State& run) {
    Console c;
    for (int port = 0; port < keyboard::kKeysPerPage; ++port)
        c.f.state.portState[port] = port % 200;
    c.f.state.callLines[0].text = QStringLiteral(" 01/01 09:05   8003");
    c.kb->displayTick();
    const int readsBefore = c.f.names.readCount();
    for (auto _ : run) c.kb->displayTick();
    run.counters["nameReads"] = c.f.names.readCount() - readsBefore;
}
BENCHMARK(nothingChanging)->Unit(benchmark::kMicrosecond);

// A call waits on the display: each tick reads the clock and looks whether it waits too long.
void callWaitingOnTheDisplay(benchmark::State& run) {
    Console c;
    c.f.state.callLines[0] = {QStringLiteral(" 01/01 09:05   8003"), switchlink::kCallLineBlue, 3};
    c.kb->displayTick();
    for (auto _ : run) c.kb->displayTick();
}
BENCHMARK(callWaitingOnTheDisplay)->Unit(benchmark::kMicrosecond);

}  // namespace
