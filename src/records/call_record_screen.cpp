/*
 * Shows the call records and runs the query, print, export and deletion started from its buttons.
 * Each of these four opens a dialog that is made on first use, and its confirmed signal starts the
 * matching run method. Query and deletion work directly on the record store in the calling thread,
 * while print and export run as jobs that read the record file by path and hand a result back to
 * the screen. The list, the frame caption and the journal are brought up to date from those
 * results, and the last query's conditions are kept for a later export.
 */
#include "call_record_screen.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

#include "jobs/progress_job.h"
#include "platform/qt_printer.h"
#include "print_layout.h"
#include "shell/screen_keys.h"

namespace records {

namespace {

const shell::FontSpec kTitleFont{shell::kSongTi, 14.25, true, false};
const shell::FontSpec kFrameFont{shell::kSongTi, 12.0, false, false};
constexpr shell::Twips kTitleAt{6888, 600, 1584, 417};
constexpr shell::Twips kFrameAt{2550, 1440, 10260, 6465};
constexpr shell::Twips kListAt{437, 300, 9385, 5370};
// Buttons are children of the frame, so this counts from its top: they end at 5820 + 495 = 6315,
// inside its height of 6465.
constexpr int kButtonTop = 5820;
constexpr int kButtonHeight = 495;

const QString kPrintTitle = QStringLiteral("打印");
const QString kDeleteTitle = QStringLiteral("删除");
const QString kExportTitle = QStringLiteral("导出");
// Below the frame, under its first two buttons: places the older screen leaves free.
constexpr shell::Twips kExportAt{3750, 8100, 1500, 495};
// The lefts line up with the frame's first two buttons: 2550 + 1200 = 3750 and 2550 + 3300 = 5850.
// The frame ends at 1440 + 6465 = 7905, just above this row at 8100.
constexpr shell::Twips kStatisticsAt{5850, 8100, 1500, 495};

QString exportOutcomeText(const ExportResult& result) {
    switch (result.status) {
        case ExportStatus::Ok:
            return QStringLiteral("已导出%1条话单。").arg(result.rows);
        case ExportStatus::Cancelled:
            return QStringLiteral("导出已取消，没有写入文件。");
        case ExportStatus::ReadFailed:
            return QStringLiteral("话单文件无法读取，没有导出。");
        case ExportStatus::WriteFailed:
            // Leaves the switch for the text below, which also gives the function a return value
            // on every path.
            break;
    }
    return QStringLiteral("导出文件无法写入，没有导出。");
}

QString printFailureText(platform::PrintStatus status) {
    return status == platform::PrintStatus::NoPrinter
               ? QStringLiteral("没有可用的打印机，话单没有打印。")
               : QStringLiteral("打印没有完成，请检查打印机后重新打印。");
}

}  // namespace

// Fills in the tools the caller left empty, so the other methods can use prompter, fileOps and
// saveFile without a check. The printer factory may stay empty; runPrint then makes a QtPrinter.
CallRecordScreen::CallRecordScreen(shell::ConsoleContext& context, CallRecordTools tools,
                                   QWidget* parent)
    : QWidget(parent), context_(context), tools_(std::move(tools)) {
    if (!tools_.prompter) tools_.prompter = std::make_shared<MessageBoxPrompter>(this);
    if (!tools_.fileOps) tools_.fileOps = std::make_shared<PosixDeletionFileOps>();
    if (!tools_.saveFile)
        tools_.saveFile = [this](const QString& title, const QString& suggested) {
            return context_.fileDialogs.saveFileName(this, title, suggested);
        };
    buildLayout();
}

void CallRecordScreen::buildLayout() {
    const shell::Scale scale = context_.scale();
    shell::setUpScreen(this, shell::Screen::CallRecords, QStringLiteral("话单管理"), scale,
                       std::nullopt, shell::Role::ScreenBack, context_.display);
    shell::addLabel(
        this, QStringLiteral("Label1"), QStringLiteral("通话记录"), kTitleAt, scale, kTitleFont,
        shell::Look{shell::Role::ScreenBack, shell::Role::ScreenText, false, Qt::AlignCenter});
    frame_ = shell::addFrame(this, QStringLiteral("Frame1"), QString(), kFrameAt, scale, kFrameFont,
                             shell::Role::ScreenBack);
    list_ = new QPlainTextEdit(frame_);
    list_->setObjectName(QStringLiteral("Text1"));
    list_->setAccessibleName(QStringLiteral("话单列表"));
    shell::scaleLayout(list_, kListAt, scale);
    list_->setFont(shell::scaledFont({shell::kSongTi, listFontPoints(scale.x), false, true}, {}));
    list_->setReadOnly(true);
    // Tab moves on to the next control instead of being held by the list, so the buttons can be
    // reached by keyboard.
    list_->setTabChangesFocus(true);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    struct ButtonSpec {
        const char* name;
        QString text;
        int left;
        int width;
        void (CallRecordScreen::*action)();
    };
    // Lefts are relative to the frame. The action pointer is both the slot to connect and the mark
    // by which the loop knows the button that leaves the screen.
    const ButtonSpec buttons[] = {
        {"Command1", QStringLiteral("查看"), 1200, 1500, &CallRecordScreen::openQuery},
        {"Command2", QStringLiteral("打印"), 3300, 1500, &CallRecordScreen::openPrint},
        {"Command3", QStringLiteral("删除"), 5400, 1500, &CallRecordScreen::openDeletion},
        {"Command4", QStringLiteral("返回系统管理"), 7500, 2100, &CallRecordScreen::backToSettings},
    };
    for (const ButtonSpec& b : buttons) {
        auto* button =
            shell::addButton(frame_, QString::fromLatin1(b.name), b.text,
                             {b.left, kButtonTop, b.width, kButtonHeight}, scale, kFrameFont);
        connect(button, &QPushButton::clicked, this, b.action);
        // Only the button back to the settings is tied to Esc.
        if (b.action == &CallRecordScreen::backToSettings) shell::leaveOnEscape(this, button);
    }
    auto* exportButton = shell::addButton(this, QStringLiteral("Command5"), kExportTitle, kExportAt,
                                          scale, kFrameFont);
    connect(exportButton, &QPushButton::clicked, this, &CallRecordScreen::openExport);
    auto* statisticsButton =
        shell::addButton(this, QStringLiteral("Command6"), QStringLiteral("话务统计"),
                         kStatisticsAt, scale, kFrameFont);
    connect(statisticsButton, &QPushButton::clicked, this, &CallRecordScreen::openStatistics);
}

// The dialog is made and connected once and then shown again. Connecting on every opening would
// start several exports for one confirmation.
void CallRecordScreen::openExport() {
    if (!export_) {
        export_ = new ExportDialog(context_.clock.now().date(), context_.scale(), this);
        connect(export_, &ExportDialog::confirmed, this, [this] {
            // Taken before the dialog closes, so the export no longer depends on the dialog.
            const ExportChoice choice = export_->choice();
            export_->close();
            runExport(choice);
        });
    }
    export_->show();
    export_->raise();
    export_->activateWindow();
}

void CallRecordScreen::runExport(const ExportChoice& choice) {
    const QString target = tools_.saveFile(kExportTitle, QStringLiteral("话单.csv"));
    // An empty name means that no file was chosen; nothing is exported and no message appears.
    if (target.isEmpty()) return;
    const QString source = context_.callRecords.path();
    // An export by days ignores the last query; without days, the conditions stored by runQuery
    // decide which records go out.
    const QueryConditions conditions = choice.days ? QueryConditions{} : lastQuery_;
    // The first function holds only copied values and no pointer to the screen, so it does not
    // touch widgets or the record store. The second one works with the screen's own members.
    jobs::runJob<ExportResult>(
        this, QStringLiteral("正在导出话单"),
        [source, conditions, choice, target](jobs::JobControl& control) {
            const auto records = readCallRecordFile(source);
            if (!records) return ExportResult{ExportStatus::ReadFailed, 0};
            return exportCallRecords(
                *records, conditions, choice.days, target, choice.encoding,
                [&control](qint64 done, qint64 total) { return control.report(done, total); });
        },
        [this, target](const ExportResult& result) {
            // Only a finished export is journalled, but the user is told about every outcome,
            // cancelling and failures included.
            if (result.status == ExportStatus::Ok)
                context_.events.record(
                    {context_.clock.now(),
                     journal::EventKind::Exported,
                     journal::kNoPort,
                     {},
                     {},
                     QStringLiteral("话单 %1条 到 %2").arg(result.rows).arg(target)});
            tools_.prompter->inform(kExportTitle, exportOutcomeText(result));
        });
}

void CallRecordScreen::openStatistics() { context_.screens.showScreen(shell::Screen::Statistics); }

// Makes the dialog if the slot is empty and brings it to the front. The slot is passed by
// reference so that the new dialog is remembered; as a QPointer it turns null when the dialog is
// deleted, and the next call makes another.
ConditionDialog* CallRecordScreen::showDialog(QPointer<ConditionDialog>& slot,
                                              const ConditionDialogForm& form) {
    if (!slot) slot = new ConditionDialog(form, context_.scale(), this);
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

void CallRecordScreen::openQuery() {
    // Must be read before showDialog, which fills the slot. Only a new dialog gets the current
    // year and the connection; a second connection would run the query twice.
    const bool fresh = !query_;
    ConditionDialog* dialog = showDialog(query_, queryDialogSpec());
    if (!fresh) return;
    dialog->setYear(context_.clock.now().toString(QStringLiteral("yyyy")));
    connect(dialog, &ConditionDialog::confirmed, this, [this, dialog] { runQuery(dialog); });
}

void CallRecordScreen::openPrint() {
    const bool fresh = !print_;
    ConditionDialog* dialog = showDialog(print_, printDialogSpec());
    if (!fresh) return;
    // Set only for a new dialog, so a later opening does not overwrite the conditions left in it.
    dialog->setYear(context_.clock.now().toString(QStringLiteral("yyyy")));
    connect(dialog, &ConditionDialog::confirmed, this, [this, dialog] { runPrint(dialog); });
}

// Unlike the query and print dialogs, this one is not given the current year: runDeletion insists
// on a year and month from the user.
void CallRecordScreen::openDeletion() {
    const bool fresh = !deletion_;
    ConditionDialog* dialog = showDialog(deletion_, deletionDialogSpec());
    if (!fresh) return;
    connect(dialog, &ConditionDialog::confirmed, this, [this, dialog] { runDeletion(dialog); });
}

void CallRecordScreen::backToSettings() {
    for (const auto& dialog : {query_, print_, deletion_})
        if (dialog) dialog->close();
    if (export_) export_->close();
    // The unload list below contains this very screen, so the host is taken into a local reference
    // first and the last call does not go through a member of the screen.
    shell::ScreenHost& screens = context_.screens;
    screens.unloadScreens({shell::Screen::Statistics, shell::Screen::CallRecords,
                           shell::Screen::CategoryEditor, shell::Screen::NameEditor});
    screens.showScreen(shell::Screen::SettingsHub);
}

// Builds the journal text from the conditions that are set. Year 2024, month 05, calling 8012 and
// a count of 3 give "2024年05月 主叫 8012 3条"; without a year the text starts with "全部".
void CallRecordScreen::journalRecords(journal::EventKind kind, const QueryConditions& conditions,
                                      int count) {
    QString detail =
        conditions.year.isEmpty() ? QStringLiteral("全部") : conditions.year + QStringLiteral("年");
    if (!conditions.month.isEmpty()) detail += conditions.month + QStringLiteral("月");
    if (!conditions.calling.isEmpty()) detail += QStringLiteral(" 主叫 ") + conditions.calling;
    detail += QStringLiteral(" %1条").arg(count);
    context_.events.record({context_.clock.now(), kind, journal::kNoPort, {}, {}, detail});
}

void CallRecordScreen::showList(const QString& text) {
    // Raised for short lists as well, so that pieces of an older long list still waiting in the
    // event loop are dropped and not added to the new text.
    ++listGeneration_;
    if (text.size() <= kListChunkCharacters) {
        list_->setPlainText(text);
        return;
    }
    // Tens of thousands of lines at once would hold the screen for a good part of a second:
    // they go in one piece per turn of the event loop, cut after a line end.
    list_->clear();
    appendListFrom(text, 0, listGeneration_);
}

// Adds one piece of the text and queues the next. Each call carries the generation it was started
// with, and the chain ends when the text is used up or a newer list has been shown.
void CallRecordScreen::appendListFrom(const QString& text, qsizetype from, quint64 generation) {
    if (generation != listGeneration_) return;  // a newer list took its place
    qsizetype to = std::min<qsizetype>(from + kListChunkCharacters, text.size());
    if (to < text.size()) {
        // The search starts at the size limit, so a piece runs past it to the end of that line.
        // With a limit of 10 and a line end at 12, the piece covers 0 to 12 and the next starts at
        // 13. If no line end follows, the rest goes in at once.
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), to);
        to = lineEnd < 0 ? text.size() : lineEnd + 1;
    }
    // The list is read-only for the user only; a cursor on its document can still insert.
    QTextCursor end(list_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text.mid(from, to - from));
    // With the screen as context, a waiting piece is dropped when the screen is destroyed.
    // Capturing the text is cheap because QString shares its data.
    if (to < text.size())
        QTimer::singleShot(0, this,
                           [this, text, to, generation] { appendListFrom(text, to, generation); });
}

