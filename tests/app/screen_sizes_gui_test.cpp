// Every screen at every supported screen size: each screen fits the client area above the status
// bar, each visible control lies inside its parent and the screen, and no caption is cut.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>

#include "keyboard/keyboard_screen.h"
#include "keyboard/keyboard_screens.h"
#include "management/management_screens.h"
#include "ports/ports_screens.h"
#include "records/records_screens.h"
#include "shell/design.h"
#include "shell/status_strip.h"
#include "support/console_fixture.h"
#include "support/read_switch.h"

namespace {

using shell::Screen;

struct ScreenSize {
    int width;
    int height;
};

void PrintTo(const ScreenSize& size, std::ostream* os) { *os << size.width << "x" << size.height; }

// Where a child lies in the screen's own coordinates.
QRect inScreen(const QWidget* child, const QWidget* screen) {
    return QRect(child->mapTo(screen, QPoint(0, 0)), child->size());
}

QString describe(const QWidget* w) {
    return QStringLiteral("%1 (%2)").arg(w->objectName(),
                                         QString::fromLatin1(w->metaObject()->className()));
}

// The lines of a caption as drawn: a carriage return or line feed breaks the line, and trailing
// spaces draw nothing.
QStringList drawnLines(const QString& text) {
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (QString& line : lines) {
        while (line.endsWith(QLatin1Char(' '))) line.chop(1);
    }
    return lines;
}

// What is wrong with the caption of w in the room it has, or empty.
QString captionFault(const QWidget* w) {
    QString text;
    QRect room;
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->wordWrap() || label->text().isEmpty()) return {};
        text = label->text();
        room = label->contentsRect();
    } else if (auto* button = qobject_cast<const QPushButton*>(w)) {
        text = button->text();
        // The outset border of the layout kit takes two pixels on each side.
        room = button->rect().adjusted(1, 0, -1, 0);
    } else if (auto* frame = qobject_cast<const QGroupBox*>(w)) {
        // Only the width counts: the title sits on the frame's top edge.
        const QFontMetrics metrics(w->font());
        const int needed = metrics.horizontalAdvance(frame->title().trimmed());
        if (needed > frame->width())
            return QStringLiteral("title needs %1 px, has %2").arg(needed).arg(frame->width());
        return {};
    } else {
        return {};
    }
    const QFontMetrics metrics(w->font());
    const QStringList lines = drawnLines(text);
    for (const QString& line : lines) {
        const int needed = metrics.horizontalAdvance(line);
        if (needed > room.width() + 1)
            return QStringLiteral("\"%1\" needs %2 px, has %3")
                .arg(line)
                .arg(needed)
                .arg(room.width());
    }
    // The ink of the lines must fit the room's height. Glyphs of the CJK fonts reach their cell's
    // edge, and a pixel or two of leading lost at a border is not seen; three pixels is the limit.
    int inkHeight = 0;
    for (const QString& line : lines)
        inkHeight = std::max(inkHeight, metrics.tightBoundingRect(line).height());
    const int needed = static_cast<int>(lines.size() - 1) * metrics.lineSpacing() + inkHeight;
    if (needed > room.height() + 3)
        return QStringLiteral("%1 lines need %2 px high, have %3")
            .arg(lines.size())
            .arg(needed)
            .arg(room.height());
    return {};
}

class ScreenSizes : public ::testing::TestWithParam<ScreenSize> {
  protected:
    void SetUp() override {
        testing_support::fillReadSwitch(console.state);
        console.names.writeName(0, QStringLiteral("调度室"));
        console.names.writeName(1, QStringLiteral("值班长"));
        console.names.writeName(2, QStringLiteral("五个字名称"));
        const shell::Scale scale = shell::scaleForScreen(GetParam().width, GetParam().height);
        console.state.scaleX = scale.x;
        console.state.scaleY = scale.y;
        keyboard::registerScreens(console.screens, console.context);
        management::registerScreens(console.screens, console.context);
        ports::registerScreens(console.screens, console.context);
        records::registerScreens(console.screens, console.context);
        const int stripHeight =
            shell::scaledRect({0, 0, 0, shell::StatusStrip::kDesignHeight}, scale).height();
        clientArea = QRect(0, 0, GetParam().width, GetParam().height - stripHeight);
    }

