// The system parameters a switch reports in the tests of the prefix fields and their panel.
#pragma once

#include "link/switch_state.h"

namespace testing_support {

// Every digit field set, the thousands digit and group call code at 10 (shown as 0), directions
// alternating between one and two digits, H1..H8 counting from 0.
inline switchlink::SystemInfo reportedInfo() {
    switchlink::SystemInfo info;
    info.tenThousandsDigit = 6;
    info.thousandsDigit = 10;
    info.hundredsDigit = 2;
    info.groupCallCode = 10;
    info.trunkQueryCode = 9;
    info.keyboardCount = 3;
    info.alarmCallCode = 12;
    info.zoneDialCode = 1;
    for (int k = 1; k <= 8; ++k) {
        info.directionCodeHigh[k] = k % 2 == 0 ? 10 : 0;
        info.directionCodeLow[k] = k;
        info.hValue[k] = k - 1;
    }
    return info;
}

}  // namespace testing_support
