/*
 * Lays out the entry line and its message, and turns special keys in the line into signals. The
 * bar does no searching or calling itself: it reports steps, Enter and key map requests, and shows
 * the text passed to showMessage. Heights follow the text scale both when the bar is built and
 * when scaleTo is called.
 */
#include "quick_entry_bar.h"

#include <QKeyEvent>
#include <QLabel>

namespace quick_entry {

namespace {

const shell::FontSpec kEntryFont{shell::kSongTi, 12, true};
const shell::Twips kEntryPlace{0, 0, 4500, 480};
// Starts 120 after the entry ends and reaches 4620 + 7285 = 11905, the full width of kPlace.
const shell::Twips kMessagePlace{4620, 0, 7285, 480};

// Only the height grows with the text: 480 at a text factor of 1.25 becomes 600, while left, top
// and width stay.
shell::Twips taller(shell::Twips at, const shell::Scale& scale) {
    at.height = qRound(at.height * scale.text);
    return at;
}

}  // namespace

shell::Twips QuickEntryBar::placeFor(const shell::Scale& scale) { return taller(kPlace, scale); }

void QuickEntryBar::scaleTo(const shell::Scale& scale) {
    shell::scaleLayout(entry_, taller(kEntryPlace, scale), scale, kEntryFont);
    shell::scaleLayout(message_, taller(kMessagePlace, scale), scale, kEntryFont);
}

// A key that returns here never reaches QLineEdit. "?" is taken only while the line is empty;
// after other text it is typed like any character.
void QuickEntryLine::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            emit stepRequested(-1);
            return;
        case Qt::Key_Down:
            emit stepRequested(1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit enterPressed();
            return;
        case Qt::Key_Escape:
            clear();
            return;
        case Qt::Key_Question:
            if (text().isEmpty()) {
                emit keyMapRequested();
                return;
            }
            break;
        default:
            break;
    }
    QLineEdit::keyPressEvent(event);
}

QuickEntryBar::QuickEntryBar(const shell::Scale& scale, QWidget* parent)
    : QWidget(parent), entry_(new QuickEntryLine(this)), message_(nullptr) {
    setObjectName(QStringLiteral("QuickEntryBar"));
    setAccessibleName(QStringLiteral("快速呼叫"));
    shell::scaleLayout(this, placeFor(scale), scale);

    entry_->setObjectName(QStringLiteral("QuickEntry"));
    entry_->setAccessibleName(kHint);
    entry_->setPlaceholderText(kHint);
    entry_->setFocusPolicy(Qt::StrongFocus);
    shell::scaleLayout(entry_, taller(kEntryPlace, scale), scale, kEntryFont);

    message_ = shell::addLabel(this, QStringLiteral("QuickEntryMessage"), QString(),
                               taller(kMessagePlace, scale), scale, kEntryFont,
                               {shell::Role::FieldBack, shell::Role::FieldText, true, {}});
    // Stays hidden until showMessage gets a text that is not empty.
    message_->hide();
}

void QuickEntryBar::showMessage(const QString& text, bool error) {
    shell::setForeColour(message_, error ? shell::Role::ErrorText : shell::Role::FieldText);
    shell::setCaption(message_, text);
    message_->setVisible(!text.isEmpty());
}

QString QuickEntryBar::message() const { return message_->text(); }

}  // namespace quick_entry
