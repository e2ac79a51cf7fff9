// The grid screens against the switch simulator over a pseudo-terminal: extension test results and
// a category round trip.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "link/frames.h"
#include "ports/extension_test.h"
#include "ports/name_editor.h"
#include "ports/name_import_dialog.h"
#include "ports/ports_screens.h"
#include "support/serial_console.h"
#include "support/switch_sim_process.h"

namespace {

// Ties a console to a running simulator. Each test drives widgets, then waits on the shared
// console state or on the simulator's log. Received frames are cut during the turns of runUntil,
// so a check on data from the switch needs such a wait before it.
class PortsWithSimulator : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal assertion in SetUp makes gtest skip the test body, so no test waits on a port
        // that never opened.
        ASSERT_TRUE(sim.start({QStringLiteral("--fast"), QStringLiteral("--heartbeat-ms"),
                               QStringLiteral("0"), QStringLiteral("--odd-categories")}))
            << sim.failure();
        ASSERT_EQ(console.port.open(sim.consoleSide(), {}), platform::OpenResult::Opened);
        console.names.open();
        ports::registerScreens(console.screens, console.context);
    }
    void TearDown() override {
        console.port.close();
        sim.stop();
        // Destroys objects left to deleteLater while the fixture's members still exist. No event
        // loop runs between here and their destruction to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the event loop, cutting frames as the main window's timer does, until done() holds.
    bool runUntil(const std::function<bool()>& done, int deadlineMs = 15000) {
        return sim.waitUntil(done, deadlineMs);
    }
    bool logged(const QByteArray& line) const { return sim.logged(line); }
    bool command(const QByteArray& line) { return sim.command(line); }
    void readSwitch() {
        console.state.readProgress = 0;
        console.link.send(switchlink::readRequestFrame());
        ASSERT_TRUE(
            runUntil([&] { return console.state.readDoneMark == switchlink::kReadDoneMark; }));
    }
    template <class W>
    W* child(QWidget* screen, const QString& name) {
        W* w = screen->findChild<W*>(name);
        // Gtest's fatal assertions cannot be used in a function that returns a value, so a missing
        // widget is reported by name and null goes back to the caller.
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QLabel* cell(QWidget* screen, int i) {
        return child<QLabel>(screen, shell::arrayName(QStringLiteral("Label1"), i));
    }

    // Declared before sim and therefore destroyed after it, because the callback held by sim
    // reaches console.link through this.
    testing_support::SerialConsole console;
    // Cuts every whole frame on each turn, as the main window's timer does.
    testing_support::SwitchSimProcess sim{[this] {
        while (console.link.tick()) {
        }
    }};
};

TEST_F(PortsWithSimulator, ExtensionTestShowsTheResultsTheSwitchReports) {
    readSwitch();
    auto* screen = qobject_cast<ports::ExtensionTest*>(
        console.screens.showScreen(shell::Screen::ExtensionTest));
    ASSERT_NE(screen, nullptr);
    // With the screen's own timer stopped, the colours follow the explicit resultTick calls below
    // and each check sees a known state.
    screen->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    EXPECT_EQ(cell(screen, 0)->text(), QStringLiteral("8000"));

    QTest::mouseClick(child<QPushButton>(screen, QStringLiteral("Command1")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] {
        // Zero means no result yet, so a single zero among the 224 ports keeps the wait going.
        for (int p = 0; p < 224; ++p)
            if (console.state.portTestResult[p] == 0) return false;
        return true;
    }));
    EXPECT_TRUE(logged("rx F2 01 00 00 00 0C FF"));
    screen->resultTick();
    // The simulator reports a fault on every port p with p mod 13 = 5.
    for (int i = 0; i < 224; ++i) {
        // Ports 5, 18, 31 and so on are red and the others green. Port 7 is green here, so the
        // blue expected after the next command is a real change.
        const QColor expected = i % 13 == 5 ? QColor(0xFF, 0, 0) : QColor(0, 0xC0, 0);
        ASSERT_EQ(shell::foreColour(cell(screen, i)), expected) << i;
    }

    ASSERT_TRUE(command("test 7 144"));
    ASSERT_TRUE(runUntil([&] { return console.state.portTestResult[7] == 144; }));
    screen->resultTick();
    EXPECT_EQ(shell::foreColour(cell(screen, 7)), QColor(0, 0, 0xFF));

    ASSERT_TRUE(command("reset"));
    ASSERT_TRUE(runUntil([&] { return console.state.portTestResult[7] == 0; }));
    // The results are back at zero, and a zero result is drawn black whatever colour the cell had
    // before.
    screen->resultTick();
    for (int i = 0; i < 224; ++i)
        ASSERT_EQ(shell::foreColour(cell(screen, i)), QColor(0, 0, 0)) << i;
}

