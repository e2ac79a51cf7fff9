// The missed-call list fomf5: the newest 24 calls that rang out unanswered, oldest at the top, with
// older ones a scroll away; an entry calls back with Enter or a double-click.
#pragma once

#include <QVector>
#include <QWidget>
#include <array>

#include "missed_calls/missed_call_book.h"
#include "shell/console_context.h"

class QLabel;

namespace keyboard {

class MissedCallScreen final : public QWidget {
    Q_OBJECT
  public:
    // Text of an entry that has been called back: greyed, with the time it was.
    static inline const QString kHandledSuffix = QStringLiteral("  已回%1");
    // Returned from another console of the room.
    static inline const QString kHandledElsewhereSuffix = QStringLiteral("  已由%1回呼%2");
    static inline const QString kOlderText = QStringLiteral("↑更早%1条");
    static inline const QString kNewerText = QStringLiteral("↓更新%1条");
    static inline const QString kLinkDownText = QStringLiteral("通信中断，未回呼");
    static inline const QColor kHandledColour = QColor(0x80, 0x80, 0x80);

    // Without a book the list shows this run's calls from the shared state and cannot call back.
    explicit MissedCallScreen(shell::ConsoleContext& context,
                              missed_calls::MissedCallBook* book = nullptr,
                              QWidget* parent = nullptr);

    // Brings the labels in line with the list.
    void refresh();
    // The entry (0 = oldest) the keys act on; -1 when the list is empty.
    int selectedEntry() const { return selected_; }
    // Index of the oldest entry in view.
    int firstShown() const { return first_; }
    // Presses the entry's port key and marks it handled; false when nothing was sent.
    bool callBack(int entry);

  protected:
    // The host shows the list again after every addition, so each showing refreshes it.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QVector<missed_calls::MissedCall> entries() const;
    void select(int entry);
    void scrollTo(int first);
    void showNote(const QString& text);

    shell::ConsoleContext& context_;
    missed_calls::MissedCallBook* book_;
    std::array<QLabel*, switchlink::kMissedCallCapacity> labels_{};
    QLabel* more_ = nullptr;
    QLabel* note_ = nullptr;
    int first_ = 0;
    int selected_ = -1;
    int shownRevision_ = -1;
    int shownCount_ = 0;
};

}  // namespace keyboard
