// Qt's own texts (file dialogs, standard buttons, message boxes) in the console's language.
#pragma once

#include <QString>

class QCoreApplication;
class QTranslator;

namespace startup {

// The console speaks Simplified Chinese whatever the system's locale.
inline const QString kQtTranslation = QStringLiteral("qtbase_zh_CN");

// Where Qt's translations are installed.
QString qtTranslationsDirectory();

// Loads kQtTranslation from the directory into translator and installs it in the application;
// false when the file is missing (Qt then speaks English). The translator must outlive its use.
bool installQtTranslation(QCoreApplication& app, QTranslator& translator,
                          const QString& directory = qtTranslationsDirectory());

}  // namespace startup