void CallRecordScreen::setSummary(const QString& caption) {
    frame_->setTitle(caption);
    // The frame has no other name, so assistive tools get the same summary that is drawn.
    frame_->setAccessibleName(caption);
}

// Runs the query at once and shows the result. The normalised conditions go back into the dialog,
// so it holds what was really searched, and into lastQuery_ for a later export.
void CallRecordScreen::runQuery(ConditionDialog* dialog) {
    const QueryConditions conditions = normalisedConditions(dialog->conditions());
    dialog->setConditions(conditions);
    lastQuery_ = conditions;
    const QueryResult result = queryList(context_.callRecords.readAll(), conditions);
    showList(result.listText);
    setSummary(querySummary(conditions, result.found));
    journalRecords(journal::EventKind::RecordsViewed, conditions, result.found);
    dialog->close();
}

namespace {

// What a print run on the worker hands back to the screen.
struct PrintOutcome {
    platform::PrintStatus status = platform::PrintStatus::Ok;
    bool nothingToPrint = false;
    QString listText;
    QString caption;
    int printed = 0;
};

}  // namespace

// Lays out and prints the chosen records in a job, then updates the screen. The conditions are
// normalised and the dialog is closed before the job starts.
void CallRecordScreen::runPrint(ConditionDialog* dialog) {
    const QueryConditions conditions = normalisedConditions(dialog->conditions());
    dialog->setConditions(conditions);
    dialog->close();
    // Everything the worker needs is copied here; the printer itself is made, painted and ended
    // on the worker, which Qt allows for QPrinter (PDF and the system's printers alike).
    const QString source = context_.callRecords.path();
    const QDateTime now = context_.clock.now();
    const QString pdf = context_.install.printerPdf();
    const PrinterFactory factory = tools_.printer;
    jobs::runJob<PrintOutcome>(
        this, QStringLiteral("正在打印话单"),
        [source, conditions, now, pdf, factory](jobs::JobControl& control) {
            PrintOutcome outcome;
            const auto numbered = readCallRecordFile(source);
            QVector<store::CallRecord> all;
            if (numbered) {
                all.reserve(numbered->size());
                // The layout takes plain records, so the numbers that came with them are dropped
                // here.
                for (const NumberedRecord& r : *numbered) all.push_back(r.record);
            }
            const PrintRun run = layoutPrintRun(all, conditions, now);
            // Checked before a printer is made, so an empty run neither needs a printer nor
            // reports a missing one.
            if (run.pages.isEmpty()) {
                outcome.nothingToPrint = true;
                return outcome;
            }
            const std::unique_ptr<platform::PrintTarget> printer =
                factory ? factory() : std::make_unique<platform::QtPrinter>(pdf);
            // A factory may return null, which counts as having no printer. Progress goes to the
            // job control, and its answer is handed back to printRun.
            outcome.status = printer ? printRun(run, *printer,
                                                [&control](qint64 done, qint64 total) {
                                                    return control.report(done, total);
                                                })
                                     : platform::PrintStatus::NoPrinter;
            // A stopped PDF is not a print-out: it does not stay behind looking like one.
            if (outcome.status == platform::PrintStatus::Cancelled && !factory && !pdf.isEmpty())
                QFile::remove(pdf);
            outcome.listText = run.listText;
            outcome.caption = run.caption;
            outcome.printed = run.printed;
            return outcome;
        },
        [this, conditions](const PrintOutcome& outcome) {
            // The list, the caption and the journal stay as they were, and no message is shown.
            if (outcome.nothingToPrint) return;
            if (outcome.status == platform::PrintStatus::Cancelled) {
                tools_.prompter->inform(kPrintTitle, QStringLiteral("打印已取消。"));
                return;
            }
            if (outcome.status != platform::PrintStatus::Ok) {
                // The list and caption would report records as printed; they stay as they were.
                tools_.prompter->inform(kPrintTitle, printFailureText(outcome.status));
                return;
            }
            // Reached only after a complete print-out, so the list, the caption and the journal
            // entry speak of records that were printed.
            showList(outcome.listText);
            setSummary(outcome.caption);
            journalRecords(journal::EventKind::RecordsPrinted, conditions, outcome.printed);
        });
}

