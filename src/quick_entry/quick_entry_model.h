// What the quick entry bar has found, which match is selected, and what Enter does with it.
#pragma once

#include <QString>
#include <array>

#include "port_finder.h"

namespace quick_entry {

constexpr int kPageCount = 6;

enum class EnterOutcome { Press, NothingTyped, NoMatch, OutOfRange, Ambiguous, LinkDown };

struct EnterDecision {
    EnterOutcome outcome = EnterOutcome::NothingTyped;
    int port = -1;
    QString message;
};

inline const QString kEmptyText = QStringLiteral("请输入号码或名称");
inline const QString kNoMatchText = QStringLiteral("没有找到“%1”");
inline const QString kOutOfRangeText = QStringLiteral("号码%1超出范围（%2～%3）");
inline const QString kAmbiguousText = QStringLiteral("%1个端口符合，请用↑↓选择后回车");
inline const QString kLinkDownText = QStringLiteral("通信中断，未发送");
inline const QString kMatchesText = QStringLiteral("%1个符合（↑↓选择）：第%2页 %3");
inline const QString kOneMatchText = QStringLiteral("第%1页 %2，回车呼叫");
inline const QString kCalledText = QStringLiteral("已呼叫 %1");

class QuickEntryModel {
  public:
    explicit QuickEntryModel(const PortDirectory& directory) : directory_(directory) {}

    // New text in the bar: finds the matches and selects the first one on `currentPage`, or the
    // first of all when that page has none.
    void setText(const QString& text, int currentPage);
    // Up (-1) or Down (+1) through the matches across pages, wrapping round; true when a match is
    // selected afterwards.
    bool step(int delta);
    // What Enter does now. Only a single match, or one chosen with Up/Down, is pressed.
    EnterDecision enter(bool linkUp) const;

    const FindResult& result() const { return result_; }
    const QString& text() const { return text_; }
    // -1 when nothing is selected.
    int selectedPort() const;
    std::array<int, kPageCount> pageCounts() const;
    // What the bar shows while typing: the selected match, or in red that a name matches nothing.
    // Number errors wait for Enter, since "801" is on its way to "8012".
    QString hint() const;
    bool hintIsError() const;

  private:
    const PortDirectory& directory_;
    QString text_;
    FindResult result_;
    int selected_ = -1;
    bool stepped_ = false;
};

}  // namespace quick_entry
