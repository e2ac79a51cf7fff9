// The line monitor as a real widget: live decoded lines, pause, clear, save, and capture only while
// it is open.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "link/frames.h"
#include "monitor/line_monitor_screen.h"
#include "support/console_fixture.h"

namespace {

using testing_support::hexBytes;

class LineMonitorTest : public ::testing::Test {
  protected:
    LineMonitorTest() { console.state.portNumberText[12] = QStringLiteral("8012"); }

    void receive(const char* hex) {
        const QByteArray f = hexBytes(hex);
        recorder.frameReceived(reinterpret_cast<const std::uint8_t*>(f.constData()),
                               static_cast<int>(f.size()), true);
    }
    // The object names are part of what is tested: findChild returns null for an unknown name, and
    // the call through it would crash the test.
    QString shown(monitor::LineMonitorScreen& screen) {
        return screen.findChild<QPlainTextEdit*>(QStringLiteral("TextFrames"))->toPlainText();
    }
    // Sends a real mouse click, so the button's signal connection is exercised along with the
    // action behind it.
    void click(QWidget& screen, const char* name) {
        QTest::mouseClick(screen.findChild<QPushButton*>(QString::fromLatin1(name)),
                          Qt::LeftButton);
    }

    testing_support::ConsoleFixture console;
    // Must stay below console, since members are built in declaration order and the recorder is
    // given the fixture's state and clock.
    monitor::LineRecorder recorder{console.state, console.clock};
    QString savedTo;
    // Captures this and reads savedTo when called, so a test may set the path at any point before
    // saving.
    monitor::TracePathChooser chooser = [this](QWidget*, const QString&) { return savedTo; };
};

TEST_F(LineMonitorTest, ShowsDecodedFramesAndCountersWhileOpen) {
    receive("F9 00 01 02 05 FF");  // before opening: counted, not shown
    monitor::LineMonitorScreen screen(console.context, recorder, chooser);
    EXPECT_TRUE(recorder.capturing());
    receive("F9 00 01 02 05 FF");
    recorder.junkDropped(3);
    recorder.frameSent(hexBytes("F1 01 00 01 02 0A FF"));
    screen.refreshView();
    const QStringList lines = shown(screen).split(QLatin1Char('\n'));
    // Two frames and one stray-byte note make three lines; a fourth would mean the frame from
    // before opening had leaked into the view.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("收  F9 00 01 02 05 FF  端口8012 状态 5 通话")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("杂散字节 3 个")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("发  F1 01 00 01 02 0A FF  按键 端口8012")));
    const QString counters = screen.findChild<QLabel*>(QStringLiteral("LabelCounters"))->text();
    // Counts the frame from before opening as well as the one after, unlike the text box.
    EXPECT_TRUE(counters.contains(QStringLiteral("端口状态 2")));
    EXPECT_TRUE(counters.contains(QStringLiteral("杂散字节：3")));
    EXPECT_TRUE(counters.contains(QStringLiteral("接收积压：0字节")));
}

TEST_F(LineMonitorTest, PauseHoldsTheViewAndResumeCatchesUp) {
    monitor::LineMonitorScreen screen(console.context, recorder, chooser);
    click(screen, "CommandPause");
    receive("FD 00 00 00 00 FF");
    // While paused even an explicit refresh must leave the view alone; the frame waits in the
    // recorder.
    screen.refreshView();
    EXPECT_TRUE(shown(screen).isEmpty());
    EXPECT_EQ(screen.findChild<QPushButton*>(QStringLiteral("CommandPause"))->text(),
              QStringLiteral("继续"));
    click(screen, "CommandPause");
    // No refreshView() comes between the second click and this check, so resuming has to fill the
    // view itself.
    EXPECT_TRUE(shown(screen).endsWith(QStringLiteral("心跳")));
}

TEST_F(LineMonitorTest, ClearEmptiesViewAndHistory) {
    monitor::LineMonitorScreen screen(console.context, recorder, chooser);
    receive("FD 00 00 00 00 FF");
    screen.refreshView();
    click(screen, "CommandClear");
    EXPECT_TRUE(shown(screen).isEmpty());
    EXPECT_TRUE(recorder.history().empty());
    receive("F9 00 01 02 05 FF");
    screen.refreshView();
    // A single line contains no newline. Had the cleared heartbeat come back, there would be one.
    EXPECT_EQ(shown(screen).count(QLatin1Char('\n')), 0);
}

TEST_F(LineMonitorTest, SavesTheTraceAndClosingStopsTheCapture) {
    savedTo = QDir(console.dir.path()).filePath(QStringLiteral("trace.txt"));
    {
        monitor::LineMonitorScreen screen(console.context, recorder, chooser);
        receive("FD 00 00 00 00 FF");
        // The view has not been refreshed explicitly, so the saved trace must not depend on that
        // step.
        click(screen, "CommandSave");
        QFile file(savedTo);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.startsWith(QStringLiteral("# 线路监视记录")));
        EXPECT_TRUE(text.contains(QStringLiteral("收  FD 00 00 00 00 FF  心跳")));
        EXPECT_TRUE(screen.findChild<QLabel*>(QStringLiteral("LabelStatus"))
                        ->text()
                        .startsWith(QStringLiteral("已保存 1 条")));
    }
    // The inner block has destroyed the screen by now, and that alone must stop the capture and
    // drop the history.
    EXPECT_FALSE(recorder.capturing());
    EXPECT_TRUE(recorder.history().empty());
}

TEST_F(LineMonitorTest, SaveToAFolderThatIsNotThereSaysSo) {
    savedTo = QDir(console.dir.path()).filePath(QStringLiteral("no/such/trace.txt"));
    monitor::LineMonitorScreen screen(console.context, recorder, chooser);
    // Called directly rather than by a click, to get at the returned result as well as the status
    // text.
    EXPECT_FALSE(screen.saveTrace());
    EXPECT_TRUE(screen.findChild<QLabel*>(QStringLiteral("LabelStatus"))
                    ->text()
                    .startsWith(QStringLiteral("保存失败")));
    EXPECT_FALSE(QFile::exists(savedTo));
}

TEST_F(LineMonitorTest, EveryControlHasANameAndAnAccessibleName) {
    monitor::LineMonitorScreen screen(console.context, recorder, chooser);
    // Direct children only: a text edit has inner widgets of its own, such as its viewport, which
    // the screen does not name.
    for (QWidget* w : screen.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
        // Labels are exempt because their visible text already serves as their accessible name.
        if (!qobject_cast<QLabel*>(w)) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
    }
}

}  // namespace
