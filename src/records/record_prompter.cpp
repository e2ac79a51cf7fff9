/*
 * Puts messages and questions to the operator in Qt's blocking message boxes.
 */
#include "record_prompter.h"

#include <QMessageBox>

namespace records {

void MessageBoxPrompter::inform(const QString& title, const QString& text) {
    QMessageBox::information(parent_, title, text, QMessageBox::Ok);
}

bool MessageBoxPrompter::confirm(const QString& title, const QString& text) {
    // No is the default button, so a stray Enter declines.
    return QMessageBox::question(parent_, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace records
