/*
 * Shows what a names file would change and, once confirmed, carries the import out one name at a
 * time. The constructor fills the table from an ImportPreview that has already been parsed, so
 * nothing is stored or sent until confirm() creates the NameImportRun. The pacing_ timer then
 * calls step(), which ticks the run until it leaves its Running state, and finish() reports the
 * outcome. run_ is the shared state: null means still previewing, and afterwards its state decides
 * whether reject() stops the import or closes the dialog.
 */
#include "name_import_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ports {

namespace {

const shell::FontSpec kDialogFont{shell::kSongTi, 10.5};

// An unusable file gets its reason alone, without counts. Otherwise the parts are joined as
// needed: 12 changes, 2 refused rows in the table and 3 refused rows beyond the table's limit give
// "将修改12个端口的名称；2行有问题，不导入；另有3行无法使用".
QString fileStatusText(const ImportPreview& preview) {
    switch (preview.status) {
        case ImportFileStatus::Empty:
            return QStringLiteral("文件是空的，没有名称可导入");
        case ImportFileStatus::NotCsv:
            return QStringLiteral("这不是名称表格（CSV）文件，没有导入");
        case ImportFileStatus::Ok:
            break;
    }
    const int changes = preview.changeCount();
    const int refused = preview.refusedCount();
    QString text = QStringLiteral("将修改%1个端口的名称").arg(changes);
    if (refused > 0) text += QStringLiteral("；%1行有问题，不导入").arg(refused);
    if (preview.moreRefusedRows > 0)
        text += QStringLiteral("；另有%1行无法使用").arg(preview.moreRefusedRows);
    return text;
}

}  // namespace

// Keeps its own copy of the preview, because confirm() needs the rows long after the caller's
// object may be gone. The context is held by reference and must outlive the dialog.
NameImportDialog::NameImportDialog(const ImportPreview& preview, shell::ConsoleContext& context,
                                   QWidget* parent)
    : QDialog(parent), context_(context), preview_(preview) {
    setObjectName(QStringLiteral("mingchengdaoru"));
    setWindowTitle(QStringLiteral("导入分机名称"));
    setAccessibleName(windowTitle());
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(shell::scaledFont(kDialogFont, shell::grownWhole(context.scale())));
    auto* layout = new QVBoxLayout(this);
    // What the dialog does, inside it: no window manager may draw the title.
    auto* heading = new QLabel(windowTitle(), this);
    heading->setObjectName(QStringLiteral("importHeading"));
    heading->setAccessibleName(heading->text());
    heading->setAlignment(Qt::AlignCenter);
    // The colours are written into the style sheet as fixed text, so the sheet has to be built
    // again when the display changes.
    const auto styleHeading = [heading] {
        heading->setStyleSheet(
            QStringLiteral("QLabel{background-color:%1; color:%2; font-weight:bold;}")
                .arg(shell::colour(heading, shell::Role::QueryHeadingBack).name().toUpper(),
                     shell::colour(heading, shell::Role::HeadingText).name().toUpper()));
    };
    styleHeading();
    shell::onDisplayChange(heading, styleHeading);
    layout->addWidget(heading);
    summary_ = new QLabel(fileStatusText(preview), this);
    summary_->setObjectName(QStringLiteral("importSummary"));
    summary_->setAccessibleName(summary_->text());
    layout->addWidget(summary_);

    table_ = new QTableWidget(static_cast<int>(preview.rows.size()), 5, this);
    table_->setObjectName(QStringLiteral("previewTable"));
    table_->setAccessibleName(QStringLiteral("名称变化"));
    table_->setHorizontalHeaderLabels({QStringLiteral("行"), QStringLiteral("端口"),
                                       QStringLiteral("原名称"), QStringLiteral("新名称"),
                                       QStringLiteral("问题")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for 确认导入 and 取消; the arrow keys move between the rows.
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < preview.rows.size(); ++i) {
        const ImportRow& r = preview.rows[i];
        // Ports are counted from 0 inside and from 1 on screen: port 59 is shown as 60. A negative
        // port means the row named no known port, and its cell stays blank.
        const QStringList cells = {QString::number(r.line),
                                   r.port < 0 ? QString() : QString::number(r.port + 1), r.oldName,
                                   r.newName, nameProblemText(r.problem)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Rows that will not be imported get the refused colour. A row that applies in spite
            // of a problem, such as a name cut to five characters, gets the warning colour
            // instead.
            if (!r.applies())
                item->setBackground(shell::colour(this, shell::Role::RefusedRowBack));
            else if (r.problem != NameProblem::None)
                item->setBackground(shell::colour(this, shell::Role::WarnedRowBack));
            table_->setItem(i, c, item);
        }
    }
    layout->addWidget(table_);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("importProgress"));
    progress_->setAccessibleName(QStringLiteral("导入进度"));
    // At least 1, because a QProgressBar with the range 0 to 0 shows a busy animation instead of
    // an empty bar.
    progress_->setRange(0, std::max(1, preview.changeCount()));
    progress_->setValue(0);
    layout->addWidget(progress_);
    unsent_ = new QPlainTextEdit(this);
    unsent_->setObjectName(QStringLiteral("unsentList"));
    unsent_->setAccessibleName(QStringLiteral("未发送的名称"));
    unsent_->setReadOnly(true);
    unsent_->hide();
    layout->addWidget(unsent_);

    auto* buttons = new QHBoxLayout;
    confirm_ = new QPushButton(QStringLiteral("确认导入"), this);
    confirm_->setObjectName(QStringLiteral("confirmImport"));
    confirm_->setAccessibleName(confirm_->text());
    // Without a change there is nothing to run, so the button stays disabled and the dialog can
    // just be closed.
    confirm_->setEnabled(preview.status == ImportFileStatus::Ok && preview.changeCount() > 0);
    confirm_->setDefault(confirm_->isEnabled());
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("cancelImport"));
    cancel_->setAccessibleName(cancel_->text());
    buttons->addWidget(confirm_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(confirm_, &QPushButton::clicked, this, &NameImportDialog::confirm);
    connect(cancel_, &QPushButton::clicked, this, &NameImportDialog::reject);

    pacing_.setInterval(NameImportRun::kStepMs);
    connect(&pacing_, &QTimer::timeout, this, &NameImportDialog::step);
    resize(shell::scaledRect({0, 0, 9000, 7000}, shell::grownWhole(context.scale())).size());
}

