/*
 * Turns what was typed into a list of matching ports. The text is folded to plain characters and
 * read as a number token, which is compared by prefix and value with the number text of each port.
 * Text that is no number, or a number that no port shows, is looked for as a part of the names
 * instead. Names come from a copy that reloadNames and setName keep, while number texts are read
 * from the shared state on each search.
 */
#include "port_finder.h"

namespace quick_entry {

namespace {

// Longer digit runs are no port number and would overflow.
constexpr int kMaxDigits = 9;

// Full-width letters and digits from an input method become their plain forms.
QString plainForm(const QString& text) {
    return text.normalized(QString::NormalizationForm_KC).trimmed();
}

}  // namespace

// Letters, an optional hyphen, then digits: "t-03" gives prefix "T", skips the hyphen and reads
// "03" as 3, so it equals "T3". A hyphen without letters before it stays among the digits and
// makes the text invalid.
NumberToken parseNumber(const QString& text) {
    const QString plain = plainForm(text);
    qsizetype i = 0;
    while (i < plain.size() && plain.at(i).isLetter() && plain.at(i).unicode() < 0x80) ++i;
    const QString prefix = plain.left(i).toUpper();
    if (i < plain.size() && plain.at(i) == QLatin1Char('-') && !prefix.isEmpty()) ++i;
    const QString digits = plain.mid(i);
    if (digits.isEmpty() || digits.size() > kMaxDigits) return {};
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
    }
    return {prefix, digits.toLongLong()};
}

void PortDirectory::reloadNames(const store::NameFile& names) {
    // Every index below kSearchablePorts is read, so the list must hold at least that many
    // entries.
    const QStringList all = names.names(0, kSearchablePorts);
    for (int port = 0; port < kSearchablePorts; ++port) names_[port] = all[port];
}

FindResult PortDirectory::find(const QString& input) const {
    const QString plain = plainForm(input);
    FindResult result;
    if (plain.isEmpty()) return result;

    const NumberToken token = parseNumber(plain);
    if (token.valid()) {
        result = findNumber(token);
        if (result.error == FindError::None) return result;
        // "3" may still be part of a name such as "3号炉".
        const QVector<int> named = findName(plain, true);
        // With no name either, the number error goes back together with the lowest and highest
        // numbers found.
        if (named.isEmpty()) return result;
        return {FindKind::Name, FindError::None, named, {}, {}};
    }
    result.kind = FindKind::Name;
    result.ports = findName(plain, false);
    result.error = result.ports.isEmpty() ? FindError::NoMatch : FindError::None;
    return result;
}

FindResult PortDirectory::findNumber(const NumberToken& token) const {
    FindResult result;
    result.kind = FindKind::Number;
    // -1 means that no port with this prefix has been seen yet; valid values start at 0.
    qint64 lowest = -1;
    qint64 highest = -1;
    for (int port = 0; port < kSearchablePorts; ++port) {
        const NumberToken shown = parseNumber(state_.portNumberText[port]);
        if (!shown.valid() || shown.prefix != token.prefix) continue;
        if (shown.value == token.value) result.ports.push_back(port);
        if (lowest < 0 || shown.value < lowest) {
            lowest = shown.value;
            result.lowest = state_.portNumberText[port];
        }
        if (shown.value > highest) {
            highest = shown.value;
            result.highest = state_.portNumberText[port];
        }
    }
    if (!result.ports.isEmpty()) {
        // With 8001 to 8099 shown, 801 is out of range, while an unused number between them is
        // only a NoMatch. A prefix that no port shows has no range and is a NoMatch too.
        result.error = FindError::None;
    } else if (lowest >= 0 && (token.value < lowest || token.value > highest)) {
        result.error = FindError::OutOfRange;
    } else {
        result.error = FindError::NoMatch;
    }
    return result;
}

QString PortDirectory::describe(int port) const {
    if (port < 0 || port >= kSearchablePorts) return {};
    return (names_[port] + QLatin1Char(' ') + state_.portNumberText[port]).trimmed();
}

QVector<int> PortDirectory::findName(const QString& needle, bool namesOnly) const {
    QVector<int> ports;
    for (int port = 0; port < kSearchablePorts; ++port) {
        if (names_[port].contains(needle, Qt::CaseInsensitive) ||
            (!namesOnly && state_.portNumberText[port].contains(needle, Qt::CaseInsensitive))) {
            ports.push_back(port);
        }
    }
    return ports;
}

}  // namespace quick_entry
