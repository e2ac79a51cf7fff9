// The missed-call list fomf5: the newest 24 calls that rang out unanswered, oldest at the top, with
// older ones a scroll away; an entry calls back with Enter or a double-click.
#pragma once

#include <QVector>
#include <QWidget>
#include <array>
#include <functional>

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
    // What a screen reader calls the list; with an entry selected, followed by "：" and the entry.
    static inline const QString kListName = QStringLiteral("未接记录");
    static inline const QString kLinkDownText = QStringLiteral("通信中断，未回呼");
    // An alarm that rang out: marked in front and in red (AlarmEntryText); an entry called back
    // is grey (HandledText), and when chosen white on dark grey (HandledChosenBack), readable and
    // unlike a new one.
    static inline const QString kAlarmMark = QStringLiteral("报警");
    static inline const QString kCallAgainTitle = QStringLiteral("再次回拨");
    // "此来电已于hh:mm回拨过，要再次回拨吗？"
    static QString callAgainText(const missed_calls::MissedCall& call);
    // Asks whether to call back an entry already called back; true to call again.
    using CallAgainQuestion = std::function<bool(const QString& title, const QString& text)>;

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
    // What the list shows first when asked for (F8): the newest entry not yet called back, or
    // the newest entry when all were.
    void selectNewestOpen();
    // Replaces the message box that asks before an entry is called back a second time.
    void setCallAgainQuestion(CallAgainQuestion ask) { askCallAgain_ = std::move(ask); }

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
    // Hides the list and gives the quick entry the focus again.
    void hideList();
    // The quick entry takes the focus unless the dispatcher asked for the list.
    void returnFocus();
    QVector<missed_calls::MissedCall> entries() const;
    void select(int entry);
    void scrollTo(int first);
    void showNote(const QString& text);
    // Calls back as Enter or a double-click asks: an entry already called back only after a yes.
    void callBackAsked(int entry);

    shell::ConsoleContext& context_;
    missed_calls::MissedCallBook* book_;
    std::array<QLabel*, switchlink::kMissedCallCapacity> labels_{};
    QLabel* more_ = nullptr;
    QLabel* note_ = nullptr;
    int first_ = 0;
    int selected_ = -1;
    int shownRevision_ = -1;
    int shownCount_ = 0;
    CallAgainQuestion askCallAgain_;
};

}  // namespace keyboard
