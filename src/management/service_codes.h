// The two service codes of the installation, kept in console.ini only as salted slow hashes.
#pragma once

#include <QString>
#include <QTextStream>

#include "store/install_settings.h"

namespace management {

// dispatch-console --set-service-code ident|zone: reads the code from standard input, stores its
// hash and returns the process exit code.
int runSetServiceCode(store::InstallSettings& install, const QString& which, QTextStream& in, QTextStream& err);

}  // namespace management
