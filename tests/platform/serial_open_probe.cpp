// serial-open-probe DEVICE: opens DEVICE as serial port 1 would be and prints the status text, so
// that a test can try the open as another user.
#include <QCoreApplication>
#include <cstdio>

#include "link/port_opener.h"
#include "platform/qt_serial_port.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    platform::QtSerialPort port;
    const platform::OpenResult result =
        port.open(QString::fromLocal8Bit(argv[1]), platform::LineSettings{});
    std::puts(qPrintable(switchlink::PortOpener::statusText(1, result)));
    return 0;
}
