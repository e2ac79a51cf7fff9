// screen-gallery: renders every screen of the console, over a switch that has been read, into PNG
// files for reviewing layouts and for the manual, without a switch or a display.
//   screen-gallery [DIR [WIDTHxHEIGHT]]   (default gallery/, 1024x768)
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <cstdio>

#include "keyboard/keyboard_screens.h"
#include "management/management_screens.h"
#include "ports/ports_screens.h"
#include "records/records_screens.h"
#include "support/console_fixture.h"
#include "support/read_switch.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    shell::installFontSubstitutions();
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    QDir().mkpath(outDir);
    const QStringList size =
        (argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("1024x768")).split('x');
    bool wide = false;
    bool high = false;
    const int width = size.value(0).toInt(&wide);
    const int height = size.value(1).toInt(&high);
    if (size.size() != 2 || !wide || !high || width < 640 || height < 480) {
        std::fprintf(stderr, "usage: screen-gallery [DIR [WIDTHxHEIGHT]]\n");
        return 2;
    }

    testing_support::ConsoleFixture console;
    testing_support::fillReadSwitch(console.state);
    const shell::Scale scale = shell::scaleForScreen(width, height);
    console.state.scaleX = scale.x;
    console.state.scaleY = scale.y;
    console.names.writeName(0, QStringLiteral("调度室"));
    console.names.writeName(1, QStringLiteral("值班长"));
    keyboard::registerScreens(console.screens, console.context);
    management::registerScreens(console.screens, console.context);
    ports::registerScreens(console.screens, console.context);
    records::registerScreens(console.screens, console.context);

    using shell::Screen;
    for (Screen screen : {Screen::Keyboard, Screen::MissedCalls, Screen::Overview,
                          Screen::SettingsHub, Screen::CategoryEditor, Screen::NameEditor,
                          Screen::ZoneEditor, Screen::ExtensionTest, Screen::CallRecords}) {
        QWidget* widget = console.screens.showScreen(screen);
        if (!widget) continue;
        app.processEvents();
        const QString file =
            QDir(outDir).filePath(shell::screenName(screen) + QStringLiteral(".png"));
        widget->grab().save(file);
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}
