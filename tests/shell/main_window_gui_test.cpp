// The main window as a real widget: start-up, status bar layout and mirror, screen hosting, refused
// close, exit dialog.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "look/scheme.h"
#include "shell/design.h"
#include "shell/display.h"
#include "shell/supervision.h"
#include "shell/paged_label.h"
#include "shell/status_strip.h"
#include "shell_window_fixture.h"
#include "store/settings_file.h"
#include "support/console_fixture.h"
#include "support/pty_pair.h"

namespace {

using shell::Screen;
using shell_testing::ShellWindow;

// At this size both scale factors are 1, so design measurements appear unchanged in the window.
const QSize kDesignScreen(1024, 768);

// Searches all descendants by object name and type. A wrong name or a type that does not match
// gives null, so tests check the result first where the control itself is in question.
template <typename T = QWidget>
T* child(const QWidget& parent, const char* name) {
    return parent.findChild<T*>(QString::fromLatin1(name));
}

TEST(MainWindowStartup, WithFreshDataDirectoryOpensFilesPortAndKeyboard) {
    ShellWindow w;
    // Has to be set before start(), which is where the banner, the stored settings and the port
    // are read and applied.
    w.setIni(QStringLiteral("install/banner"), QStringLiteral("一号调度台"));
    w.window.start(kDesignScreen);

    EXPECT_EQ(w.window.objectName(), QStringLiteral("MDIForm1"));
    EXPECT_EQ(w.window.windowTitle(), QStringLiteral(" Ver:8.0"));
    // value(0) gives an empty string when nothing was played, so a missing call fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(w.sound.calls.value(0), QStringLiteral("stop:STOP.WAV"));
    EXPECT_EQ(QFile(w.dataDir_ + QStringLiteral("/tamsor.dat")).size(), 4500);
    EXPECT_TRUE(QFile::exists(w.dataDir_ + QStringLiteral("/huadan.dat")));
    EXPECT_EQ(w.state.keyboardNo, 1);
    EXPECT_EQ(w.state.ringSwitchText, QStringLiteral("铃声已开"));
    EXPECT_EQ(w.fakePort()->openedDevice, QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(w.fakePort()->lastSettings.baudRate, 2400);
    EXPECT_EQ(w.fakePort()->lastSettings.stopBits, 1);
    EXPECT_EQ(w.state.portStatusText, QStringLiteral("使用串口1"));
    for (const auto& line : w.state.callLines) EXPECT_EQ(line.port, 500);
    EXPECT_TRUE(w.window.filesWritable());
    EXPECT_EQ(child<QLabel>(w.window, "labtamsor")->text(), QStringLiteral("一号调度台"));
    EXPECT_TRUE(child<QLabel>(w.window, "Labwarn")->text().isEmpty());
    ASSERT_NE(w.window.loadedScreen(Screen::Keyboard), nullptr);
    EXPECT_EQ(w.window.loadedScreen(Screen::Keyboard)->objectName(), QStringLiteral("kb1"));
}

TEST(MainWindowStartup, ReadsStoredSettingsAndNumbering) {
    ShellWindow w;
    store::SettingsFile settings(w.dataDir_);
    // The stored numbers go into the data folder before start(). Port number 2 then has to select
    // the device under serial/port2, and the numbering digits have to give a base of 8000.
    settings.writeNumber(store::SettingsFile::KeyboardNo, 3);
    settings.writeNumber(store::SettingsFile::CommPort, 2);
    settings.writeNumber(store::SettingsFile::RingNo, 5);
    settings.writeNumberingDigits(0, 8, 10);
    w.setIni(QStringLiteral("serial/port2"), QStringLiteral("/dev/fake2"));
    w.window.start(kDesignScreen);
    EXPECT_EQ(w.state.keyboardNo, 3);
    EXPECT_EQ(w.state.commPortNo, 2);
    EXPECT_EQ(w.state.ringNo, 5);
    EXPECT_EQ(w.state.numberBase, 8000);
    EXPECT_EQ(w.fakePort()->openedDevice, QStringLiteral("/dev/fake2"));
}

TEST(MainWindowStartup, MissingDataDirectoryIsCreated) {
    QTemporaryDir base;
    // Neither "new" nor "data" exists yet, so two levels of folders have to be made.
    const QString dataDir = base.path() + QStringLiteral("/new/data");
    ShellWindow w(dataDir);
    w.window.start(kDesignScreen);
    EXPECT_TRUE(w.window.filesWritable());
    EXPECT_TRUE(QFile::exists(dataDir + QStringLiteral("/tamsor.dat")));
}

TEST(MainWindowStartup, UnwritableDataDirectoryRunsWithARedWarning) {
    // Below a plain file no directory can be made, whoever runs the test.
    QTemporaryDir base;
    QFile blocker(base.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ShellWindow w(base.path() + QStringLiteral("/file/data"));
    w.window.start(kDesignScreen);

    EXPECT_FALSE(w.window.filesWritable());
    auto* warning = child<QLabel>(w.window, "Labwarn");
    EXPECT_EQ(warning->text(), QStringLiteral("数据文件无法写入"));
    EXPECT_EQ(shell::foreColour(warning), QColor(0xFF, 0x00, 0x00));
    EXPECT_NE(w.window.loadedScreen(Screen::Keyboard), nullptr);
    // A supervision tick writes the warning label anew, so the message must survive it and not
    // only stand there after start().
    w.window.supervisionTick();
    EXPECT_EQ(warning->text(), QStringLiteral("数据文件无法写入"));
    EXPECT_EQ(warning->accessibleName(), QStringLiteral("数据文件无法写入"));
}

// A message wider than the warning label is shown a part at a time, each fitting the label, so
// that all of it can be read without anything moving in between; the label keeps the whole text
// for tests and screen readers.
TEST(MainWindowStartup, AWarningWiderThanItsLabelIsShownAPartAtATime) {
    ShellWindow w;
    w.window.start(kDesignScreen);
    w.window.show();
    auto* warning = w.window.findChild<shell::PagedLabel*>(QStringLiteral("Labwarn"));
    ASSERT_NE(warning, nullptr);

    // The notice only enters the supervision state here; the tick that follows carries it to the
    // label.
    w.supervision.notifyOnce(shell::kRecordFileTornText, w.clock.now());
    w.window.supervisionTick();

    EXPECT_EQ(warning->text(), shell::kRecordFileTornText);
    EXPECT_EQ(warning->accessibleName(), shell::kRecordFileTornText);
    ASSERT_TRUE(warning->isPaging());
    // Splitting drops the spaces at a break, so the joined parts are compared with the text
    // without its spaces. This holds only if every space of this message falls on a break.
    QString shownInTurn;
    for (const QString& part : warning->pages()) {
        EXPECT_LE(warning->fontMetrics().horizontalAdvance(part), warning->contentsRect().width())
            << part.toStdString();
        shownInTurn += part;
    }
    EXPECT_EQ(shownInTurn, QString(shell::kRecordFileTornText).remove(QLatin1Char(' ')));
    const QImage first = warning->grab().toImage();
    warning->showNextPage();
    EXPECT_NE(warning->grab().toImage(), first);
    // No part is drawn into the gap before the clock beside it: no pixel in the last few columns.
    auto* clock = child<QLabel>(w.window, "labtime");
    // right() is the last column still inside the contents, so the next check asks for at least
    // eight pixels between that column and the clock's left edge.
    const int lastColumn = warning->contentsRect().right();
    EXPECT_LE(warning->mapTo(&w.window, QPoint(lastColumn, 0)).x() + 8,
              clock->mapTo(&w.window, QPoint(0, 0)).x());
    // Begins at the second part, which is showing now, and takes as many steps as there are parts,
    // so the first part is reached by wrapping round at the end.
    for (int i = 0; i < warning->pages().size(); ++i, warning->showNextPage()) {
        const QImage shown = warning->grab().toImage();
        // The top right corner lies outside the text area and gives the ground colour, so the
        // check does not depend on a fixed colour value.
        const QRgb ground = shown.pixel(shown.width() - 1, 0);
        for (int x = lastColumn + 1; x < shown.width(); ++x)
            for (int y = 0; y < shown.height(); ++y)
                ASSERT_EQ(shown.pixel(x, y), ground) << "text drawn at column " << x;
    }
    // Once the notice has gone, the standing text alone fits and stands still.
    w.clock.advanceSeconds(shell::Supervision::kNoticeSeconds);
    // Moving the clock alone changes nothing on screen; the expired notice leaves the label at the
    // next tick.
    w.window.supervisionTick();
    EXPECT_TRUE(warning->text().isEmpty());
    EXPECT_FALSE(warning->isPaging());
}

// console.ini written on a larger screen may ask for a text size this screen cannot show whole:
// the console starts in the largest that fits, says so in the status bar, and leaves console.ini
// as it was (the larger screen still gets its size back).
struct AskedTextSize {
    QSize screen;
    int asked;
    // The size in force after start(), equal to the asked one when the screen can show it.
    int used;
};

void PrintTo(const AskedTextSize& c, std::ostream* os) {
    *os << c.screen.width() << "x" << c.screen.height() << " asks " << c.asked << " %";
}

class StartTextSize : public testing::TestWithParam<AskedTextSize> {};

// Follows the program's own order: console.ini is written, loadDisplay() takes over what it asks
// for, and start() then lowers the size to suit the screen.
TEST_P(StartTextSize, FallsBackToTheLargestThatFitsAndSaysSo) {
    const AskedTextSize c = GetParam();
    ShellWindow w;
    const QByteArray ini = "[display]\nscheme=night\ntextSize=" + QByteArray::number(c.asked) + "\n";
    {
        // The file object lives in its own block, so the text is written out and the file closed
        // before loadDisplay() reads it.
        QFile file(w.install.path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    shell::loadDisplay(w.display, w.install);
    // Reading must keep the asked size even if it is too large, since the screen is known only in
    // start(). Without this check the fallback could pass for the wrong reason.
    ASSERT_EQ(w.display.textSize(), c.asked);

    w.window.start(c.screen);
    w.window.supervisionTick();

    EXPECT_EQ(w.display.textSize(), c.used);
    // Only the size may fall back; the scheme from the same section stays.
    EXPECT_EQ(w.display.scheme(), look::SchemeId::Night);
    const shell::Scale scale = shell::scaleForScreen(c.screen.width(), c.screen.height());
    EXPECT_TRUE(shell::textSizeFits({scale.x, scale.y, c.used / 100.0}));
    // Proves that the size used is the largest possible: each offered size above it, up to the
    // asked one, must fail to fit. For 200 asked and 150 used on 1920x1080, that means 200 must
    // not fit.
    for (int larger : look::kTextSizes)
        if (larger > c.used && larger <= c.asked)
            EXPECT_FALSE(shell::textSizeFits({scale.x, scale.y, larger / 100.0})) << larger;
    auto* warning = child<QLabel>(w.window, "Labwarn");
    ASSERT_NE(warning, nullptr);
    // When the asked size is used the label must be empty, so the message appears only for a real
    // fallback.
    EXPECT_EQ(warning->text(),
              c.used == c.asked ? QString() : shell::textSizeTooLargeText(c.asked, c.used));

    QFile file(w.install.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte by byte, so a fallback that was saved to the file would show up here.
    EXPECT_EQ(file.readAll(), ini);
}

INSTANTIATE_TEST_SUITE_P(Screens, StartTextSize,
                         testing::Values(AskedTextSize{{1024, 768}, 200, 100},
                                         AskedTextSize{{1024, 768}, 125, 100},
                                         AskedTextSize{{1920, 1080}, 200, 150},
                                         AskedTextSize{{1920, 1080}, 150, 150}),
                         [](const testing::TestParamInfo<AskedTextSize>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ from each other; the first case becomes 1024x768_asks_200.
                             return QStringLiteral("%1x%2_asks_%3")
                                 .arg(info.param.screen.width())
                                 .arg(info.param.screen.height())
                                 .arg(info.param.asked)
                                 .toStdString();
                         });

// The parts break after the gap between two messages or a punctuation mark where one is near the
// end of a part, never lose a character, and a text that fits is one part.
TEST(PagedLabel, SplitsAtPhrasesAndKeepsEveryCharacter) {
    shell::PagedLabel label;
    label.setFont(shell::scaledFont({shell::kSongTi, 10.5, true}, {}));
    const QFontMetrics metrics = label.fontMetrics();
    // Widths are measured in the label's own font instead of being given in pixels, so the
    // expected breaks hold whatever font the machine supplies.
    const int sixCharacters = metrics.horizontalAdvance(QStringLiteral("声音无法播放"));
    EXPECT_EQ(shell::PagedLabel::split(QStringLiteral("声音无法播放"), metrics, sixCharacters),
              QStringList{QStringLiteral("声音无法播放")});
    // The width holds six characters and the wide colon. The first part ends at the gap, whose
    // spaces vanish, the second just after the colon, and the last six characters form the third.
    const QStringList parts = shell::PagedLabel::split(
        QStringLiteral("声音无法播放  声音无法播放：没有声音设备"), metrics,
        metrics.horizontalAdvance(QStringLiteral("声音无法播放：")));
    EXPECT_EQ(parts, (QStringList{QStringLiteral("声音无法播放"), QStringLiteral("声音无法播放："),
                                  QStringLiteral("没有声音设备")}));
    // A text without a place to break is cut where the width ends.
    const QStringList cut =
        shell::PagedLabel::split(QString(15, QChar(0x58F0)), metrics, sixCharacters);
    // Fifteen equal characters at six to a part give 6, 6 and 3.
    EXPECT_EQ(cut, (QStringList{QString(6, QChar(0x58F0)), QString(6, QChar(0x58F0)),
                                QString(3, QChar(0x58F0))}));
}

// Each part is the longest run that fits (unless cut back to a phrase's end), for texts of mixed
// script and widths down to one character: what a part-by-part measure would give.
TEST(PagedLabel, EachPartIsTheLongestRunThatFits) {
    shell::PagedLabel label;
    label.setFont(shell::scaledFont({shell::kSongTi, 10.5, true}, {}));
    const QFontMetrics metrics = label.fontMetrics();
    // Chinese with Latin letters and digits, Latin text with a long unbroken path, and a long run
    // of one character interrupted by three narrow letters.
    const QString texts[] = {
        QStringLiteral("串口1被锁定（LCK..ttyUSB0 进程4242）事件记录不可用 数据文件无法写入"),
        QStringLiteral("dispatch-console 8.0.0+175.g5ff8a10 data /home/diaodu/.local/share"),
        QString(40, QChar(0x58F0)) + QStringLiteral("abc") + QString(7, QChar(0x58F0))};
    for (const QString& text : texts) {
        // A width of 1 is narrower than any character here and forces parts of one character; the
        // others hold three characters and a pixel, or end at no particular character.
        for (int width : {1, metrics.horizontalAdvance(QChar(0x58F0)) * 3 + 1, 97, 240}) {
            SCOPED_TRACE(qPrintable(QStringLiteral("%1 @ %2").arg(text).arg(width)));
            const QStringList parts = shell::PagedLabel::split(text, metrics, width);
            // What the parts have not yet accounted for. Each part must be found at its front and
            // is then removed, so a lost, repeated or reordered character stops the test.
            QString rest = text;
            for (const QString& part : parts) {
                while (rest.startsWith(QLatin1Char(' '))) rest.remove(0, 1);
                ASSERT_TRUE(rest.startsWith(part));
                rest.remove(0, part.size());
                // A single character may be wider than the width, because a part must hold at
                // least one for the split to get any further.
                EXPECT_TRUE(part.size() == 1 || metrics.horizontalAdvance(part) <= width);
                // A part that ends at one of these marks or before a space may be shorter than the
                // longest possible, so the next check leaves it out.
                const bool phraseEnd = QStringLiteral("，。：、:,").contains(part.back()) ||
                                       rest.startsWith(QLatin1Char(' '));
                // One more character from the rest would have to overflow the width; if it still
                // fitted, the part was cut too early.
                if (!rest.isEmpty() && !phraseEnd)
                    EXPECT_GT(metrics.horizontalAdvance(part + rest.front()), width) << "not longest";
            }
            // Only spaces may be left over, as they are dropped where the text is broken.
            EXPECT_TRUE(rest.trimmed().isEmpty());
        }
    }
}

// A paged warning draws each part as the label draws a text that fits, in the label's colour.
TEST(PagedLabel, APartLooksAsTheSameTextShownWhole) {
    QWidget ground;
    ground.setStyleSheet(QStringLiteral("QWidget{background:#FFFFFF;}"));
    ground.resize(200, 40);
    auto* paged = new shell::PagedLabel(&ground);
    auto* plain = new QLabel(&ground);
    // Both labels get the same style, alignment and size, so that any difference between the
    // pictures comes from the way the paged label draws.
    for (QLabel* label : {static_cast<QLabel*>(paged), plain}) {
        label->setStyleSheet(QStringLiteral("QLabel{color:#FF0000;}"));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(0, 0, 60, 20);
    }
    // Placed below the other one, since overlapping labels would mix in the picture; two heights
    // of 20 fill the ground's 40.
    plain->move(0, 20);
    paged->setText(QString(8, QChar(0x58F0)));
    // Works out the parts now, because the plain label needs the first of them as its text before
    // anything is shown.
    paged->updatePages();
    ASSERT_TRUE(paged->isPaging());
    plain->setText(paged->pages().first());
    ground.show();
    EXPECT_EQ(paged->grab().toImage(), plain->grab().toImage());
    // The colour changes after the first drawing, so a paged label that kept the old colour would
    // be found out here.
    paged->setStyleSheet(QStringLiteral("QLabel{color:#0000FF;}"));
    plain->setStyleSheet(QStringLiteral("QLabel{color:#0000FF;}"));
    EXPECT_EQ(paged->grab().toImage(), plain->grab().toImage());
}

TEST(MainWindowStartup, BackgroundPictureFromTheWorkingDirectorySitsTopLeftOnBlue) {
    ShellWindow w;
    // The working directory belongs to the whole process, so it is put back as soon as start() has
    // looked for the picture; later tests would otherwise run in this test's folder.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(w.temp.path()));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(0xFF, 0x00, 0x00));
    ASSERT_TRUE(picture.save(QStringLiteral("pic.jpg"), "JPG", 100));
    w.window.start(kDesignScreen);
    QDir::setCurrent(previous);
    w.window.show();
    const QImage ground = w.window.clientArea()->background().texture().toImage();
    ASSERT_FALSE(ground.isNull());
    // The point is the middle of the 40 by 30 picture. JPEG does not keep colours exactly, so red
    // and blue are checked by limits, while the ground at 200,200 lies outside the picture and
    // must match exactly.
    const QColor inside = ground.pixelColor(20, 15);
    EXPECT_GT(inside.red(), 240);
    EXPECT_LT(inside.blue(), 20);
    EXPECT_EQ(ground.pixelColor(200, 200), QColor(0x00, 0x00, 0xFF));
}

TEST(MainWindowStartup, BackgroundPictureIsTakenFromTheFileLookup) {
    ShellWindow w;
    QTemporaryDir share;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(0xFF, 0x00, 0x00));
    ASSERT_TRUE(picture.save(share.filePath(QStringLiteral("pic.jpg")), "JPG", 100));
    // The picture is saved only in the second folder, so the lookup has to go on past the first.
    // It must be set before start(), which loads the background.
    w.window.setFileLookup(platform::FileLookup({w.temp.path(), share.path()}));
    w.window.start(kDesignScreen);
    w.window.show();
    const QImage ground = w.window.clientArea()->background().texture().toImage();
    ASSERT_FALSE(ground.isNull());
    EXPECT_GT(ground.pixelColor(20, 15).red(), 240);
}

TEST(MainWindowStartup, PortOnlyTheAdministratorCanFreeStaysInTheStatusBarUntilAPortOpens) {
    const std::pair<platform::OpenResult, QString> cases[] = {
        {platform::OpenResult::NoPermission, QStringLiteral("串口1无权限")},
        {platform::OpenResult::StaleLock, QStringLiteral("串口1被锁定（LCK..ttyS0，进程已不在）")},
    };
    for (const auto& [result, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        ShellWindow w;
        // Must be set before start(), because the port is opened there and the result decides the
        // status text.
        w.fakePort()->nextOpen = result;
        w.window.start(kDesignScreen);
        auto* warning = child<QLabel>(w.window, "Labwarn");
        EXPECT_EQ(w.state.portStatusText, text);
        EXPECT_EQ(warning->text(), text);
        w.window.supervisionTick();
        EXPECT_EQ(warning->text(), text);

        // The operator picks another port on the overview screen, and it opens.
        w.state.commPortNo = 2;
        // Opens the port directly, as the choice on the screen would. The warning goes only at the
        // next tick, when the label is written anew.
        ASSERT_EQ(w.portOpener.open(2, {}), platform::OpenResult::Opened);
        w.window.supervisionTick();
        EXPECT_TRUE(warning->text().isEmpty());
    }
}

TEST(MainWindowStartup, WithoutPictureTheClientAreaIsPlainBlue) {
    ShellWindow w;
    w.window.start(kDesignScreen);
    EXPECT_EQ(w.window.clientArea()->background().color(), QColor(0x00, 0x00, 0xFF));
    // Without a picture the brush must be a plain colour; an empty texture brush could look the
    // same but would be another state.
    EXPECT_TRUE(w.window.clientArea()->background().texture().isNull());
}

class PortStatusOverPty : public ::testing::Test {
  protected:
    // The slave end serves as the serial device the console opens, while send() puts bytes in at
    // the other end.
    testing_support::PtyPair pty;
};

TEST_F(PortStatusOverPty, PortHeldByAnotherProgramReadsBusy) {
    ASSERT_TRUE(pty.isValid());
    QSerialPort other(pty.slavePath());
    // A serial port is opened for one user only, so the console's own attempt fails for as long as
    // this object lives, which is to the end of the test.
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    ShellWindow w({}, ShellWindow::Port::Real);
    w.setIni(QStringLiteral("serial/port1"), pty.slavePath());
    w.window.start(kDesignScreen);
    EXPECT_EQ(w.state.portStatusText, QStringLiteral("串口1忙"));
    EXPECT_NE(w.window.loadedScreen(Screen::Keyboard), nullptr);
}

TEST_F(PortStatusOverPty, MissingDeviceReadsInvalid) {
    ShellWindow w({}, ShellWindow::Port::Real);
    // The path points into the test's own temporary folder, where no such file was made, so the
    // result does not depend on the machine's real ports.
    w.setIni(QStringLiteral("serial/port1"), w.temp.path() + QStringLiteral("/no-such-tty"));
    w.window.start(kDesignScreen);
    EXPECT_EQ(w.state.portStatusText, QStringLiteral("串口1无效"));
    EXPECT_NE(w.window.loadedScreen(Screen::Keyboard), nullptr);
}

TEST_F(PortStatusOverPty, FreePortIsUsedAndCarriesTheSwitchFrames) {
    ASSERT_TRUE(pty.isValid());
    ShellWindow w({}, ShellWindow::Port::Real);
    w.setIni(QStringLiteral("serial/port1"), pty.slavePath());
    w.window.start(kDesignScreen);
    EXPECT_EQ(w.state.portStatusText, QStringLiteral("使用串口1"));
    // A value that a frame has to bring back to 0, so the loop below can tell that the bytes
    // really came through the port.
    w.state.heartbeatAge = 50;
    ASSERT_TRUE(pty.send(testing_support::hexBytes("FD 00 00 00 00 FF")));
    // Ends as soon as the frame has been applied and gives up after 200 rounds of 5 ms, about one
    // second, so a dead port fails the test instead of hanging it.
    for (int i = 0; i < 200 && w.state.heartbeatAge != 0; ++i) {
        QTest::qWait(5);  // lets the port's notifier run; the tick itself is called directly
        w.window.linkTick();
    }
    EXPECT_EQ(w.state.heartbeatAge, 0);
}

struct GeometryRow {
    const char* name;
    // Measured from the top left corner of the status strip, which is the parent of every control
    // listed.
    QRect at;
};

struct ScreenLayout {
    const char* name;
    QSize screen;
    // Also the height of the client area, which fills the window from the top down to the strip.
    int stripTop;
    int stripHeight;
    double bannerPoints;
    std::vector<GeometryRow> rows;
};

// Shown in test output instead of the raw bytes of the case.
void PrintTo(const ScreenLayout& c, std::ostream* os) { *os << c.name; }

class StatusBarGeometry : public ::testing::TestWithParam<ScreenLayout> {};

TEST_P(StatusBarGeometry, PlacesControlsByTheScaledDesign) {
    const ScreenLayout& layout = GetParam();
    ShellWindow w;
    w.window.start(layout.screen);
    w.window.show();
    // The strip and its controls are looked up by name, and each control must be a direct child of
    // the strip, or its geometry would be measured from somewhere else.
    auto* strip = child(w.window, "picname");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->geometry(),
              QRect(0, layout.stripTop, layout.screen.width(), layout.stripHeight));
    EXPECT_EQ(shell::backColour(strip), QColor(Qt::white));
    EXPECT_EQ(w.window.clientArea()->geometry(),
              QRect(0, 0, layout.screen.width(), layout.stripTop));
    for (const GeometryRow& row : layout.rows) {
        SCOPED_TRACE(row.name);
        auto* control = child(w.window, row.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget(), strip);
        EXPECT_EQ(control->geometry(), row.at);
    }
    EXPECT_DOUBLE_EQ(child(w.window, "labtamsor")->font().pointSizeF(), layout.bannerPoints);
    EXPECT_DOUBLE_EQ(child(w.window, "Label4")->font().pointSizeF(), layout.bannerPoints);
    EXPECT_TRUE(child(w.window, "Label4")->font().bold());
    // 1280 by 1024 gives 1.25 across and 1.333 down, so the two factors may differ and must not be
    // swapped.
    EXPECT_DOUBLE_EQ(w.state.scaleX, layout.screen.width() / 1024.0);
    EXPECT_DOUBLE_EQ(w.state.scaleY, layout.screen.height() / 768.0);
}

// Top and height of the strip add up to the screen height: 747 + 21 = 768 and 996 + 28 = 1024.
// Widths grow by 1.25 on the larger screen, 248 to 310, while heights and letters grow by 4/3, 33
// to 44 and 12 to 16 points. Some controls are taller than the strip, which cuts them off.
INSTANTIATE_TEST_SUITE_P(Screens, StatusBarGeometry,
                         ::testing::Values(ScreenLayout{"At1024x768",
                                                        {1024, 768},
                                                        747,
                                                        21,
                                                        12.0,
                                                        {{"Picture1", {0, 0, 81, 29}},
                                                         {"labtamsor", {160, 0, 248, 35}},
                                                         {"labtime", {520, 0, 220, 33}},
                                                         {"Labxq", {753, 0, 53, 33}},
                                                         {"Shape1", {867, 1, 15, 15}},
                                                         {"Label4", {900, 0, 80, 33}}}},
                                           ScreenLayout{"At1280x1024",
                                                        {1280, 1024},
                                                        996,
                                                        28,
                                                        16.0,
                                                        {{"Picture1", {0, 0, 101, 38}},
                                                         {"labtamsor", {200, 0, 310, 46}},
                                                         {"labtime", {650, 0, 275, 44}},
                                                         {"Labxq", {942, 0, 67, 44}},
                                                         {"Shape1", {1083, 1, 18, 20}},
                                                         {"Label4", {1125, 0, 100, 44}}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StatusBarMirror, TickShowsClockWeekdayAndLinkState) {
    ShellWindow w;
    w.window.start(kDesignScreen);
    // The date and time expected come from the fixture's clock, so the texts do not depend on the
    // day the test runs.
    w.window.supervisionTick();
    EXPECT_EQ(child<QLabel>(w.window, "labtime")->text(),
              QStringLiteral("2024年01月06日 09时05分"));
    auto* weekday = child<QLabel>(w.window, "Labxq");
    EXPECT_EQ(weekday->text(), QStringLiteral("星期六"));
    EXPECT_EQ(shell::foreColour(weekday), QColor(0x4D, 0xFB, 0x67));
    auto* link = child<QLabel>(w.window, "Label4");
    EXPECT_EQ(link->text(), QStringLiteral("通信正常"));
    EXPECT_EQ(link->accessibleName(), QStringLiteral("通信正常"));
    // No frame arrives during the test. The first tick still counts the link as good, and after
    // six more, seven in all, it must read as broken.
    for (int i = 0; i < 6; ++i) w.window.supervisionTick();
    EXPECT_EQ(link->text(), QStringLiteral("通信中断"));
    EXPECT_EQ(shell::foreColour(link), QColor(0xFF, 0x00, 0x00));

    auto* circle = child<shell::LinkCircle>(w.window, "Shape1");
    EXPECT_EQ(circle->fill(), QColor(Qt::white));
    // The mark is only state; the circle takes on the new colour at the following tick.
    w.state.heartbeatToggle = 1;
    w.window.supervisionTick();
    EXPECT_EQ(circle->fill(), QColor(0xFF, 0x80, 0x00));
}

TEST(StatusBarMirror, CircleIsDrawnWithItsFillAndGreenBorder) {
    shell::LinkCircle circle;
    circle.resize(30, 30);
    circle.setFill(shell::Role::CircleRead);
    // grab() draws the widget without showing it. In a 30 by 30 circle, 15,15 is the middle of the
    // fill and 15,0 the top of the border.
    const QImage image = circle.grab().toImage();
    EXPECT_EQ(image.pixelColor(15, 15), QColor(0x00, 0xFF, 0x00));
    EXPECT_EQ(image.pixelColor(15, 0), QColor(0x00, 0x80, 0x00));
}

TEST(MainWindowHost, UnregisteredScreenOpensANamedPlaceholderAtTheTopLeft) {
    ShellWindow w;
    w.window.start(kDesignScreen);
    w.window.show();
    // Nothing was registered for this screen, so the window has to make a widget itself and give
    // it the name the real screen would have.
    QWidget* overview = w.window.showScreen(Screen::Overview);
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->objectName(), QStringLiteral("fomf3"));
    auto* sub = qobject_cast<QMdiSubWindow*>(overview->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
    // Equal sizes show that the frame takes no room around the screen, which matters because
    // screens are laid out to the exact size of the client area.
    EXPECT_EQ(sub->size(), overview->size());
    EXPECT_TRUE(sub->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.window.clientArea()->activeSubWindow(), sub);
}

class CountingScreen : public QWidget {
  public:
    // The counter belongs to the test and not to the widget, so it can still be read after the
    // screen has been destroyed.
    CountingScreen(int* shows, QWidget* parent) : QWidget(parent), shows_(shows) {
        setObjectName(QStringLiteral("fomf6"));
        resize(300, 200);
    }

  protected:
    // Qt sends this event only when a widget becomes visible, so a screen that simply stays
    // visible is not counted again.
    void showEvent(QShowEvent*) override { ++*shows_; }

  private:
    int* shows_;
};

TEST(MainWindowHost, RegisteredScreenIsShownAgainOnEveryShowAndDestroyedOnUnload) {
    ShellWindow w;
    int shows = 0;
    int built = 0;
    QWidget* builtOn = nullptr;
    w.window.registerScreen(Screen::CallRecords, [&](QWidget* parent) {
        ++built;
        builtOn = parent;
        return new CountingScreen(&shows, parent);
    });
    w.window.start(kDesignScreen);
    w.window.show();
    // Turns null when the widget is destroyed, which lets the test check the deletion without
    // touching freed memory.
    QPointer<QWidget> screen = w.window.showScreen(Screen::CallRecords);
    w.window.showScreen(Screen::CallRecords);
    EXPECT_EQ(built, 1);
    // One build but two show events: the second call reuses the widget and still makes it appear
    // anew, so a screen that fills itself on showing is brought up to date.
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(screen->parentWidget()->size(), QSize(300, 200));
    // Built in the child window that shows it, not moved there afterwards.
    EXPECT_EQ(screen->parentWidget(), builtOn);

    w.window.hideScreen(Screen::CallRecords);
    EXPECT_FALSE(screen->isVisible());
    // Hiding keeps the screen loaded with all it holds; only unloading gives it up.
    EXPECT_EQ(w.window.loadedScreen(Screen::CallRecords), screen.data());

    // The zone editor was never opened, and naming it here must do no harm.
    w.window.unloadScreens({Screen::CallRecords, Screen::ZoneEditor});
    EXPECT_EQ(w.window.loadedScreen(Screen::CallRecords), nullptr);
    // The screen counts as unloaded at once, while the widget itself is checked only after waiting
    // deletions have been carried out.
    w.flushDeletes();
    EXPECT_TRUE(screen.isNull());
    w.window.showScreen(Screen::CallRecords);
    EXPECT_EQ(built, 2);
}

TEST(MainWindowHost, ScreenThatDeletesItselfIsNoLongerLoaded) {
    ShellWindow w;
    // A screen built without a parent is moved into its window.
    w.window.registerScreen(Screen::ExtensionTest, [](QWidget*) {
        auto* screen = new QWidget;
        screen->setObjectName(QStringLiteral("fomf4"));
        return screen;
    });
    w.window.start(kDesignScreen);
    QPointer<QWidget> screen = w.window.showScreen(Screen::ExtensionTest);
    QPointer<QWidget> frame = screen->parentWidget();
    screen->deleteLater();
    w.flushDeletes();
    // A second pass is for deletions asked for during the first, such as that of the frame once
    // its screen has gone.
    w.flushDeletes();
    EXPECT_EQ(w.window.loadedScreen(Screen::ExtensionTest), nullptr);
    EXPECT_TRUE(frame.isNull());
    // The window must have forgotten the dead screen, so that showing it builds a new one instead
    // of using the old pointer.
    EXPECT_NE(w.window.showScreen(Screen::ExtensionTest), nullptr);
}

TEST(MainWindowHost, CtrlTabInsideAScreenLeavesTheScreenInFront) {
    ShellWindow w;
    QLineEdit* box = nullptr;
    w.window.registerScreen(Screen::Journal, [&](QWidget* parent) {
        auto* screen = new QWidget(parent);
        screen->setObjectName(QStringLiteral("journalScreen"));
        screen->resize(300, 200);
        // Set only when the window builds the screen, so the box may be used only after
        // showScreen() for the journal.
        box = new QLineEdit(screen);
        return screen;
    });
    w.window.start(kDesignScreen);
    w.window.show();
    w.window.activateWindow();
    // Key presses and focus need an active window, and becoming active takes a moment.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    // A second screen must be open, as QMdiArea uses Ctrl+Tab to change between its child windows
    // and would otherwise have nothing to change to.
    w.window.showScreen(Screen::CallRecords);
    QWidget* journal = w.window.showScreen(Screen::Journal);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    ASSERT_NE(w.window.clientArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(w.window.clientArea()->activeSubWindow()->widget(), journal);
}

TEST(MainWindowHost, MissedCallFromTheSwitchBringsTheListForward) {
    ShellWindow w;
    // The test connects the two parts here: the effects announce the missed call, and the window
    // shows the list.
    w.effects.setMissedCallPresenter([&] { w.window.showScreen(Screen::MissedCalls); });
    w.window.start(kDesignScreen);
    // A caller is noted as ringing on port 8. The frame then sets that port to state 0 with nobody
    // having answered, and this has to count as one missed call.
    w.state.portRingingCaller[8] = QStringLiteral(" 01/06 09:05   8008");
    w.fakePort()->feed(testing_support::hexBytes("F9 00 00 08 00 FF"));
    w.window.linkTick();
    ASSERT_NE(w.window.loadedScreen(Screen::MissedCalls), nullptr);
    EXPECT_EQ(w.state.missedCount, 1);
}

TEST(MainWindowLink, FramesApplyOnArrivalAndTheTickRunsOnlyForWhatAFloodLeft) {
    ShellWindow w;
    w.window.start(kDesignScreen);
    w.window.linkTick();
    EXPECT_FALSE(w.window.linkTimerRunning());

    // Two frames arrive together: both are applied at once, nothing is left for a tick.
    w.fakePort()->feed(testing_support::hexBytes("FD 00 00 00 00 FF F9 00 00 08 05 FF"));
    EXPECT_EQ(w.state.portState[8], 5);
    EXPECT_FALSE(w.window.linkTimerRunning());

    // More than one receive takes: the tick runs until the port is empty, then rests.
    QByteArray flood;
    // Adds whole frames until they exceed what one receive handles, so the port frame put after
    // them is sure to be left over.
    while (flood.size() <= switchlink::FrameLink::kDrainBudget)
        flood += testing_support::hexBytes("FD 00 00 00 00 FF");
    flood += testing_support::hexBytes("F9 00 00 08 00 FF");
    w.fakePort()->feed(flood);
    EXPECT_TRUE(w.window.linkTimerRunning());
    // Still the old state: the last frame of the flood waits behind the limit.
    EXPECT_EQ(w.state.portState[8], 5);
    // Stops with the timer and after ten rounds at most, so a timer that never rests fails the
    // test and does not block it.
    for (int i = 0; i < 10 && w.window.linkTimerRunning(); ++i) w.window.linkTick();
    EXPECT_EQ(w.state.portState[8], 0);
    EXPECT_FALSE(w.window.linkTimerRunning());
}

TEST(MainWindowClose, EveryCloseRequestIsRefused) {
    ShellWindow w;
    w.window.start(kDesignScreen);
    w.window.show();
    EXPECT_FALSE(w.window.close());
    EXPECT_TRUE(w.window.isVisible());
    // A close event starts out accepted, so finding it refused proves that the window itself
    // turned it down, also when the event does not come through close().
    QCloseEvent event;
    QCoreApplication::sendEvent(&w.window, &event);
    EXPECT_FALSE(event.isAccepted());
}

class ExitDialogTest : public ::testing::Test {
  protected:
    ExitDialogTest() {
        // The three numbers are read as two digits each, so 1, 23 and 45 make the password 012345.
        w.state.info.switchPassword = {1, 23, 45};
        w.state.readDoneMark = switchlink::kReadDoneMark;
        // Takes the place of the real ending, which would close port and files; the tests only
        // count how often it is asked for.
        w.window.setEndAction([this] { ++ends; });
        w.window.start(kDesignScreen);
        w.window.showExitDialog();
        dialog = w.window.exitDialog();
    }
    // Uses real key presses and a click on the button, so the entry passes through the same steps
    // as an operator's. The box is cleared first, so nothing from an earlier try is left in front.
    void enter(const QString& text) {
        auto* box = child<QLineEdit>(*dialog, "Text1");
        box->clear();
        QTest::keyClicks(box, text);
        QTest::mouseClick(child<QPushButton>(*dialog, "Command1"), Qt::LeftButton);
    }

    ShellWindow w;
    int ends = 0;
    QDialog* dialog = nullptr;
};

TEST_F(ExitDialogTest, LooksAsDesigned) {
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("duihua4"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("退出需输入密码"));
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->size(), QSize(223, 143));
    // Equal limits mean that the dialog cannot be resized.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_EQ(shell::backColour(dialog), QColor(0xC0, 0x40, 0x00));
    auto* box = child<QLineEdit>(*dialog, "Text1");
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    EXPECT_EQ(box->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    auto* button = child<QPushButton>(*dialog, "Command1");
    EXPECT_EQ(button->text(), QStringLiteral("确  定"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("确  定"));
    w.window.showExitDialog();
    // Asking again brings back the dialog already there, so a second request cannot leave two of
    // them open.
    EXPECT_EQ(w.window.exitDialog(), dialog);
}

TEST_F(ExitDialogTest, SaysWhatItWantsInsideAsWellAsInTheTitle) {
    // Without a window manager the title bar is not drawn: the same words stand above the box.
    auto* title = child<QLabel>(*dialog, "TitleLabel");
    EXPECT_EQ(title->text(), dialog->windowTitle());
    EXPECT_EQ(title->accessibleName(), dialog->windowTitle());
    EXPECT_TRUE(title->isVisibleTo(dialog));
    const QRect box = child<QLineEdit>(*dialog, "Text1")->geometry();
    EXPECT_LE(title->geometry().bottom(), box.top());
    EXPECT_TRUE(dialog->rect().contains(title->geometry()));
    // The label must be at least as wide as its words, or the end of the sentence would be cut
    // off.
    EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
}

TEST_F(ExitDialogTest, APasswordLeftInTheBoxIsGoneWhenTheDialogCloses) {
    auto* box = child<QLineEdit>(*dialog, "Text1");
    QTest::keyClicks(box, QStringLiteral("0123"));
    dialog->hide();
    // Checked while the dialog is still hidden: the box is emptied on closing and not only when it
    // is shown again.
    EXPECT_TRUE(box->text().isEmpty());
    w.window.showExitDialog();
    EXPECT_TRUE(box->text().isEmpty());
}

TEST_F(ExitDialogTest, AMinimisedDialogComesStraightBack) {
    // Window managers draw their own buttons on dialogs; the one that minimises must not hide it.
    dialog->setWindowState(Qt::WindowMinimized);
    // The dialog may come back a little later through the event loop, so the test waits up to a
    // second for it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !(dialog->windowState() & Qt::WindowMinimized); },
                                1000));
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ExitDialogTest, MaskedCharactersAreStars) {
    auto* box = child<QLineEdit>(*dialog, "Text1");
    QTest::keyClicks(box, QStringLiteral("12"));
    // displayText() is what the box shows on screen; the usual mask character of the style would
    // not match.
    EXPECT_EQ(box->displayText(), QStringLiteral("**"));
}

TEST_F(ExitDialogTest, RightPasswordWithLeadingZeroEndsTheProgram) {
    enter(QStringLiteral("012345"));
    EXPECT_EQ(ends, 1);
}

// The entry is compared as text of exactly six digits. 12345 and +12345 have the same value as
// 012345 when read as numbers, and "12345 " has the right length, yet all of them are refused.
TEST_F(ExitDialogTest, AnythingElseOnlyEmptiesTheBox) {
    for (const char* entry :
         {"12345", "12345x", "1234a5", "+12345", "12.345", "012346", "12345 ", "0123456"}) {
        SCOPED_TRACE(entry);
        enter(QString::fromLatin1(entry));
        EXPECT_TRUE(child<QLineEdit>(*dialog, "Text1")->text().isEmpty());
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_EQ(ends, 0);
}

TEST_F(ExitDialogTest, WrongEntriesAreReportedAsRefusalsAndTheRightOneIsNot) {
    // Records every refusal signalled by the window, so a count that stays at two after the right
    // password shows that success is not reported as a refusal.
    QSignalSpy refused(&w.window, &shell::MDIForm1::exitRefused);
    enter(QStringLiteral("12345"));
    enter(QStringLiteral("999999"));
    EXPECT_EQ(refused.size(), 2);
    enter(QStringLiteral("012345"));
    EXPECT_EQ(refused.size(), 2);
    EXPECT_EQ(ends, 1);
}

// Enter in the box tries the entry once: a wrong one is one refusal, a right one none.
TEST_F(ExitDialogTest, EnterInTheBoxTriesTheEntryOnce) {
    QSignalSpy refused(&w.window, &shell::MDIForm1::exitRefused);
    auto* box = child<QLineEdit>(*dialog, "Text1");
    QTest::keyClicks(box, QStringLiteral("999999"));
    // Return in a dialog's text box can reach both the box and the default button, so one key
    // press could be handled twice. The keypad's Enter is a different key and is tested below.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(refused.size(), 1);
    // Typed without clearing, which works only because the refused entry has already been removed
    // from the box.
    QTest::keyClicks(box, QStringLiteral("012345"));
    QTest::keyClick(box, Qt::Key_Enter);
    EXPECT_EQ(refused.size(), 1);
    EXPECT_EQ(ends, 1);
}

TEST_F(ExitDialogTest, PasswordIsReadAtEachTry) {
    enter(QStringLiteral("123456"));
    EXPECT_EQ(ends, 0);
    // Changed while the dialog is open: the same entry that was refused must now pass, so the
    // dialog may not keep a copy of the password from when it was opened.
    w.state.info.switchPassword = {12, 34, 56};
    enter(QStringLiteral("123456"));
    EXPECT_EQ(ends, 1);
}

TEST(MainWindowEnd, DefaultEndClosesPortAndFilesAndQuits) {
    ShellWindow w;
    w.window.start(kDesignScreen);
    // Without this check the test would also pass if the port had never been opened.
    ASSERT_TRUE(w.port->isOpen());
    w.window.end();
    EXPECT_FALSE(w.port->isOpen());
    EXPECT_FALSE(w.callRecords.file().isOpen());
    EXPECT_FALSE(w.names.file().isOpen());
}

// Before the switch has been read there is no switch password; the identification service code
// ends the program instead, and without one the dialog says what to do.
class ExitBeforeRead : public ::testing::Test {
  protected:
    // Must be called before enter() or message(), as it creates the dialog. Tests that change the
    // state do so first, before start() runs.
    void open(std::optional<QString> serviceCode) {
        // The window is given two functions: one says whether there is a code, the other checks an
        // entry. The code is copied into the second, since the argument is gone when the dialog
        // calls it.
        if (serviceCode)
            w.window.setExitServiceCode(
                {[] { return true; },
                 [code = *serviceCode](const QString& entry) { return entry == code; }});
        else
            w.window.setExitServiceCode({[] { return false; },
                                         [](const QString&) {
                                             // Fails the test if an entry is checked although the
                                             // first function has said that there is no code.
                                             ADD_FAILURE() << "no code to check";
                                             return false;
                                         }});
        w.window.setEndAction([this] { ++ends; });
        w.window.start(kDesignScreen);
        w.window.showExitDialog();
        dialog = w.window.exitDialog();
    }
    void enter(const QString& text) {
        auto* box = child<QLineEdit>(*dialog, "Text1");
        box->clear();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    QString message() const { return child<QLabel>(*dialog, "Label2")->text(); }

    ShellWindow w;
    int ends = 0;
    QDialog* dialog = nullptr;
};

TEST_F(ExitBeforeRead, TheServiceCodeEndsTheProgramAndNothingElseDoes) {
    open(QStringLiteral("12345678901"));
    // 1234567890 lacks only the last digit of the code, so a comparison of the beginning alone
    // would let it through; the empty entry is refused like the others.
    for (const char* entry : {"000000", "123456", "1234567890", ""}) {
        enter(QString::fromLatin1(entry));
        EXPECT_EQ(ends, 0) << entry;
    }
    EXPECT_EQ(message(), shell::ExitDialog::kReadSwitchFirstText);
    enter(QStringLiteral("12345678901"));
    EXPECT_EQ(ends, 1);
}

// A read that ended early (fewer than 60 slot frames) but brought the system information: its
// password ends the program, and the service code still does.
TEST_F(ExitBeforeRead, PasswordFromAPartialReadEndsTheProgram) {
    w.state.info.switchPassword = {1, 23, 45};
    // The read-done mark is not set in this fixture, so this flag alone has to make the password
    // usable.
    w.state.info.passwordReported = true;
    open(QStringLiteral("12345678901"));
    enter(QStringLiteral("012346"));
    EXPECT_EQ(ends, 0);
    enter(QStringLiteral("012345"));
    EXPECT_EQ(ends, 1);
    enter(QStringLiteral("12345678901"));
    // The end action only counts, so the dialog goes on after the first success and the code can
    // be tried in the same test.
    EXPECT_EQ(ends, 2);
}

TEST_F(ExitBeforeRead, WithoutAServiceCodeTheDialogSaysToReadTheSwitchFirst) {
    open(std::nullopt);
    enter(QStringLiteral("000000"));
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(message(), shell::ExitDialog::kNoWayOutText);
}

// Exit while call records wait to be written: never end with records only in memory.
class ExitWithQueuedRecords : public ExitDialogTest {
  protected:
    // huadan.dat stops taking records (a directory in its place) and one call ends.
    void queueOneRecord() {
        // The file is closed before it is moved, so that the next record has to open the path
        // again and meets the directory. A directory cannot be opened for writing, whatever rights
        // the test has.
        w.callRecords.close();
        ASSERT_TRUE(QFile::rename(w.callRecords.path(), w.callRecords.path() + ".aside"));
        ASSERT_TRUE(QDir().mkdir(w.callRecords.path()));
        // A start time together with port state 0 looks like a call that has just ended, so the
        // tick makes a record of it, cannot write it and keeps it waiting.
        w.state.callStartTime[5] = QStringLiteral("2024-01-06 09:00:00");
        w.state.portState[5] = 0;
        w.window.supervisionTick();
        ASSERT_EQ(w.callRecords.pendingCount(), 1);
    }
    // A file that cannot be read gives no bytes, so the size checks fail in that case too.
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ExitWithQueuedRecords, AreSavedBesideHuadanDatAndTheProgramEnds) {
    queueOneRecord();
    enter(QStringLiteral("012345"));
    EXPECT_EQ(ends, 1);
    // The file beside it must hold exactly one record, and the queue must then be empty, or the
    // record could be written twice.
    EXPECT_EQ(bytesOf(w.callRecords.pendingPath()).size(), store::CallRecord::kLength);
    EXPECT_EQ(w.callRecords.pendingCount(), 0);
}

TEST_F(ExitWithQueuedRecords, ALogoutSavesThemBesideHuadanDatWithoutAskingAndEnds) {
    queueOneRecord();
    int eventSafetyCalls = 0;
    // The function returns how many events could not be saved; 0 means that none are lost.
    w.window.setEventSafety([&eventSafetyCalls] {
        ++eventSafetyCalls;
        return 0;
    });
    const shell::ExitSafety left = w.window.endWithoutAsking();
    EXPECT_EQ(left.records, 0);
    EXPECT_EQ(left.events, 0);
    EXPECT_EQ(eventSafetyCalls, 1) << "journal events are made safe as the exit dialog does";
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(bytesOf(w.callRecords.pendingPath()).size(), store::CallRecord::kLength);
}

TEST_F(ExitWithQueuedRecords, ALogoutEndsEvenWhenNothingCanHoldThemAndSaysHowManyAreLost) {
    queueOneRecord();
    // A directory blocks the second place as well, so the record has nowhere left to go.
    ASSERT_TRUE(QDir().mkdir(w.callRecords.pendingPath()));
    // The two events reported here must reach the caller in the result, separately from the lost
    // record.
    w.window.setEventSafety([] { return 2; });
    const shell::ExitSafety left = w.window.endWithoutAsking();
    EXPECT_EQ(left.records, 1) << "the session is ending: nobody is there to ask";
    EXPECT_EQ(left.events, 2);
    EXPECT_EQ(ends, 1);
}

TEST_F(ExitWithQueuedRecords, WhenNothingBesideCanHoldThemTheDialogSaysHowManyAndOffersToSave) {
    queueOneRecord();
    ASSERT_TRUE(QDir().mkdir(w.callRecords.pendingPath()));
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath("saved.dat");
    // Replaces the file dialog with a fixed answer, so nothing waits for a user. The path is held
    // by reference and has to outlive the dialog's use of it.
    static_cast<shell::ExitDialog*>(dialog)->setSaveChooser(
        [&chosen](QWidget*, const QString&) { return chosen; });

    enter(QStringLiteral("012345"));

    // The right password alone does not end the program here, as that would lose the record; the
    // operator has to decide first.
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(child<QLabel>(*dialog, "Label2")->text(), shell::ExitDialog::unsavedRecordsText(1));
    EXPECT_EQ(child<QLabel>(*dialog, "Label2")->text(),
              QStringLiteral("1条话单无法写入，退出将丢失，请另存"));
    auto* saveAs = child<QPushButton>(*dialog, "Command2");
    ASSERT_TRUE(saveAs->isVisible());
    QTest::mouseClick(saveAs, Qt::LeftButton);
    // Once the record is saved in the chosen file the program ends by itself, without asking for
    // the password again.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(bytesOf(chosen).size(), store::CallRecord::kLength);
}

}  // namespace
