#include "missed_call_screen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWheelEvent>

#include "keyboard_screen.h"
#include "link/frames.h"

namespace keyboard {

namespace {

constexpr int kRows = switchlink::kMissedCallCapacity;
constexpr std::array<int, kRows> kEntryTops = {0,    329,  658,  987,  1316, 1645, 1974, 2303,
                                               2632, 2961, 3290, 3619, 3948, 4277, 4606, 4935,
                                               5264, 5593, 5922, 6251, 6580, 6909, 7238, 7560};

using shell::Role;
const shell::FontSpec kNoteFont{shell::kSongTi, 9, true};
constexpr int kWheelRows = 3;

// Restyling is costly; only a changed entry is restyled.
void showColours(QLabel* label, Role back, Role fore) {
    if (shell::backRole(label) == back && shell::foreRole(label) == fore) return;
    shell::setLook(label, {back, fore, true, Qt::AlignLeft | Qt::AlignVCenter});
}

}  // namespace

MissedCallScreen::MissedCallScreen(shell::ConsoleContext& context,
                                   missed_calls::MissedCallBook* book, QWidget* parent)
    : QWidget(parent), context_(context), book_(book) {
    const shell::Scale scale = context.scale();
    shell::setUpScreen(this, shell::Screen::MissedCalls, QString(), scale, shell::FontSpec{},
                       Role::ListBack, context.display, {0, 0, 4470, 8655});
    setAccessibleName(kListName);
    // Keys reach the list only when asked for (F8 or a click); a new missed call shows the list
    // without taking the focus from the quick entry.
    setFocusPolicy(Qt::ClickFocus);

    const shell::Look entryLook{Role::EntryBack, Role::EntryText, true,
                                Qt::AlignLeft | Qt::AlignVCenter};
    const shell::FontSpec entryFont{shell::kSongTi, 12, true};
    for (int i = 0; i < kRows; ++i) {
        QLabel* entry =
            shell::addLabel(this, shell::arrayName(QStringLiteral("zhujiao"), i), QString(),
                            {132, kEntryTops[i], 4207, 342}, scale, entryFont, entryLook);
        entry->setCursor(Qt::CrossCursor);
        entry->installEventFilter(this);
        labels_[i] = entry;
    }

    more_ = shell::addLabel(
        this, QStringLiteral("MoreEntries"), QString(), {132, 8160, 1500, 342}, scale, kNoteFont,
        {Role::ListBack, Role::ListText, false, Qt::AlignLeft | Qt::AlignVCenter});
    note_ =
        shell::addLabel(this, QStringLiteral("MissedCallNote"), QString(), {3060, 8160, 1380, 342},
                        scale, kNoteFont, {Role::NoteBack, Role::NoteText, false, Qt::AlignCenter});
    note_->hide();

    QPushButton* hide =
        shell::addButton(this, QStringLiteral("Command1"), QStringLiteral("隐藏"),
                         {1680, 8160, 1335, 342}, scale, {shell::kSongTi, 10.5, true});
    connect(hide, &QPushButton::clicked, this, &MissedCallScreen::hideList);
    // Yes, No and Esc from the keyboard; No is the default, so a second Enter does not dial.
    askCallAgain_ = [this](const QString& title, const QString& text) {
        return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    refresh();
    if (book_)
        book_->watch(this, [this] {
            if (isVisible()) refresh();
        });
}

QString MissedCallScreen::callAgainText(const missed_calls::MissedCall& call) {
    return QStringLiteral("此来电已于%1回拨过，要再次回拨吗？")
        .arg(call.handledAt.toString(QStringLiteral("hh:mm")));
}

QVector<missed_calls::MissedCall> MissedCallScreen::entries() const {
    if (book_) return book_->entries();
    QVector<missed_calls::MissedCall> calls;
    for (int i = 0; i < context_.state.missedCount && i < kRows; ++i)
        calls.push_back(
            {context_.state.missedCalls[i], -1, {}, {}, context_.state.missedCallAlarm[i]});
    return calls;
}

void MissedCallScreen::refresh() {
    const QVector<missed_calls::MissedCall> calls = entries();
    const int count = static_cast<int>(calls.size());
    // New entries arrive at the bottom: a view that showed the newest keeps showing the newest.
    const bool atBottom = first_ + kRows >= shownCount_;
    if (atBottom || first_ > qMax(0, count - kRows)) first_ = qMax(0, count - kRows);
    shownCount_ = count;
    if (selected_ >= count) selected_ = count - 1;

    for (int row = 0; row < kRows; ++row) {
        QLabel* label = labels_[row];
        const int index = first_ + row;
        if (index >= count) {
            shell::setCaption(label, QString());
            showColours(label, Role::EntryBack, Role::EntryText);
            label->setToolTip({});
            continue;
        }
        const missed_calls::MissedCall& call = calls[index];
        QString text = call.alarm ? kAlarmMark + call.text : call.text;
        const QString handledTime = call.handledAt.toString(QStringLiteral("hh:mm"));
        if (call.handled())
            text += call.handledBy.isEmpty()
                        ? kHandledSuffix.arg(handledTime)
                        : kHandledElsewhereSuffix.arg(call.handledBy, handledTime);
        shell::setCaption(label, text);
        label->setToolTip(text);
        const bool chosen = index == selected_;
        Role back = chosen ? Role::EntryChosenBack : Role::EntryBack;
        Role fore = chosen ? Role::EntryChosenText : Role::EntryText;
        if (call.handled()) {
            // Grey text on the selection's blue cannot be read; a chosen returned entry gets a
            // grey ground of its own instead.
            if (chosen)
                back = Role::HandledChosenBack;
            else
                fore = Role::HandledText;
        } else if (call.alarm && !chosen) {
            fore = Role::AlarmEntryText;
        }
        showColours(label, back, fore);
    }
    QStringList more;
    if (first_ > 0) more << kOlderText.arg(first_);
    if (first_ + kRows < count) more << kNewerText.arg(count - first_ - kRows);
    shell::setCaption(more_, more.join(QLatin1Char(' ')));
    if (book_) shownRevision_ = book_->revision();
    // The list is one control to the screen reader: its name says the entry Enter will call back.
    QString spoken = kListName;
    if (selected_ >= 0 && selected_ < count) {
        const missed_calls::MissedCall& call = calls[selected_];
        spoken += QStringLiteral("：") + (call.alarm ? kAlarmMark + call.text : call.text);
        if (call.handled()) spoken += QStringLiteral("（已回拨）");
    }
    if (accessibleName() != spoken) setAccessibleName(spoken);
}

void MissedCallScreen::select(int entry) {
    const int count = static_cast<int>(entries().size());
    if (count == 0) return;
    selected_ = qBound(0, entry, count - 1);
    if (selected_ < first_) first_ = selected_;
    if (selected_ >= first_ + kRows) first_ = selected_ - kRows + 1;
    showNote({});
    refresh();
}

void MissedCallScreen::scrollTo(int first) {
    const int count = static_cast<int>(entries().size());
    first_ = qBound(0, first, qMax(0, count - kRows));
    refresh();
}

void MissedCallScreen::showNote(const QString& text) {
    shell::setCaption(note_, text);
    note_->setVisible(!text.isEmpty());
}

bool MissedCallScreen::callBack(int entry) {
    if (!book_ || entry < 0 || entry >= book_->entries().size()) return false;
    const int port = book_->entries()[entry].port;
    if (port < 0) return false;
    // Marking the call returned is only true when the key press can reach the switch.
    if (!linkUp(context_)) {
        showNote(kLinkDownText);
        return false;
    }
    context_.link.send(switchlink::keyPressFrame(context_.state.keyboardNo, port));
    const QDateTime now = context_.clock.now();
    context_.events.record({now, journal::EventKind::CallBack, port,
                            context_.state.portNumberText[port], context_.names.name(port),
                            QStringLiteral("回拨 ") + book_->entries()[entry].text.trimmed()});
    book_->markHandled(entry, now);
    showNote({});
    refresh();
    return true;
}

void MissedCallScreen::selectNewestOpen() {
    const QVector<missed_calls::MissedCall> calls = entries();
    if (calls.isEmpty()) return;
    int newest = static_cast<int>(calls.size()) - 1;
    for (int i = newest; i >= 0; --i) {
        if (!calls[i].handled()) {
            newest = i;
            break;
        }
    }
    select(newest);
}

void MissedCallScreen::callBackAsked(int entry) {
    const QVector<missed_calls::MissedCall> calls = entries();
    if (entry < 0 || entry >= calls.size()) return;
    if (calls[entry].handled() &&
        !(askCallAgain_ && askCallAgain_(kCallAgainTitle, callAgainText(calls[entry]))))
        return;
    callBack(entry);
}

void MissedCallScreen::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

void MissedCallScreen::focusInEvent(QFocusEvent* event) {
    // Asked for with a key or a click, the list keeps the focus; shown by a new missed call or by
    // its window being activated, it hands the focus back to the quick entry.
    const Qt::FocusReason reason = event->reason();
    const bool asked = reason == Qt::ShortcutFocusReason || reason == Qt::MouseFocusReason ||
                       reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    setProperty(KeyboardScreen::kKeepsFocusProperty, asked);
    QWidget::focusInEvent(event);
    // Queued, after the activation that brought the focus here; the quick entry does not take it
    // while a mouse button is down (a click in this list gives the list the focus instead).
    if (!asked)
        QMetaObject::invokeMethod(this, &MissedCallScreen::returnFocus, Qt::QueuedConnection);
}

void MissedCallScreen::hideList() {
    context_.screens.hideScreen(shell::Screen::MissedCalls);
    // After the window below has been activated, which moves the focus into it.
    QMetaObject::invokeMethod(this, &MissedCallScreen::returnFocus, Qt::QueuedConnection);
}

void MissedCallScreen::returnFocus() {
    if (hasFocus() && property(KeyboardScreen::kKeepsFocusProperty).toBool()) return;
    if (auto* keyboard =
            qobject_cast<KeyboardScreen*>(context_.screens.loadedScreen(shell::Screen::Keyboard)))
        keyboard->focusQuickEntry();
}

void MissedCallScreen::hideEvent(QHideEvent* event) {
    setProperty(KeyboardScreen::kKeepsFocusProperty, false);
    showNote({});
    QWidget::hideEvent(event);
}

void MissedCallScreen::keyPressEvent(QKeyEvent* event) {
    const int count = static_cast<int>(entries().size());
    // Without a selection the first key picks the newest entry.
    const int current = selected_ >= 0 ? selected_ : count;
    switch (event->key()) {
        case Qt::Key_Up:
            select(current - 1);
            return;
        case Qt::Key_Down:
            select(selected_ >= 0 ? current + 1 : count - 1);
            return;
        case Qt::Key_PageUp:
            select(current - kRows);
            return;
        case Qt::Key_PageDown:
            select(current + kRows);
            return;
        case Qt::Key_Home:
            select(0);
            return;
        case Qt::Key_End:
            select(count - 1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (selected_ >= 0) callBackAsked(selected_);
            return;
        case Qt::Key_Escape:
            hideList();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

bool MissedCallScreen::event(QEvent* event) {
    // Paging keys belong to the list while it has the focus, not to the keyboard's page keys.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void MissedCallScreen::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) scrollTo(first_ - steps * kWheelRows);
    event->accept();
}

bool MissedCallScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseButtonPress) {
        for (int row = 0; row < kRows; ++row) {
            if (labels_[row] != watched) continue;
            const int index = first_ + row;
            if (index >= entries().size()) break;
            select(index);
            setFocus(Qt::MouseFocusReason);
            if (event->type() == QEvent::MouseButtonDblClick) callBackAsked(index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace keyboard
