#include "service_codes.h"

namespace management {

int runSetServiceCode(store::InstallSettings&, const QString&, QTextStream&, QTextStream& err) {
    err << "not available yet\n";
    return 2;
}

}  // namespace management
