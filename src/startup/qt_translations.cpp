/*
 * Loads Qt's catalogue into a translator the caller owns and hands it to the application; when
 * loading fails, nothing is installed.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace startup {

QString qtTranslationsDirectory() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool installQtTranslation(QCoreApplication& app, QTranslator& translator,
                          const QString& directory) {
    if (!translator.load(kQtTranslation, directory)) return false;
    return app.installTranslator(&translator);
}

}  // namespace startup
