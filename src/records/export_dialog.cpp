/*
 * Lets the user pick the records to export and the coding of the file. The scope box decides
 * whether the two date boxes can be edited, and choice() turns the state of all four boxes into an
 * ExportChoice at the moment it is called. Confirming only emits confirmed and leaves the window
 * open, so a listener can still call choice() then. Cancelling closes the window, which also
 * deletes it.
 */
#include "export_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>

namespace records {

namespace {

const shell::FontSpec kDialogFont{shell::kSongTi, 12.0, false, false};
// Height of the heading band across the top; the rows stand below it.
constexpr int kTop = 390;

QDateEdit* addDateBox(QWidget* parent, const QString& name, const QString& accessible,
                      const shell::Twips& at, const shell::Scale& scale, QDate date) {
    auto* box = new QDateEdit(date, parent);
    box->setObjectName(name);
    box->setAccessibleName(accessible);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    shell::scaleLayout(box, at, scale, kDialogFont);
    return box;
}

}  // namespace

ExportDialog::ExportDialog(QDate today, const shell::Scale& screenScale, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    // The one scale for all that follows, so that rows, fonts and the fixed window size grow
    // together.
    const shell::Scale scale = shell::grownWhole(screenScale);
    setObjectName(QStringLiteral("daochu"));
    setWindowTitle(QStringLiteral("导出话单"));
    setAccessibleName(windowTitle());
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(shell::scaledFont(kDialogFont, scale));
    // Inside the dialog, across its top: no window manager may draw the title.
    shell::addLabel(
        this, QStringLiteral("LabelHeading"), windowTitle(), {0, 0, 4200, kTop}, scale,
        {shell::kSongTi, 10.5, true, false},
        {shell::Role::QueryHeadingBack, shell::Role::HeadingText, false, Qt::AlignCenter});
    shell::addLabel(this, QStringLiteral("Label1"), QStringLiteral("范围"),
                    {240, kTop + 240, 900, 375}, scale, kDialogFont);
    scope_ = shell::addCombo(this, QStringLiteral("exportScope"), {1170, kTop + 240, 2700, 375},
                             scale, kDialogFont);
    // The order matters: rangeChosen and choice() both take index 1 to mean the range of days.
    scope_->addItems({QStringLiteral("当前查询的话单"), QStringLiteral("按日期范围")});
    scope_->setAccessibleName(QStringLiteral("范围"));
    shell::addLabel(this, QStringLiteral("Label2"), QStringLiteral("从"),
                    {240, kTop + 780, 900, 375}, scale, kDialogFont);
    // The range starts out as the current month so far: on 17 May it runs from 1 May to 17 May,
    // and on the first of a month both boxes show the same day.
    from_ = addDateBox(this, QStringLiteral("exportFrom"), QStringLiteral("起始日期"),
                       {1170, kTop + 780, 2700, 375}, scale, QDate(today.year(), today.month(), 1));
    shell::addLabel(this, QStringLiteral("Label3"), QStringLiteral("到"),
                    {240, kTop + 1320, 900, 375}, scale, kDialogFont);
    to_ = addDateBox(this, QStringLiteral("exportTo"), QStringLiteral("终止日期"),
                     {1170, kTop + 1320, 2700, 375}, scale, today);
    shell::addLabel(this, QStringLiteral("Label4"), QStringLiteral("编码"),
                    {240, kTop + 1860, 900, 375}, scale, kDialogFont);
    encoding_ = shell::addCombo(this, QStringLiteral("exportEncoding"),
                                {1170, kTop + 1860, 2700, 375}, scale, kDialogFont);
    // choice() maps index 1 to GBK and any other index to UTF-8, so a coding added here needs its
    // own case there.
    encoding_->addItems({QStringLiteral("UTF-8（带BOM）"), QStringLiteral("GBK")});
    encoding_->setAccessibleName(QStringLiteral("编码"));
    auto* confirm = shell::addButton(this, QStringLiteral("Command1"), QStringLiteral("导出"),
                                     {1170, kTop + 2460, 1215, 450}, scale, kDialogFont);
    confirm->setDefault(true);
    auto* cancel = shell::addButton(this, QStringLiteral("Command2"), QStringLiteral("取消"),
                                    {2655, kTop + 2460, 1215, 450}, scale, kDialogFont);
    // Dates left in disabled boxes do no harm, because choice() reads them only when the range is
    // chosen.
    auto rangeChosen = [this] {
        const bool range = scope_->currentIndex() == 1;
        from_->setEnabled(range);
        to_->setEnabled(range);
    };
    connect(scope_, &QComboBox::currentIndexChanged, this, rangeChosen);
    // The items were added before the connection was made, so no signal has set the first state;
    // without this call the date boxes would start enabled although index 0 is selected.
    rangeChosen();
    connect(confirm, &QPushButton::clicked, this, &ExportDialog::confirmed);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    // The buttons end at 390 + 2460 + 450 = 3300 and the window at 3690, which leaves 390 below
    // them.
    setFixedSize(shell::scaledRect({0, 0, 4200, kTop + 3300}, scale).size());
}

ExportChoice ExportDialog::choice() const {
    ExportChoice choice;
    if (scope_->currentIndex() == 1) {
        QDate from = from_->date();
        QDate to = to_->date();
        // Dates entered the wrong way round are put in order, so first <= second holds for the
        // caller; 20 May to 3 May becomes 3 May to 20 May.
        if (to < from) std::swap(from, to);
        choice.days = std::make_pair(from, to);
    }
    choice.encoding = encoding_->currentIndex() == 1 ? CsvEncoding::Gbk : CsvEncoding::Utf8WithBom;
    return choice;
}

}  // namespace records
