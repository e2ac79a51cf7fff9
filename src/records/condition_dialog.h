// The small condition windows of the call record screen: query (duihua1), print (duihua2), delete
// (duihua3).
#pragma once

#include <QDialog>
#include <QString>

#include "record_query.h"
#include "shell/design.h"

class QLineEdit;
class QPushButton;

namespace records {

struct ConditionDialogForm {
    QString name;     // form name, also the objectName
    QString caption;  // window title
    QString toolTip;  // of the confirm button
    bool callingBox = true;
    // Shown inside the dialog, since no window manager may draw the window title: what the
    // dialog does.
    QString heading;
    // The confirm button's caption: a dialog that prints or deletes says so on its button.
    QString confirmText;
    shell::Role headingBack;
};

const ConditionDialogForm& queryDialogSpec();
const ConditionDialogForm& printDialogSpec();
const ConditionDialogForm& deletionDialogSpec();

class ConditionDialog final : public QDialog {
    Q_OBJECT
  public:
    ConditionDialog(const ConditionDialogForm& form, const shell::Scale& scale, QWidget* parent);

    QueryConditions conditions() const;
    // Writes the texts back into the boxes (the normalised month and calling number).
    void setConditions(const QueryConditions& conditions);
    void setYear(const QString& year);

  signals:
    void confirmed();

  private:
    QLineEdit* year_ = nullptr;
    QLineEdit* month_ = nullptr;
    QLineEdit* calling_ = nullptr;
};

}  // namespace records