TEST_F(PortsWithSimulator, CategorySentFromTheEditorComesBackOnTheNextRead) {
    readSwitch();
    ASSERT_EQ(console.state.portCategory[7], 0xC9);  // class 9, group 12: beyond the lists
    QWidget* editor = console.screens.showScreen(shell::Screen::CategoryEditor);
    ASSERT_NE(editor, nullptr);
    // The category byte holds the group in its high half and the class in its low half, so 0xC9
    // reads 9/12. The cell shows the numbers even though the lists have no entry for them.
    EXPECT_EQ(cell(editor, 7)->text(), QStringLiteral("9/12"));

    QTest::mouseClick(cell(editor, 7), Qt::LeftButton);
    // Class 9 has no entry in the list, so picking the cell selects entry 0.
    EXPECT_EQ(child<QComboBox>(editor, QStringLiteral("Combo1"))->currentIndex(), 0);
    child<QComboBox>(editor, QStringLiteral("Combo1"))->setCurrentIndex(3);
    child<QComboBox>(editor, QStringLiteral("Combo5"))->setCurrentIndex(2);
    QTest::mouseClick(child<QPushButton>(editor, QStringLiteral("Command2")), Qt::LeftButton);
    // The next read must not start before the switch has the new category. The byte before the
    // closing FF is the complement of the sum's low byte: F3+01+00+00+07+23 = 11E, and 1E inverted
    // is E1.
    ASSERT_TRUE(runUntil([&] { return logged("rx F3 01 00 00 07 23 E1 FF"); }));

    // The mark of the first read would end the wait in readSwitch at once, with the old category
    // still in the state.
    console.state.readDoneMark.clear();
    readSwitch();
    EXPECT_EQ(console.state.portCategory[7], 0x23);
    // Unloading first makes the reopened editor fill its cells from the state just read, so 3/2
    // cannot be a leftover of the edit.
    console.screens.unloadScreens({shell::Screen::CategoryEditor});
    editor = console.screens.showScreen(shell::Screen::CategoryEditor);
    EXPECT_EQ(cell(editor, 7)->text(), QStringLiteral("3/2"));
}

TEST_F(PortsWithSimulator, SevenCharacterNameReachesTheFileAndTheSwitchCutToFive) {
    readSwitch();
    QWidget* editor = console.screens.showScreen(shell::Screen::NameEditor);
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(cell(editor, 5), Qt::LeftButton);
    auto* box = child<QLineEdit>(editor, QStringLiteral("mingcheng"));
    box->setText(QStringLiteral("调度台一号二三"));
    QTest::keyClick(box, Qt::Key_Return);

    // The name travels as its GBK bytes with the top bit cleared: B5 F7 in the file is 35 77 on
    // the line.
    ASSERT_TRUE(
        runUntil([&] { return logged("rx F6 01 00 00 05 35 77 36 48 4C 28 52 3B 3A 45 59 FF"); }));
    QFile file(QDir(console.dir.path()).filePath(QStringLiteral("tamsor.dat")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each port has ten bytes in the file, so port 5 starts at 5 * 10 = 50. Five two-byte
    // characters fill that space, and the last two typed are dropped.
    EXPECT_EQ(file.readAll().mid(50, 10).toHex(' ').toUpper(),
              QByteArray("B5 F7 B6 C8 CC A8 D2 BB BA C5"));
    EXPECT_EQ(cell(editor, 5)->text(), QStringLiteral("调度台一号"));
}

// The frame a name import sends for port p named "N<p+1>", as the simulator logs it.
QByteArray importedFrameLine(int port) {
    const QString name = QStringLiteral("N%1").arg(port + 1);
    // Built with nameFrame itself, so a match shows which port and name arrived. The encoding is
    // checked against literal bytes in the test above.
    return "rx " + switchlink::nameFrame(1, port, name).toHex(' ').toUpper();
}

TEST_F(PortsWithSimulator, ImportedNamesReachTheSwitchPacedAndAStopKeepsBothSidesInStep) {
    readSwitch();
    const QString path = QDir(console.dir.path()).filePath(QStringLiteral("names.csv"));
    QFile csv(path);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    // The file opens with a UTF-8 byte order mark. Its ports count from 1, so the first row names
    // port 0.
    csv.write("\xEF\xBB\xBF端口,号码,名称,槽位类型\r\n");
    for (int p = 0; p < 20; ++p) csv.write(QStringLiteral("%1,,N%1,用户\r\n").arg(p + 1).toUtf8());
    csv.close();
    auto* editor =
        qobject_cast<ports::NameEditor*>(console.screens.showScreen(shell::Screen::NameEditor));
    ASSERT_NE(editor, nullptr);
    // The second chooser takes the place of the file dialog and hands the path to the import
    // button.
    editor->setFileChoosers({{}, [&] { return path; }});
    QTest::mouseClick(child<QPushButton>(editor, QStringLiteral("Command4")), Qt::LeftButton);
    // The file is read on a worker; the preview opens when it is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->importDialog() != nullptr; }, 5000));
    ports::NameImportDialog* dialog = editor->importDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("confirmImport")), Qt::LeftButton);

    // Stopped once five frames have reached the switch.
    ASSERT_TRUE(runUntil([&] { return logged(importedFrameLine(4)); }));
    QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("cancelImport")), Qt::LeftButton);
    // More than five may have been sent, since a frame can leave before the simulator logs it. A
    // count below 20 proves that the stop came in the middle of the run.
    const int sent = dialog->run()->sentCount();
    ASSERT_GE(sent, 5);
    ASSERT_LT(sent, 20);
    // The line keeps order: once the last stored name has arrived, every earlier one has.
    ASSERT_TRUE(runUntil([&] { return logged(importedFrameLine(sent - 1)); }));
    // With sent = 7, ports 0 to 6 need both a logged frame and a stored name, ports 7 to 19
    // neither, and 13 names remain unsent.
    for (int p = 0; p < 20; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(logged(importedFrameLine(p)), p < sent);
        EXPECT_EQ(console.names.name(p), p < sent ? QStringLiteral("N%1").arg(p + 1) : QString());
    }
    EXPECT_EQ(dialog->run()->unsent().size(), 20 - sent);
    EXPECT_EQ(cell(editor, 0)->text(), QStringLiteral("N1"));
}

}  // namespace
