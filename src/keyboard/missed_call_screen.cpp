#include "missed_call_screen.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace keyboard {

namespace {

constexpr std::array<int, switchlink::kMissedCallCapacity> kEntryTops = {
    0,    329,  658,  987,  1316, 1645, 1974, 2303, 2632, 2961, 3290, 3619,
    3948, 4277, 4606, 4935, 5264, 5593, 5922, 6251, 6580, 6909, 7238, 7560};

const QColor kListBack(0x808080);

}  // namespace

MissedCallScreen::MissedCallScreen(shell::ConsoleContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    const shell::Scale scale = context.scale();
    shell::setUpScreen(this, shell::Screen::MissedCalls, QString(), scale, shell::FontSpec{},
                       kListBack, {0, 0, 4470, 8655});

    const QPalette system = QApplication::palette();
    const shell::Look entryLook{system.color(QPalette::Base), system.color(QPalette::Text), true,
                                Qt::AlignLeft | Qt::AlignVCenter};
    const shell::FontSpec entryFont{shell::kSongTi, 12, true};
    for (int i = 0; i < switchlink::kMissedCallCapacity; ++i) {
        QLabel* entry =
            shell::addLabel(this, shell::arrayName(QStringLiteral("zhujiao"), i), QString(),
                            {132, kEntryTops[i], 4207, 342}, scale, entryFont, entryLook);
        entry->setCursor(Qt::CrossCursor);
        entries_[i] = entry;
    }

    QPushButton* hide =
        shell::addButton(this, QStringLiteral("Command1"), QStringLiteral("隐藏"),
                         {1680, 8160, 1335, 342}, scale, {shell::kSongTi, 10.5, true});
    connect(hide, &QPushButton::clicked, this,
            [this] { context_.screens.hideScreen(shell::Screen::MissedCalls); });
    refresh();
}

void MissedCallScreen::refresh() {
    for (int i = 0; i < switchlink::kMissedCallCapacity; ++i) {
        shell::setCaption(entries_[i], context_.state.missedCalls[i]);
    }
}

void MissedCallScreen::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

}  // namespace keyboard
