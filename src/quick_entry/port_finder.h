// Finds the ports of the six key pages from what the dispatcher types: a number as the keys show it
// (8012, T-03, EM-01) or a part of a port's name.
#pragma once

#include <QString>
#include <QVector>
#include <array>

#include "link/switch_state.h"
#include "store/name_file.h"

namespace quick_entry {

// Six pages of 80 keys.
constexpr int kKeysPerPage = 80;
constexpr int kSearchablePorts = 6 * kKeysPerPage;

enum class FindKind { Empty, Number, Name };
enum class FindError { None, Empty, NoMatch, OutOfRange };

struct FindResult {
    FindKind kind = FindKind::Empty;
    FindError error = FindError::Empty;
    // Matching port indexes in page order.
    QVector<int> ports;
    // For OutOfRange: the numbers the keys show with the same prefix, lowest and highest.
    QString lowest;
    QString highest;
};

// A number as typed or shown: letters (upper case) and the value of the digits after them.
struct NumberToken {
    QString prefix;
    qint64 value = -1;
    bool valid() const { return value >= 0; }
};
// "T-03", "t3", "EM01", "8012", "８０１２" (full width); invalid for anything else.
NumberToken parseNumber(const QString& text);

// The names of the ports, read once from the name file, and the number texts of the shared state.
class PortDirectory {
  public:
    explicit PortDirectory(const switchlink::SwitchState& state) : state_(state) {}

    // Reads the 480 names again (when the screen loads and after a data read).
    void reloadNames(const store::NameFile& names);
    void setName(int port, const QString& name) { names_[port] = name; }

    // A number token finds the port showing that number; anything else is looked for as a part of
    // the names and of the numbers the keys show, ignoring case.
    FindResult find(const QString& input) const;
    // Name and number of a port for messages ("调度员 8035"), or whichever of them it has.
    QString describe(int port) const;

  private:
    FindResult findNumber(const NumberToken& token) const;
    QVector<int> findName(const QString& needle, bool namesOnly) const;

    const switchlink::SwitchState& state_;
    std::array<QString, kSearchablePorts> names_;
};

}  // namespace quick_entry
