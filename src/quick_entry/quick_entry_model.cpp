/*
 * Keeps the result of the last search, the selected match and whether the user chose it. Each
 * setText replaces all three; step moves the selection, and enter and hint only read them. Enter
 * presses nothing itself but returns a decision with the port and the message to show.
 */
#include "quick_entry_model.h"

namespace quick_entry {

void QuickEntryModel::setText(const QString& text, int currentPage) {
    text_ = text;
    result_ = directory_.find(text);
    stepped_ = false;
    selected_ = result_.ports.isEmpty() ? -1 : 0;
    // Matches 5, 170 and 200 with page 2 open select 170, since 170 / 80 = 2; pages count from 0
    // here.
    for (int i = 0; i < result_.ports.size(); ++i) {
        if (result_.ports[i] / kKeysPerPage == currentPage) {
            selected_ = i;
            break;
        }
    }
}

bool QuickEntryModel::step(int delta) {
    const int count = static_cast<int>(result_.ports.size());
    if (count == 0) return false;
    // Adding count before the second % keeps the index from going negative: from 0 with -1 and
    // three matches, (-1 + 3) % 3 = 2, the last one.
    selected_ = ((selected_ + delta) % count + count) % count;
    stepped_ = true;
    return true;
}

int QuickEntryModel::selectedPort() const {
    return selected_ >= 0 && selected_ < result_.ports.size() ? result_.ports[selected_] : -1;
}

std::array<int, kPageCount> QuickEntryModel::pageCounts() const {
    std::array<int, kPageCount> counts{};
    for (int port : result_.ports) ++counts[port / kKeysPerPage];
    return counts;
}

EnterDecision QuickEntryModel::enter(bool linkUp) const {
    switch (result_.error) {
        case FindError::Empty:
            return {EnterOutcome::NothingTyped, -1, kEmptyText};
        case FindError::NoMatch:
            return {EnterOutcome::NoMatch, -1, kNoMatchText.arg(text_.trimmed())};
        case FindError::OutOfRange:
            // The three-argument arg fills all places in one pass, so a "%2" in the typed text is
            // not taken for a place.
            return {EnterOutcome::OutOfRange, -1,
                    kOutOfRangeText.arg(text_.trimmed(), result_.lowest, result_.highest)};
        case FindError::None:
            break;
    }
    if (result_.ports.size() > 1 && !stepped_) {
        return {EnterOutcome::Ambiguous, -1, kAmbiguousText.arg(result_.ports.size())};
    }
    const int port = selectedPort();
    // The link is looked at last, so a mistyped number is reported as such even while the link is
    // down.
    if (!linkUp) return {EnterOutcome::LinkDown, port, kLinkDownText};
    return {EnterOutcome::Press, port, kCalledText.arg(directory_.describe(port))};
}

QString QuickEntryModel::hint() const {
    if (result_.error == FindError::NoMatch && result_.kind == FindKind::Name)
        return kNoMatchText.arg(text_.trimmed());
    const int port = selectedPort();
    if (port < 0) return {};
    // The user sees pages from 1: port 170 is on page 3.
    const int page = port / kKeysPerPage + 1;
    if (result_.ports.size() == 1) return kOneMatchText.arg(page).arg(directory_.describe(port));
    return kMatchesText.arg(result_.ports.size()).arg(page).arg(directory_.describe(port));
}

bool QuickEntryModel::hintIsError() const {
    return result_.error == FindError::NoMatch && result_.kind == FindKind::Name;
}

}  // namespace quick_entry
