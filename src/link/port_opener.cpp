#include "port_opener.h"

namespace switchlink {

platform::OpenResult PortOpener::open(int portNo, const platform::LineSettings& settings) {
    if (portNo < 1 || portNo > 8) return platform::OpenResult::Invalid;
    return port_.open(install_.serialDevice(portNo), settings);
}

QString PortOpener::usingText(int portNo) {
    return QStringLiteral("使用串口") + QString::number(portNo);
}

QString PortOpener::statusText(int portNo, platform::OpenResult result) {
    const QString number = QString::number(portNo);
    switch (result) {
        case platform::OpenResult::Busy:
            return QStringLiteral("串口") + number + QStringLiteral("忙");
        case platform::OpenResult::Invalid:
            return QStringLiteral("串口") + number + QStringLiteral("无效");
        default:
            return usingText(portNo);
    }
}

}  // namespace switchlink
