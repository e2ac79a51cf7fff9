// A switch as a data read leaves it, for screens that should look as in service: extension boards,
// two trunk boards, one E&M board, a few port states and test results.
#pragma once

#include "link/switch_state.h"

namespace testing_support {

inline void fillReadSwitch(switchlink::SwitchState& state) {
    for (int s = 0; s < 61; ++s) state.slotType[s] = s < 40 ? 17 : s < 42 ? 19 : s == 42 ? 51 : 0;
    for (int p = 0; p < 448; ++p) state.portCategory[p] = (p % 8) + 16 * (p % 3);
    state.setNumberingDigits(0, 8, 10);
    int trunk = 0;
    for (int p = 0; p < 488; ++p) {
        const int type = state.slotType[p / 8];
        if (type == 17) state.portNumberText[p] = QString::number(state.numberBase + p);
        if (type == 19)
            state.portNumberText[p] = QStringLiteral("T-%1").arg(++trunk, 2, 10, QLatin1Char('0'));
    }
    state.portState[3] = 5;
    state.portState[9] = 0x20;
    state.portTestResult[5] = 1;
    state.readProgressText = QStringLiteral(" 读数据完成");
    state.info.switchPassword = {12, 34, 56};
}

}  // namespace testing_support
