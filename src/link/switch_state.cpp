/*
 * Works out the base of the directory numbers from three digit codes and adds the port to it.
 */
#include "switch_state.h"

namespace switchlink {

void SwitchState::setNumberingDigits(int tenThousands, int thousands, int hundreds) {
    info.tenThousandsDigit = tenThousands;
    info.thousandsDigit = thousands;
    info.hundredsDigit = hundreds;
    baseDigit1 = tenThousands;
    baseDigit2 = thousands == 10 ? 0 : thousands;
    baseDigit3 = hundreds == 10 ? 0 : hundreds;
    // Codes 2, 10 and 3 give 20300, so port 5 reads 20305.
    numberBase = baseDigit1 * 10000 + baseDigit2 * 1000 + baseDigit3 * 100;
}

QString extensionNumberText(const SwitchState& state, int port) {
    return QString::number(state.numberBase + port);
}

}  // namespace switchlink
