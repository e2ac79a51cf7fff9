// The console's pieces around a real serial device: a pseudo-terminal or the simulator's line.
#pragma once

#include "platform/qt_serial_port.h"
#include "support/console_fixture.h"

namespace testing_support {

using SerialLink = LinkParts<platform::QtSerialPort>;
using SerialConsole = ConsoleParts<platform::QtSerialPort>;

}  // namespace testing_support
