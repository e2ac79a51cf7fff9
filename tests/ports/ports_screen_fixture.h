// A console with the grid screens registered, and helpers to reach their widgets by name.
#pragma once

#include <gtest/gtest.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ports/ports_screens.h"
#include "store/gbk.h"
#include "support/console_fixture.h"

namespace ports_testing {

using testing_support::hexBytes;
using testing_support::hexText;

class PortsScreenTest : public ::testing::Test {
  protected:
    PortsScreenTest() {
        console.state.keyboardNo = 1;
        ports::registerScreens(console.screens, console.context);
    }
    ~PortsScreenTest() override {
        // Screens unloaded during the test go now, before the console they point at.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    switchlink::SwitchState& state() { return console.state; }

    // A board in the slot with the given categories for its eight circuits.
    void setSlot(int slot, int type, std::initializer_list<int> categories = {}) {
        state().slotType[slot] = type;
        int r = 0;
        for (int c : categories) state().portCategory[8 * slot + r++] = c;
    }

    // Numbers the ports as the switch's system information frame does: extensions from the
    // number base, trunks "T-nn" and E&M ports "EM-nn" in slot order.
    void numberPorts(int numberBase = 2200) {
        state().numberBase = numberBase;
        int trunks = 0;
        int ems = 0;
        for (int p = 0; p < 61 * 8; ++p) {
            QString& text = state().portNumberText[p];
            switch (state().slotType[p / 8]) {
                case 17:
                    text = QString::number(numberBase + p);
                    break;
                case 19:
                    text = QStringLiteral("T-%1").arg(++trunks, 2, 10, QLatin1Char('0'));
                    break;
                case 51:
                    text = QStringLiteral("EM-%1").arg(++ems, 2, 10, QLatin1Char('0'));
                    break;
                default:
                    text.clear();
                    break;
            }
        }
    }

    QWidget* open(shell::Screen screen) {
        screen_ = console.screens.showScreen(screen);
        return screen_;
    }

    template <class W = QWidget>
    W* child(const QString& name) const {
        W* w = screen_->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QLabel* cell(int i) const {
        return child<QLabel>(shell::arrayName(QStringLiteral("Label1"), i));
    }
    QLabel* header(int k) const {
        return child<QLabel>(shell::arrayName(QStringLiteral("Label2"), k));
    }
    QLabel* label(const char* name) const { return child<QLabel>(QString::fromLatin1(name)); }
    QComboBox* combo(const char* name) const { return child<QComboBox>(QString::fromLatin1(name)); }
    QPushButton* button(const char* name) const {
        return child<QPushButton>(QString::fromLatin1(name));
    }

    void clickCell(int i) { QTest::mouseClick(cell(i), Qt::LeftButton); }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // Chooses an entry as the dispatcher does, from the list.
    void choose(const char* name, int index) { combo(name)->setCurrentIndex(index); }
    // Types into a list's edit field.
    void typeInto(const char* name, const QString& text) {
        typeText(combo(name)->lineEdit(), text);
    }
    // Types a text: Latin-1 characters as key presses, others as the input method commits them.
    static void typeText(QWidget* widget, const QString& text) {
        for (const QString& ch : store::splitCharacters(text)) {
            if (ch.size() == 1 && ch[0].unicode() < 0x80) {
                QTest::keyClick(widget, ch[0].toLatin1());
                continue;
            }
            QInputMethodEvent commit;
            commit.setCommitString(ch);
            QCoreApplication::sendEvent(widget, &commit);
        }
    }

    // The frames written to the line, each as hex text.
    QStringList sentFrames() const {
        QStringList frames;
        for (const QByteArray& w : console.port.writes) frames << hexText(w);
        return frames;
    }

    // The selected cell: the one cell painted light green; -1 when none is, -2 when several are.
    int greenCell() const {
        int found = -1;
        for (int i = 0; i < 224; ++i) {
            if (shell::backColour(cell(i)) != QColor(0x80, 0xFF, 0x80)) continue;
            if (found >= 0) return -2;
            found = i;
        }
        return found;
    }

    testing_support::ConsoleFixture console;
    QWidget* screen_ = nullptr;
};

}  // namespace ports_testing