// The run picks the changed rows out of the preview by the same test as changeCount(), so the
// progress bar's maximum matches the run's length. run_ is kept after the import ends, so one
// dialog imports at most once.
void NameImportDialog::confirm() {
    if (run_) return;
    run_ = std::make_unique<NameImportRun>(preview_.rows, context_.names, context_.link,
                                           context_.state.keyboardNo);
    confirm_->setEnabled(false);
    shell::setCaption(cancel_, QStringLiteral("停止"));
    // The timer starts before the first step, which sends a name at once instead of after one
    // interval. If that step already ends the run, finish() stops the timer; started afterwards,
    // it would go on ticking.
    pacing_.start();
    step();
}

void NameImportDialog::step() {
    if (!run_) return;
    // False means the run has ended for whatever reason: last name sent, link closed or file not
    // writable. The bar is updated first so that it also counts a name sent by this last tick.
    const bool more = run_->tick();
    progress_->setValue(run_->sentCount());
    if (!more) finish();
}

// The first call during a run stops it but leaves the dialog open, so the operator can read which
// names were not sent. The run is no longer Running then, and the next call closes the dialog,
// which WA_DeleteOnClose also deletes.
void NameImportDialog::reject() {
    if (run_ && run_->state() == NameImportRun::State::Running) {
        run_->cancel();
        finish();
        return;
    }
    QDialog::reject();
}

// Needs run_ to exist and to have left Running, as it has when step() or reject() calls this.
void NameImportDialog::finish() {
    pacing_.stop();
    // Also after a stopped or failed run: names stored before that point stay stored, so the
    // editor must read them again.
    if (run_->sentCount() > 0) emit namesStored();
    QString text;
    switch (run_->state()) {
        case NameImportRun::State::Done:
            text = QStringLiteral("已存储并发送%1个名称").arg(run_->sentCount());
            break;
        case NameImportRun::State::Cancelled:
            text = QStringLiteral("已停止：%1个名称已存储并发送，%2个没有")
                       .arg(run_->sentCount())
                       .arg(run_->total() - run_->sentCount());
            break;
        case NameImportRun::State::LinkLost:
            text = QStringLiteral("串口断开：%1个名称已存储并发送，%2个没有")
                       .arg(run_->sentCount())
                       .arg(run_->total() - run_->sentCount());
            break;
        case NameImportRun::State::WriteFailed:
            text = QStringLiteral("名称文件无法写入：%1个名称已存储并发送，%2个没有")
                       .arg(run_->sentCount())
                       .arg(run_->total() - run_->sentCount());
            break;
        case NameImportRun::State::Running:
            break;
    }
    shell::setCaption(summary_, text);
    // Starts at the row where the run stopped, including one whose write failed. With 5 changes
    // stopped after 3, the last two are listed; after a complete run the list is empty and stays
    // hidden.
    const QStringList unsent = run_->unsent();
    if (!unsent.isEmpty()) {
        unsent_->setPlainText(unsent.join(QLatin1Char('\n')));
        unsent_->show();
    }
    shell::setCaption(cancel_, QStringLiteral("关闭"));
}

}  // namespace ports
