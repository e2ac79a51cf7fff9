// The export window of the call record screen: which records (the current query or a range of
// days) and which coding the CSV file gets.
#pragma once

#include <QDate>
#include <QDialog>
#include <optional>

#include "record_export.h"
#include "shell/design.h"

class QComboBox;
class QDateEdit;

namespace records {

struct ExportChoice {
    std::optional<std::pair<QDate, QDate>> days;  // nullopt: the records of the current query
    CsvEncoding encoding = CsvEncoding::Utf8WithBom;
};

class ExportDialog final : public QDialog {
    Q_OBJECT
  public:
    ExportDialog(QDate today, const shell::Scale& scale, QWidget* parent);
    ExportChoice choice() const;

    QComboBox* scopeBox() const { return scope_; }
    QComboBox* encodingBox() const { return encoding_; }
    QDateEdit* fromBox() const { return from_; }
    QDateEdit* toBox() const { return to_; }

  signals:
    void confirmed();

  private:
    QComboBox* scope_ = nullptr;
    QComboBox* encoding_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
};

}  // namespace records
