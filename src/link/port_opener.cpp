/*
 * Opens a numbered serial port through the installation's device name and remembers the result,
 * from which the status text and the administrator hint are later derived.
 */
#include "port_opener.h"

namespace switchlink {

platform::OpenResult PortOpener::open(int portNo, const platform::LineSettings& settings) {
    // A number outside 1 to 8 is refused before any device lookup and leaves the port untouched.
    lastResult_ = portNo < 1 || portNo > 8 ? platform::OpenResult::Invalid
                                           : port_.open(install_.serialDevice(portNo), settings);
    return lastResult_;
}

QString PortOpener::usingText(int portNo) { return kPortInUseText.arg(portNo); }

QString PortOpener::statusText(int portNo, platform::OpenResult result, const QString& lockName) {
    switch (result) {
        case platform::OpenResult::StaleLock:
            // The port number fills %1 first, then the lock name fills %2.
            return kPortStaleLockText.arg(portNo).arg(lockName);
        case platform::OpenResult::Busy:
            return kPortBusyText.arg(portNo);
        case platform::OpenResult::Invalid:
            return kPortInvalidText.arg(portNo);
        case platform::OpenResult::NoPermission:
            return kPortNoPermissionText.arg(portNo);
        default:
            return usingText(portNo);
    }
}

// Must list the same results as the cases in statusText, or text and verdict disagree.
bool PortOpener::namesFailure(platform::OpenResult result) {
    return result == platform::OpenResult::Busy || result == platform::OpenResult::Invalid ||
           result == platform::OpenResult::NoPermission ||
           result == platform::OpenResult::StaleLock;
}

bool PortOpener::needsAdministrator() const {
    // A remembered failure counts only while the port is closed.
    return !isOpen() && (lastResult_ == platform::OpenResult::NoPermission ||
                         lastResult_ == platform::OpenResult::StaleLock);
}

}  // namespace switchlink
