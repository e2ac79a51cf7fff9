// The exit password check: six decimal digits whose pairs are the switch password's three parts.
#pragma once

#include <QString>
#include <array>

namespace shell {

// True only for exactly six ASCII digits whose pairs equal the parts in order; a part outside
// 0..99 never matches. Looks at every character whatever the outcome, so the time taken does not
// tell where an entry went wrong.
bool exitPasswordMatches(const QString& entry, const std::array<int, 3>& parts);

}  // namespace shell
