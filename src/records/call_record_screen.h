// The call record screen fomf6: the record list, its summary caption and the query, print and
// delete actions.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "condition_dialog.h"
#include "month_deletion.h"
#include "platform/print_target.h"
#include "record_prompter.h"
#include "shell/console_context.h"

class QGroupBox;
class QPlainTextEdit;

namespace records {

using PrinterFactory = std::function<std::unique_ptr<platform::PrintTarget>()>;

// What the screen reaches beyond the console context; an unset member gets the real one (the
// printer of console.ini, message boxes over the screen, the POSIX file system).
struct CallRecordTools {
    PrinterFactory printer;
    std::shared_ptr<RecordPrompter> prompter;
    std::shared_ptr<DeletionFileOps> fileOps;
};

class CallRecordScreen final : public QWidget {
    Q_OBJECT
  public:
    CallRecordScreen(shell::ConsoleContext& context, CallRecordTools tools,
                     QWidget* parent = nullptr);

    QPlainTextEdit* list() const { return list_; }
    QGroupBox* frame() const { return frame_; }

  private:
    void buildLayout();
    ConditionDialog* showDialog(QPointer<ConditionDialog>& slot, const ConditionDialogForm& form);
    void openQuery();
    void openPrint();
    void openDeletion();
    void backToSettings();
    void runQuery(ConditionDialog* dialog);
    void runPrint(ConditionDialog* dialog);
    void runDeletion(ConditionDialog* dialog);
    void journalRecords(journal::EventKind kind, const QueryConditions& conditions, int count);
    void showList(const QString& text);
    void setSummary(const QString& caption);
    std::unique_ptr<platform::PrintTarget> makePrinter() const;

    shell::ConsoleContext& context_;
    CallRecordTools tools_;
    QPlainTextEdit* list_ = nullptr;
    QGroupBox* frame_ = nullptr;
    QPointer<ConditionDialog> query_;
    QPointer<ConditionDialog> print_;
    QPointer<ConditionDialog> deletion_;
};

}  // namespace records
