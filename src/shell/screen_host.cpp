/*
 * Turns a Screen value into its fixed string with a single switch that keeps no state, so equal
 * arguments give equal names.
 */
#include "screen_host.h"

namespace shell {

// There is no default case, so compilers that check enum switches can warn when a new Screen has
// no name here; such a value would reach the final return and give a null QString. The numbers in
// the names don't follow the enum order: ZoneEditor, the seventh enumerator, gives "fomf1".
QString screenName(Screen screen) {
    switch (screen) {
        case Screen::Keyboard:
            return QStringLiteral("kb1");
        case Screen::MissedCalls:
            return QStringLiteral("fomf5");
        case Screen::Overview:
            return QStringLiteral("fomf3");
        case Screen::SettingsHub:
            return QStringLiteral("fomf7");
        case Screen::CategoryEditor:
            return QStringLiteral("fomf8");
        case Screen::NameEditor:
            return QStringLiteral("fomf9");
        case Screen::ZoneEditor:
            return QStringLiteral("fomf1");
        case Screen::ExtensionTest:
            return QStringLiteral("fomf4");
        case Screen::CallRecords:
            return QStringLiteral("fomf6");
        case Screen::Journal:
            return QStringLiteral("journalScreen");
        case Screen::LineMonitor:
            return QStringLiteral("lineMonitorScreen");
        case Screen::Statistics:
            return QStringLiteral("huawutongji");
    }
    return {};
}

}  // namespace shell