    // Every fault of one screen, one a line.
    QStringList faults(Screen id) {
        QWidget* screen = console.screens.showScreen(id);
        if (!screen) return {QStringLiteral("not built")};
        QApplication::processEvents();
        QStringList found;
        // In the main window each screen sits at the top left of the client area.
        if (!clientArea.contains(QRect(QPoint(0, 0), screen->size())))
            found << QStringLiteral("screen of %1x%2 larger than the client area %3x%4")
                         .arg(screen->width())
                         .arg(screen->height())
                         .arg(clientArea.width())
                         .arg(clientArea.height());
        for (QWidget* child : screen->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(screen) || child->isWindow()) continue;
            // The inner parts of lists and combo boxes are laid out by Qt itself.
            if (qobject_cast<QAbstractScrollArea*>(child->parentWidget()) ||
                qobject_cast<QComboBox*>(child->parentWidget()))
                continue;
            // The quick entry lies in the blue band below the keyboard, on the main window's ground
            // beside the screen: the client area bounds it, not the keyboard.
            if (const QWidget* bar = screen->findChild<QWidget*>(QStringLiteral("QuickEntryBar"));
                bar && (child == bar || bar->isAncestorOf(child))) {
                if (!clientArea.contains(inScreen(child, screen)))
                    found << describe(child) + QStringLiteral(" off the client area");
                const QString caption = captionFault(child);
                if (!caption.isEmpty()) found << describe(child) + QStringLiteral(": ") + caption;
                continue;
            }
            const QWidget* parent = child->parentWidget();
            if (!parent->rect().contains(child->geometry()))
                found << describe(child) + QStringLiteral(" sticks out of ") + describe(parent);
            else if (!screen->rect().contains(inScreen(child, screen)))
                found << describe(child) + QStringLiteral(" off the screen");
            const QString caption = captionFault(child);
            if (!caption.isEmpty()) found << describe(child) + QStringLiteral(": ") + caption;
        }
        return found;
    }

    testing_support::ConsoleFixture console;
    QRect clientArea;
};

TEST_P(ScreenSizes, EveryScreenFitsWithEveryControlInsideAndNoCaptionCut) {
    for (Screen id : {Screen::Keyboard, Screen::MissedCalls, Screen::Overview, Screen::SettingsHub,
                      Screen::CategoryEditor, Screen::NameEditor, Screen::ZoneEditor,
                      Screen::ExtensionTest, Screen::CallRecords}) {
        SCOPED_TRACE(shell::screenName(id).toStdString());
        const QStringList found = faults(id);
        EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_P(ScreenSizes, TheKeyMapShowsItsWholeTableOverTheKeyboard) {
    auto* kb =
        qobject_cast<keyboard::KeyboardScreen*>(console.screens.showScreen(Screen::Keyboard));
    ASSERT_NE(kb, nullptr);
    kb->perform({QKeyCombination(Qt::Key_F12), quick_entry::KeyAction::KeyMap, 0, {}, {}});
    auto* overlay = kb->findChild<QWidget*>(QStringLiteral("KeyMapOverlay"));
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->isVisibleTo(kb));
    EXPECT_TRUE(kb->rect().contains(overlay->geometry())) << describe(overlay).toStdString();
    // The table is drawn whole: its label has at least the room it asks for.
    auto* table = overlay->findChild<QLabel*>(QStringLiteral("KeyMapText"));
    ASSERT_NE(table, nullptr);
    EXPECT_GE(table->width(), table->sizeHint().width());
    EXPECT_GE(table->height(), table->sizeHint().height());
    EXPECT_TRUE(overlay->rect().contains(table->geometry())) << describe(table).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Supported, ScreenSizes,
    ::testing::Values(ScreenSize{1024, 768}, ScreenSize{1280, 1024}, ScreenSize{1366, 768},
                      ScreenSize{1600, 900}, ScreenSize{1920, 1080}),
    [](const auto& info) {
        return QStringLiteral("w%1x%2").arg(info.param.width).arg(info.param.height).toStdString();
    });

}  // namespace
