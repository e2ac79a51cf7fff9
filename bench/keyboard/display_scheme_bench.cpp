// Switching the display on a shown kb1 in service (keys in every state, calls on the display):
// the scheme, or the text size, chosen to the screen drawn again; and building kb1 in each look.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include "keyboard/keyboard_screen.h"
#include "keyboard/keyboard_screens.h"
#include "support/console_fixture.h"
#include "support/read_switch.h"

namespace {

using look::SchemeId;

struct Console {
    explicit Console(QSize screen = {1024, 768}) {
        testing_support::fillReadSwitch(f.state);
        const shell::Scale scale = shell::scaleForScreen(screen.width(), screen.height());
        f.state.scaleX = scale.x;
        f.state.scaleY = scale.y;
        const int states[] = {0, 1, 2, 5, 16, 21, 32, 37, 96, 160, 167, 18};
        for (int i = 0; i < 80; ++i) f.state.portState[i] = states[i % 12];
        f.state.callLines[0] = {QStringLiteral("来电 8012"), switchlink::kCallLineBlue, 12};
        f.state.callLines[1] = {QStringLiteral("报警 8013"), switchlink::kCallLineRed, 13};
        keyboard::registerScreens(f.screens, f.context);
        kb = static_cast<keyboard::KeyboardScreen*>(f.screens.showScreen(shell::Screen::Keyboard));
        kb->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
        kb->displayTick();
    }
    testing_support::ConsoleFixture f;
    keyboard::KeyboardScreen* kb = nullptr;
};

// 标准 and 夜间 in turn; each switch restyles every control and draws the whole screen again
// (grab paints it as the window would).
void switchSchemeOnTheKeyboard(benchmark::State& run) {
    Console c;
    bool night = false;
    for (auto _ : run) {
        night = !night;
        c.f.display.setScheme(night ? SchemeId::Night : SchemeId::Standard);
        benchmark::DoNotOptimize(c.kb->grab());
    }
}
BENCHMARK(switchSchemeOnTheKeyboard)->Unit(benchmark::kMillisecond);

// The restyling alone, without drawing.
void restyleOnly(benchmark::State& run) {
    Console c;
    bool night = false;
    for (auto _ : run) {
        night = !night;
        c.f.display.setScheme(night ? SchemeId::Contrast : SchemeId::Standard);
    }
}
BENCHMARK(restyleOnly)->Unit(benchmark::kMillisecond);

// 100 % and 150 % in turn on a full HD screen: every control placed again and fitted to its text.
void switchTextSizeOnTheKeyboard(benchmark::State& run) {
    Console c({1920, 1080});
    bool large = false;
    for (auto _ : run) {
        large = !large;
        c.f.display.setTextSize(large ? 150 : 100);
        benchmark::DoNotOptimize(c.kb->grab());
    }
}
BENCHMARK(switchTextSizeOnTheKeyboard)->Unit(benchmark::kMillisecond);

// Building and showing kb1 in a look: the standard one is what the console builds at start.
void buildKeyboard(benchmark::State& run) {
    const auto scheme = static_cast<SchemeId>(run.range(0));
    for (auto _ : run) {
        testing_support::ConsoleFixture f;
        f.display.setScheme(scheme);
        keyboard::registerScreens(f.screens, f.context);
        benchmark::DoNotOptimize(f.screens.showScreen(shell::Screen::Keyboard));
        f.screens.unloadScreens({shell::Screen::Keyboard});
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    run.SetLabel(look::schemeName(scheme).toStdString());
}
BENCHMARK(buildKeyboard)
    ->Arg(int(SchemeId::Standard))
    ->Arg(int(SchemeId::Night))
    ->Unit(benchmark::kMillisecond);

}  // namespace
