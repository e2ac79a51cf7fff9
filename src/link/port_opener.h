// Opens serial port n (1..8) on the device console.ini names for it, and words the result for the
// status texts.
#pragma once

#include <QString>

#include "platform/serial_port.h"
#include "store/install_settings.h"

namespace switchlink {

class PortOpener {
  public:
    PortOpener(platform::SerialPort& port, const store::InstallSettings& install)
        : port_(port), install_(install) {}

    platform::OpenResult open(int portNo, const platform::LineSettings& settings);
    void close() { port_.close(); }
    bool isOpen() const { return port_.isOpen(); }

    // "使用串口n"
    static QString usingText(int portNo);
    // "串口n忙", "串口n无效", or usingText for any other result.
    static QString statusText(int portNo, platform::OpenResult result);

  private:
    platform::SerialPort& port_;
    const store::InstallSettings& install_;
};

}  // namespace switchlink
