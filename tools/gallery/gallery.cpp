// screen-gallery: renders every screen and dialog of the console, over a switch that has been read,
// into PNG files for reviewing layouts and for the manual, without a switch or a display.
//   screen-gallery [DIR [WIDTHxHEIGHT [SCHEME [TEXTSIZE]]]]
//   (default gallery/, 1024x768, standard, 100; SCHEME standard, night or contrast)
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <cstdio>

#include "shell/design.h"
#include "support/screen_tour.h"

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
    const auto scheme = look::schemeFromText(argc > 3 ? QString::fromLocal8Bit(argv[3])
                                                      : QStringLiteral("standard"));
    const auto textSize =
        look::textSizeFromText(argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("100"));
    if (size.size() != 2 || !wide || !high || width < 640 || height < 480 || !scheme || !textSize) {
        std::fprintf(stderr,
                     "usage: screen-gallery [DIR [WIDTHxHEIGHT [standard|night|contrast "
                     "[100|125|150|200]]]]\n");
        return 2;
    }

    testing_support::TourOptions options;
    options.screen = {width, height};
    options.scheme = *scheme;
    options.textSize = *textSize;
    // The overview names the data directory: the picture shows where an installed console of the
    // manual's kiosk account keeps it, not this run's temporary one.
    options.shownDataDir = QStringLiteral("/home/diaodu/.local/share/dispatch-console");
    testing_support::tourScreens(options, [&outDir](const QString& name, QWidget* widget) {
        const QString file = QDir(outDir).filePath(name + QStringLiteral(".png"));
        widget->grab().save(file);
        std::printf("%s\n", qPrintable(file));
    });
    return 0;
}
