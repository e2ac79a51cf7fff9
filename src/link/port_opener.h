// Opens serial port n (1..8) on the device console.ini names for it, and words the result for the
// status texts.
#pragma once

#include <QString>

#include "platform/serial_port.h"
#include "store/install_settings.h"

namespace switchlink {

// Texts about serial port n (%1) on the overview screen and in the status bar. The operator
// manual's check reads these definitions: keep each on one line.
inline const QString kPortInUseText = QStringLiteral("使用串口%1");
inline const QString kPortBusyText = QStringLiteral("串口%1忙");
inline const QString kPortInvalidText = QStringLiteral("串口%1无效");
inline const QString kPortNoPermissionText = QStringLiteral("串口%1无权限");
inline const QString kPortStaleLockText = QStringLiteral("串口%1被锁定（%2，进程已不在）");

class PortOpener {
  public:
    PortOpener(platform::SerialPort& port, const store::InstallSettings& install)
        : port_(port), install_(install) {}

    platform::OpenResult open(int portNo, const platform::LineSettings& settings);
    void close() { port_.close(); }
    bool isOpen() const { return port_.isOpen(); }
    // What the last open returned (Opened before any).
    platform::OpenResult lastResult() const { return lastResult_; }

    // "使用串口n"
    static QString usingText(int portNo);
    // "串口n忙", "串口n无效", "串口n无权限", "串口n被锁定（LCK..ttyS0，进程已不在）" (lockName
    // names the stale lock file), or usingText for any other result.
    static QString statusText(int portNo, platform::OpenResult result,
                              const QString& lockName = {});
    // statusText for the last open.
    QString lastStatusText(int portNo) const {
        return statusText(portNo, lastResult_, port_.staleLockName());
    }
    // Whether the last open failed in a way only an administrator can mend (the device's
    // permissions, another user's stale lock file).
    bool needsAdministrator() const;
    // Whether statusText names the failure (rather than the port in use).
    static bool namesFailure(platform::OpenResult result);

  private:
    platform::SerialPort& port_;
    const store::InstallSettings& install_;
    platform::OpenResult lastResult_ = platform::OpenResult::Opened;
};

}  // namespace switchlink