// Deletes one month of records in fixed steps: check the input, show the month's records, ask,
// then delete. Both guards are needed because a message box runs its own event loop, in which the
// screen or the dialog can be destroyed.
void CallRecordScreen::runDeletion(ConditionDialog* dialog) {
    const QPointer<CallRecordScreen> self(this);
    const QPointer<ConditionDialog> guard(dialog);
    QueryConditions conditions = dialog->conditions();
    // Year and month are both required, and checked before normalising, so a half-filled dialog
    // stays open for correction and the list stays untouched.
    if (conditions.year.isEmpty()) {
        tools_.prompter->inform(QStringLiteral("选择年度"), QStringLiteral("必须输入4位年份"));
        return;
    }
    if (conditions.month.isEmpty()) {
        tools_.prompter->inform(QStringLiteral("选择月份"), QStringLiteral("必须输入月份"));
        return;
    }
    conditions = normalisedConditions(conditions);
    dialog->setConditions(conditions);
    // The old caption would describe the earlier list, not the month about to be shown.
    setSummary(QString());
    const MonthPreview preview =
        monthPreview(context_.callRecords.readAll(), conditions.year, conditions.month);
    // Shown before the question, so the user sees the very records that the count in the question
    // refers to.
    showList(preview.listText);
    if (preview.found == 0) {
        tools_.prompter->inform(QString(), QStringLiteral("没有该月通话记录"));
        // After the message only the local guard is used and no member, so this path also holds if
        // the screen is gone.
        if (guard) guard->close();
        return;
    }
    const bool yes = tools_.prompter->confirm(
        kDeleteTitle,
        QStringLiteral("确定删除这") + QString::number(preview.found) + QStringLiteral("条记录？"));
    // The screen may have been unloaded while the question was open.
    if (!self) return;
    if (guard) guard->close();
    if (!yes) {
        // The list held the preview only for the question; after a "no" it is emptied and nothing
        // is journalled.
        showList(QString());
        return;
    }
    // The store is given the year and month, not the previewed rows, so the journal below takes
    // its count from the result and not from the preview.
    const DeletionResult result =
        deleteMonth(context_.callRecords, conditions.year, conditions.month, *tools_.fileOps);
    if (!result.done()) {
        tools_.prompter->inform(kDeleteTitle,
                                QStringLiteral("删除失败，话单文件没有改动，没有删除任何记录。"));
        // The preview stays in the list, since those records still exist, and no deletion is
        // journalled.
        return;
    }
    journalRecords(journal::EventKind::RecordsDeleted, conditions, result.deleted);
    setSummary(QStringLiteral("已删除"));
    showList(QString());
}

}  // namespace records
