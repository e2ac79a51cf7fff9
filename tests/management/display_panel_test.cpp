// The settings hub's 显示 panel: a scheme or text size chosen from the keyboard applies at once,
// is kept in console.ini, and a text size the screen cannot show whole is refused with a reason.
#include <QApplication>

#include "management/display_panel.h"
#include "management_test_support.h"
#include "shell/display.h"
#include "store/install_settings.h"

namespace management::testing {
namespace {

using look::SchemeId;

// Opens the settings hub's display panel by key press, picks a scheme or text size, and compares
// what the choice left behind: the value in console.display, the key in console.ini, the hub's
// colour and the note label. openPanel does the shared start, with the scale for a pretended
// screen size put into the shared state before the hub is shown. ini asks the store instead of
// console.display, so a choice that was applied but not kept shows up.
class DisplayPanelTest : public ManagementFixture {
  protected:
    // A hub on a screen of the given size, its 显示 panel opened with the keyboard's Space.
    QWidget* openPanel(const QSize& screen) {
        const shell::Scale scale = shell::scaleForScreen(screen.width(), screen.height());
        console.state.scaleX = scale.x;
        console.state.scaleY = scale.y;
        QWidget* hub = show(shell::Screen::SettingsHub);
        // Qt gives keyboard focus only inside the active window, so the hasFocus checks depend on
        // this wait. It is EXPECT because ASSERT returns without a value and openPanel returns a
        // pointer.
        QApplication::setActiveWindow(hub);
        EXPECT_TRUE(QTest::qWaitForWindowActive(hub));
        auto* open = find<QPushButton>(hub, QStringLiteral("CommandDisplay"));
        EXPECT_EQ(open->text(), QStringLiteral("显示"));
        open->setFocus();
        QTest::keyClick(open, Qt::Key_Space);
        return hub;
    }
    QString ini(const char* key) {
        return store::iniText(console.install.path(), QString::fromLatin1(key));
    }
};

TEST_F(DisplayPanelTest, ASchemeChosenFromTheKeyboardAppliesAtOnceAndIsKept) {
    QWidget* hub = openPanel({1024, 768});
    auto* panel = find<QWidget>(hub, QStringLiteral("PictureDisplay"));
    ASSERT_TRUE(panel->isVisible());
    // The focus waits on the scheme in use; Tab goes on to the next one.
    auto* standard = find<QPushButton>(hub, QStringLiteral("CommandSchemestandard"));
    EXPECT_TRUE(standard->hasFocus());
    EXPECT_EQ(standard->accessibleName(), QStringLiteral("显示方案标准（已选）"));
    auto* night = find<QPushButton>(hub, QStringLiteral("CommandSchemenight"));
    QTest::keyClick(standard, Qt::Key_Tab);
    ASSERT_TRUE(night->hasFocus());
    QTest::keyClick(night, Qt::Key_Space);

    EXPECT_EQ(console.display.scheme(), SchemeId::Night);
    EXPECT_EQ(ini("display/scheme"), QStringLiteral("night"));
    EXPECT_EQ(ini("display/textSize"), QStringLiteral("100"));
    EXPECT_EQ(night->accessibleName(), QStringLiteral("显示方案夜间（已选）"));
    EXPECT_EQ(shell::backColour(hub),
              QColor::fromRgb(look::scheme(SchemeId::Night).colour(look::Role::ScreenBack)));
    EXPECT_EQ(textOf(hub, QStringLiteral("LabelDisplayNote")), DisplayPanel::kPanelText);

    // The way back is tried on the same loaded hub, and its colour is compared with fixed numbers,
    // not with the scheme table as for Night.
    click(hub, QStringLiteral("CommandSchemestandard"));
    EXPECT_EQ(console.display.scheme(), SchemeId::Standard);
    EXPECT_EQ(ini("display/scheme"), QStringLiteral("standard"));
    EXPECT_EQ(shell::backColour(hub), QColor(0x0F, 0x5A, 0x9F));
}

TEST_F(DisplayPanelTest, ATextSizeTheScreenCannotShowIsRefusedAndSaid) {
    struct Case {
        QSize screen;
        int size;
        bool taken;
    };
    const Case cases[] = {
        {{1024, 768}, 200, false},
        {{1920, 1080}, 150, true},
        {{1920, 1080}, 125, true},
        {{1024, 768}, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        console.screens.unloadScreens({shell::Screen::SettingsHub});
        // Qt carries out deleteLater only from an event loop or when these events are sent by
        // hand, so without this line an old hub could outlive its row.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A size taken by one row would carry into the next: after 150 is accepted, the 125 row
        // must start from 100 again.
        ASSERT_TRUE(console.display.setTextSize(100));
        QWidget* hub = openPanel(c.screen);
        click(hub, QStringLiteral("CommandText%1").arg(c.size));
        EXPECT_EQ(console.display.textSize(), c.taken ? c.size : 100);
        const QString note = textOf(hub, QStringLiteral("LabelDisplayNote"));
        if (c.taken) {
            EXPECT_EQ(note, DisplayPanel::kPanelText);
            EXPECT_EQ(ini("display/textSize"), QString::number(c.size));
        } else {
            EXPECT_EQ(note, DisplayPanel::tooLargeText(c.size, c.screen));
            // This literal fits 200 at 1024×768, the one refused row; another refused row would
            // need its own text.
            EXPECT_EQ(note, QStringLiteral("文字大小200%在此屏幕（1024×768）上放不下，未改用"));
        }
    }
}

// mkdir returns false when the name exists, so the directory has to be made before anything writes
// console.ini.
TEST_F(DisplayPanelTest, ConsoleIniThatCannotBeWrittenIsSaidAndTheChoiceStillApplies) {
    // A directory where console.ini should be: nothing can replace it.
    ASSERT_TRUE(QDir(console.dir.path()).mkdir(QStringLiteral("console.ini")));
    QWidget* hub = openPanel({1024, 768});
    click(hub, QStringLiteral("CommandSchemecontrast"));
    EXPECT_EQ(console.display.scheme(), SchemeId::Contrast);
    EXPECT_EQ(textOf(hub, QStringLiteral("LabelDisplayNote")), DisplayPanel::kNotSavedText);
}

TEST_F(DisplayPanelTest, EscClosesThePanelAndGivesTheFocusBackToItsButton) {
    QWidget* hub = openPanel({1024, 768});
    auto* panel = find<QWidget>(hub, QStringLiteral("PictureDisplay"));
    // Sent to whatever holds the focus, because opening the panel moves it from CommandDisplay to
    // the scheme in use.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(find<QPushButton>(hub, QStringLiteral("CommandDisplay"))->hasFocus());
    // Esc must close the panel alone; an unload event would mean the hub was left too.
    EXPECT_TRUE(console.screens.events.filter(QStringLiteral("unload")).isEmpty());
}

TEST_F(DisplayPanelTest, OtherPanelsCloseItAndItClosesThem) {
    QWidget* hub = openPanel({1024, 768});
    auto* panel = find<QWidget>(hub, QStringLiteral("PictureDisplay"));
    click(hub, QStringLiteral("Command5"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(find<QWidget>(hub, QStringLiteral("Picture1"))->isVisible());
    click(hub, QStringLiteral("CommandDisplay"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(find<QWidget>(hub, QStringLiteral("Picture1"))->isVisible());
}

}  // namespace
}  // namespace management::testing
