// The quick entry bar below the keyboard: one line to type a port number or name, and a message
// beside it.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include "shell/design.h"

class QLabel;

namespace quick_entry {

// The line itself: Up/Down step through matches, Enter calls, Esc clears, "?" on an empty line
// asks for the key map. Everything else, input method text included, is plain QLineEdit editing.
class QuickEntryLine final : public QLineEdit {
    Q_OBJECT
  public:
    using QLineEdit::QLineEdit;

  signals:
    void stepRequested(int delta);
    void enterPressed();
    void keyMapRequested();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class QuickEntryBar final : public QWidget {
    Q_OBJECT
  public:
    // Place in the client area, in the blue band between the keyboard and the status bar.
    static constexpr shell::Twips kPlace{497, 10560, 11905, 480};
    static inline const QString kHint = QStringLiteral("输入号码或名称，回车呼叫");

    QuickEntryBar(const shell::Scale& scale, QWidget* parent);

    // The bar's place at this scale: as high as its text needs at the chosen text size.
    static shell::Twips placeFor(const shell::Scale& scale);
    // Places the entry and the message for a new scale or text size (the bar itself is placed
    // by the screen it serves).
    void scaleTo(const shell::Scale& scale);

    QuickEntryLine* entry() const { return entry_; }
    QLabel* messageLabel() const { return message_; }
    // A red message for what went wrong, a black one for what was found or done; empty hides it.
    void showMessage(const QString& text, bool error);
    QString message() const;

  private:
    QuickEntryLine* entry_;
    QLabel* message_;
};

}  // namespace quick_entry
