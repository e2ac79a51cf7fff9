// The keys every screen shares: Enter presses the focused button wherever the button would not,
// Enter in a box presses the button beside it, Esc presses a screen's leave button, and the focus
// mark stands out against the ground under it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "shell/design.h"
#include "shell/screen_keys.h"

namespace {

struct GroundCase {
    const char* name;
    QColor ground;
    QColor mark;
};

void PrintTo(const GroundCase& c, std::ostream* os) { *os << c.name; }

class FocusMarkColour : public ::testing::TestWithParam<GroundCase> {};

TEST_P(FocusMarkColour, IsTheOneOfBlackAndWhiteThatStandsOutMore) {
    EXPECT_EQ(shell::FocusMark::markColour(GetParam().ground), GetParam().mark);
}

INSTANTIATE_TEST_SUITE_P(Grounds, FocusMarkColour,
                         ::testing::Values(
                             // Black on the screens' dark blue reaches only 2.98:1.
                             GroundCase{"DarkBlueScreen", QColor(0x0F, 0x5A, 0x9F), Qt::white},
                             GroundCase{"ClientBlue", QColor(0x00, 0x00, 0xFF), Qt::white},
                             GroundCase{"LightBlueOverview", QColor(0x72, 0xBF, 0xFE), Qt::black},
                             GroundCase{"GreyButtonGround", QColor(0xC0, 0xC0, 0xC0), Qt::black},
                             GroundCase{"PrefixPanelCyan", QColor(0x80, 0xFF, 0xFF), Qt::black}),
                         [](const auto& info) { return std::string(info.param.name); });

// A ring over two grounds, the dark blue of a panel and the white of the status bar, stands out
// over each.
TEST(FocusMark, RingFollowsTheGroundPixelByPixel) {
    QImage ground(8, 2, QImage::Format_RGB32);
    ground.fill(QColor(0x0F, 0x5A, 0x9F));
    for (int x = 0; x < 8; ++x) ground.setPixelColor(x, 1, Qt::white);
    const QImage ring = shell::FocusMark::ringOver(ground);
    ASSERT_EQ(ring.size(), ground.size());
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(ring.pixelColor(x, 0), QColor(Qt::white));
        EXPECT_EQ(ring.pixelColor(x, 1), QColor(Qt::black));
    }
}

TEST(ScreenKeys, EnterPressesAScreenButtonButNotOneThatAnswersEnterItself) {
    QWidget screen;
    auto* plain = new QPushButton(&screen);
    EXPECT_TRUE(shell::pressesOnEnter(plain)) << "a screen's button ignores Enter by itself";
    plain->setEnabled(false);
    EXPECT_FALSE(shell::pressesOnEnter(plain));
    QDialog dialog;
    auto* inDialog = new QPushButton(&dialog);
    EXPECT_FALSE(shell::pressesOnEnter(inDialog)) << "a dialog's buttons press on Enter already";
    QLineEdit box;
    EXPECT_FALSE(shell::pressesOnEnter(&box));
}

TEST(ScreenKeys, EnterInTheBoxPressesTheButtonBesideItUnlessDisabled) {
    QWidget screen;
    auto* box = new QLineEdit(&screen);
    auto* confirm = new QPushButton(&screen);
    shell::pressOnEnter(box, confirm);
    QSignalSpy clicked(confirm, &QPushButton::clicked);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
    confirm->setEnabled(false);
    QTest::keyClick(box, Qt::Key_Enter);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(ScreenKeys, EscAnywhereOnTheScreenPressesItsLeaveButton) {
    QWidget screen;
    auto* box = new QLineEdit(&screen);
    auto* leave = new QPushButton(&screen);
    shell::leaveOnEscape(&screen, leave);
    screen.show();
    QApplication::setActiveWindow(&screen);
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    QSignalSpy clicked(leave, &QPushButton::clicked);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(clicked.count(), 1);
    // A hidden leave button is no way out.
    leave->hide();
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
