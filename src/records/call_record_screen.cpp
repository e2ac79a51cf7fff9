#include "call_record_screen.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/qt_printer.h"
#include "print_layout.h"

namespace records {

namespace {

const QColor kScreenBack(0x0F, 0x5A, 0x9F);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const shell::FontSpec kTitleFont{shell::kSongTi, 14.25, true, false};
const shell::FontSpec kFrameFont{shell::kSongTi, 12.0, false, false};
constexpr shell::Twips kTitleAt{6888, 600, 1584, 417};
constexpr shell::Twips kFrameAt{2550, 1440, 10260, 6465};
constexpr shell::Twips kListAt{437, 300, 9385, 5370};
constexpr int kButtonTop = 5820;
constexpr int kButtonHeight = 495;

const QString kPrintTitle = QStringLiteral("打印");
const QString kDeleteTitle = QStringLiteral("删除");

QString printFailureText(platform::PrintStatus status) {
    return status == platform::PrintStatus::NoPrinter
               ? QStringLiteral("没有可用的打印机，话单没有打印。")
               : QStringLiteral("打印没有完成，请检查打印机后重新打印。");
}

}  // namespace

CallRecordScreen::CallRecordScreen(shell::ConsoleContext& context, CallRecordTools tools,
                                   QWidget* parent)
    : QWidget(parent), context_(context), tools_(std::move(tools)) {
    if (!tools_.prompter) tools_.prompter = std::make_shared<MessageBoxPrompter>(this);
    if (!tools_.fileOps) tools_.fileOps = std::make_shared<PosixDeletionFileOps>();
    buildLayout();
}

void CallRecordScreen::buildLayout() {
    const shell::Scale scale = context_.scale();
    shell::setUpScreen(this, shell::Screen::CallRecords, QStringLiteral("话单管理"), scale,
                       std::nullopt, kScreenBack);
    shell::addLabel(this, QStringLiteral("Label1"), QStringLiteral("通话记录"), kTitleAt, scale,
                    kTitleFont, shell::Look{kScreenBack, kWhite, false, Qt::AlignCenter});
    frame_ = shell::addFrame(this, QStringLiteral("Frame1"), QString(), kFrameAt, scale, kFrameFont,
                             kScreenBack);
    list_ = new QPlainTextEdit(frame_);
    list_->setObjectName(QStringLiteral("Text1"));
    shell::scaleLayout(list_, kListAt, scale);
    list_->setFont(shell::scaledFont({shell::kSongTi, listFontPoints(scale.x), false, true}, {}));
    list_->setReadOnly(true);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    struct ButtonSpec {
        const char* name;
        QString text;
        int left;
        int width;
        void (CallRecordScreen::*action)();
    };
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
    }
}

ConditionDialog* CallRecordScreen::showDialog(QPointer<ConditionDialog>& slot,
                                              const ConditionDialogForm& form) {
    if (!slot) slot = new ConditionDialog(form, context_.scale(), this);
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

void CallRecordScreen::openQuery() {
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
    dialog->setYear(context_.clock.now().toString(QStringLiteral("yyyy")));
    connect(dialog, &ConditionDialog::confirmed, this, [this, dialog] { runPrint(dialog); });
}

void CallRecordScreen::openDeletion() {
    const bool fresh = !deletion_;
    ConditionDialog* dialog = showDialog(deletion_, deletionDialogSpec());
    if (!fresh) return;
    connect(dialog, &ConditionDialog::confirmed, this, [this, dialog] { runDeletion(dialog); });
}

void CallRecordScreen::backToSettings() {
    for (const auto& dialog : {query_, print_, deletion_})
        if (dialog) dialog->close();
    shell::ScreenHost& screens = context_.screens;
    screens.unloadScreens(
        {shell::Screen::CallRecords, shell::Screen::CategoryEditor, shell::Screen::NameEditor});
    screens.showScreen(shell::Screen::SettingsHub);
}

void CallRecordScreen::journalRecords(journal::EventKind kind, const QueryConditions& conditions,
                                      int count) {
    QString detail =
        conditions.year.isEmpty() ? QStringLiteral("全部") : conditions.year + QStringLiteral("年");
    if (!conditions.month.isEmpty()) detail += conditions.month + QStringLiteral("月");
    if (!conditions.calling.isEmpty()) detail += QStringLiteral(" 主叫 ") + conditions.calling;
    detail += QStringLiteral(" %1条").arg(count);
    context_.events.record({context_.clock.now(), kind, journal::kNoPort, {}, {}, detail});
}

void CallRecordScreen::showList(const QString& text) { list_->setPlainText(text); }

void CallRecordScreen::setSummary(const QString& caption) {
    frame_->setTitle(caption);
    frame_->setAccessibleName(caption);
}

void CallRecordScreen::runQuery(ConditionDialog* dialog) {
    const QueryConditions conditions = normalisedConditions(dialog->conditions());
    dialog->setConditions(conditions);
    const QueryResult result = queryList(context_.callRecords.readAll(), conditions);
    showList(result.listText);
    setSummary(querySummary(conditions, result.found));
    journalRecords(journal::EventKind::RecordsViewed, conditions, result.found);
    dialog->close();
}

std::unique_ptr<platform::PrintTarget> CallRecordScreen::makePrinter() const {
    if (tools_.printer) return tools_.printer();
    return std::make_unique<platform::QtPrinter>(context_.install.printerPdf());
}

void CallRecordScreen::runPrint(ConditionDialog* dialog) {
    const QueryConditions conditions = normalisedConditions(dialog->conditions());
    dialog->setConditions(conditions);
    const PrintRun run =
        layoutPrintRun(context_.callRecords.readAll(), conditions, context_.clock.now());
    dialog->close();
    if (run.pages.isEmpty()) return;
    const std::unique_ptr<platform::PrintTarget> printer = makePrinter();
    const platform::PrintStatus status =
        printer ? printRun(run, *printer) : platform::PrintStatus::NoPrinter;
    if (status != platform::PrintStatus::Ok) {
        // The list and caption would report records as printed; they stay as they were.
        tools_.prompter->inform(kPrintTitle, printFailureText(status));
        return;
    }
    showList(run.listText);
    setSummary(run.caption);
    journalRecords(journal::EventKind::RecordsPrinted, conditions, run.printed);
}

void CallRecordScreen::runDeletion(ConditionDialog* dialog) {
    const QPointer<CallRecordScreen> self(this);
    const QPointer<ConditionDialog> guard(dialog);
    QueryConditions conditions = dialog->conditions();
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
    setSummary(QString());
    const MonthPreview preview =
        monthPreview(context_.callRecords.readAll(), conditions.year, conditions.month);
    showList(preview.listText);
    if (preview.found == 0) {
        tools_.prompter->inform(QString(), QStringLiteral("没有该月通话记录"));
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
        showList(QString());
        return;
    }
    const DeletionResult result =
        deleteMonth(context_.callRecords, conditions.year, conditions.month, *tools_.fileOps);
    if (!result.done()) {
        tools_.prompter->inform(kDeleteTitle,
                                QStringLiteral("删除失败，话单文件没有改动，没有删除任何记录。"));
        return;
    }
    journalRecords(journal::EventKind::RecordsDeleted, conditions, result.deleted);
    setSummary(QStringLiteral("已删除"));
    showList(QString());
}

}  // namespace records
