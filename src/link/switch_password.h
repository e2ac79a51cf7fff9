// The switch password check used by the exit dialog and the management access: six decimal digits
// whose pairs are the switch password's three parts.
#pragma once

#include <QString>
#include <array>

namespace switchlink {

// True only for exactly six ASCII digits whose pairs equal the parts in order; a part outside
// 0..99 never matches. Looks at every character whatever the outcome, so the time taken does not
// tell where an entry went wrong.
// Exactly six ASCII digits: the form of every switch password, typed or sent.
bool isSixDigits(const QString& text);

bool switchPasswordMatches(const QString& entry, const std::array<int, 3>& parts);

}  // namespace switchlink
