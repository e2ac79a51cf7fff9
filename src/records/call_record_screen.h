// The call record screen fomf6: the record list, its summary caption and the query, print and
// delete actions.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "condition_dialog.h"
#include "export_dialog.h"
#include "month_deletion.h"
#include "platform/print_target.h"
#include "record_prompter.h"
#include "shell/console_context.h"

class QGroupBox;
class QPlainTextEdit;

namespace central {
class RoomQueries;
}

namespace records {

using PrinterFactory = std::function<std::unique_ptr<platform::PrintTarget>()>;
// Asks where to save a file (title, suggested file name); empty when the user declined.
using SaveFileChooser = std::function<QString(const QString& title, const QString& suggested)>;

// What the screen reaches beyond the console context; an unset member gets the real one (the
// printer of console.ini, message boxes over the screen, the POSIX file system).
struct CallRecordTools {
    PrinterFactory printer;
    std::shared_ptr<RecordPrompter> prompter;
    std::shared_ptr<DeletionFileOps> fileOps;
    SaveFileChooser saveFile;
    // The room's shared store; null outside a room. The statistics screen, now a screen of its
    // own, gets it where it is registered (stats::registerStatsScreen); the screen keeps it for
    // what else may show the room's records.
    central::RoomQueries* room = nullptr;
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
    void openExport();
    void openStatistics();
    void runExport(const ExportChoice& choice);
    void backToSettings();
    void runQuery(ConditionDialog* dialog);
    void runPrint(ConditionDialog* dialog);
    void runDeletion(ConditionDialog* dialog);
    void journalRecords(journal::EventKind kind, const QueryConditions& conditions, int count);
    void showList(const QString& text);
    void appendListFrom(const QString& text, qsizetype from, quint64 generation);
    void setSummary(const QString& caption);

    shell::ConsoleContext& context_;
    CallRecordTools tools_;
    QPlainTextEdit* list_ = nullptr;
    QGroupBox* frame_ = nullptr;
    QPointer<ConditionDialog> query_;
    QPointer<ConditionDialog> print_;
    QPointer<ConditionDialog> deletion_;
    QPointer<ExportDialog> export_;
    // What "导出" takes as the current query: the conditions of the last query shown.
    QueryConditions lastQuery_;
    // Lists longer than this go in piece by piece; a new list stops the pieces of the last one.
    static constexpr qsizetype kListChunkCharacters = 30000;
    quint64 listGeneration_ = 0;
};

}  // namespace records
