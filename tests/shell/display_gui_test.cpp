// The display: a scheme or text size reaches every control at once, is kept in console.ini and
// read at start; the standard look comes back exactly.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>

#include "shell/display.h"
#include "shell/status_strip.h"
#include "shell_window_fixture.h"
#include "store/install_settings.h"

namespace {

using look::Role;
using look::SchemeId;
using shell_testing::ShellWindow;

const QSize kDesignScreen(1024, 768);

// Building the colour from its RGB value gives it full opacity, so it can be compared directly
// with a pixel of a grabbed image.
QColor schemeColour(SchemeId id, Role role) {
    return QColor::fromRgb(look::scheme(id).colour(role));
}

// Grabs the whole window and converts the point from the inner widget's coordinates, so the test
// sees what is really painted there, not what a palette or style sheet asks for.
QColor pixelOf(QWidget& window, const QWidget* inside, QPoint at) {
    return window.grab().toImage().pixelColor(inside->mapTo(&window, at));
}

TEST(DisplayGui, ASchemeReachesTheWindowAtOnceAndTheStandardLookComesBackExactly) {
    ShellWindow w;
    w.window.start(kDesignScreen);
    w.window.show();
    // Taken before any scheme is set, so that the last comparison covers every pixel of the window
    // and finds any colour left behind by the other schemes.
    const QImage standard = w.window.grab().toImage();
    shell::StatusStrip* strip = w.window.statusStrip();
    // The point must lie on bare ground near the right end of the strip, because text or a control
    // under it would give another colour.
    const QPoint stripGround(strip->width() - 3, strip->height() - 2);
    EXPECT_EQ(pixelOf(w.window, strip, stripGround),
              schemeColour(SchemeId::Standard, Role::StripBack));

    // Contrast follows Night without a return to Standard, so a change between two non-standard
    // schemes is tested too.
    for (SchemeId id : {SchemeId::Night, SchemeId::Contrast}) {
        w.display.setScheme(id);
        EXPECT_EQ(pixelOf(w.window, strip, stripGround), schemeColour(id, Role::StripBack));
        auto* banner = strip->findChild<QLabel*>(QStringLiteral("labtamsor"));
        EXPECT_EQ(shell::foreColour(banner), schemeColour(id, Role::StripText));
        QWidget* ground = w.window.clientArea()->viewport();
        EXPECT_EQ(pixelOf(w.window, ground, {ground->width() - 2, ground->height() - 2}),
                  schemeColour(id, Role::ClientBack));
    }
    w.display.setScheme(SchemeId::Standard);
    EXPECT_EQ(w.window.grab().toImage(), standard);
}

TEST(DisplayGui, ReadsAndWritesTheDisplaySectionOfConsoleIni) {
    struct Case {
        const char* ini;
        SchemeId scheme;
        int textSize;
    };
    // The two keys are read independently: an unusable or missing text size gives 100 but keeps
    // the scheme, as with night and "big". A scheme is also found under its Chinese name and with
    // a capital letter.
    const Case cases[] = {
        {"", SchemeId::Standard, 100},
        {"[display]\nscheme=night\ntextSize=150\n", SchemeId::Night, 150},
        {"[display]\nscheme=高对比度\ntextSize=125\n", SchemeId::Contrast, 125},
        {"[display]\nscheme=Contrast\n", SchemeId::Contrast, 100},
        // Values the console does not offer read as the standard look at 100 %.
        {"[display]\nscheme=dark\ntextSize=300\n", SchemeId::Standard, 100},
        {"[display]\nscheme=night\ntextSize=big\n", SchemeId::Night, 100},
    };
    for (const Case& c : cases) {
        // A new folder and a new Display for each case keep one case's values from passing as the
        // result of the next.
        QTemporaryDir dir;
        store::InstallSettings install(dir.path());
        QFile file(install.path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.ini);
        file.close();
        shell::Display display;
        shell::loadDisplay(display, install);
        EXPECT_EQ(display.scheme(), c.scheme) << c.ini;
        EXPECT_EQ(display.textSize(), c.textSize) << c.ini;
    }

    QTemporaryDir dir;
    store::InstallSettings install(dir.path());
    shell::Display chosen;
    chosen.setScheme(SchemeId::Night);
    ASSERT_TRUE(chosen.setTextSize(125));
    ASSERT_TRUE(shell::saveDisplay(chosen, install));
    shell::Display next;
    shell::loadDisplay(next, install);
    EXPECT_EQ(next.scheme(), SchemeId::Night);
    EXPECT_EQ(next.textSize(), 125);
    // 110 is not an offered size: the call returns false and the earlier 125 stays in force.
    EXPECT_FALSE(next.setTextSize(110));
    EXPECT_EQ(next.textSize(), 125);
}

TEST(DisplayGui, SavingTheDisplayKeepsEveryOtherLineOfConsoleIniAsWritten) {
    QTemporaryDir dir;
    store::InstallSettings install(dir.path());
    // The comment line, the values with commas and the Chinese text are what a plain rewrite of
    // the settings could lose or quote differently.
    const QByteArray before =
        "; installed by the site's script\n"
        "[install]\nbanner=一号调度台\n"
        "[central]\nurl=postgresql://console@10.0.0.1:5432,10.0.0.2:5432/room\n"
        "console=调度台, 一号\n"
        "[display]\nscheme=standard\ntextSize=100\n";
    QFile file(install.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(before);
    file.close();
    shell::Display display;
    // The text size stays at 100, so exactly one word of the file may differ after saving.
    display.setScheme(SchemeId::Contrast);
    ASSERT_TRUE(shell::saveDisplay(display, install));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray after = file.readAll();
    EXPECT_EQ(after, QByteArray(before).replace("scheme=standard", "scheme=contrast"));
    // The value holds a comma, and it must come back as one whole text, not cut into a list at
    // that comma.
    EXPECT_EQ(store::iniText(install.path(), QStringLiteral("central/url")),
              QStringLiteral("postgresql://console@10.0.0.1:5432,10.0.0.2:5432/room"));
}

}  // namespace
