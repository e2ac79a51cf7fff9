/*
 * Builds a window in which the user types a year, a month and, in some forms, a calling number. A
 * ConditionDialogForm supplies the texts and the heading colour and decides whether the calling
 * box exists; the constructor lays everything out from the constants below. The dialog neither
 * checks nor acts on the input: the confirm button only emits confirmed, and the listener reads
 * the boxes through conditions(). setConditions() and setYear() go the other way and overwrite
 * what was typed.
 */
#include "condition_dialog.h"

#include <QLineEdit>
#include <QPushButton>

namespace records {

namespace {

const shell::FontSpec kDialogFont{shell::kSongTi, 12.0, false, false};
constexpr int kBoxLeft = 1170;
constexpr int kLabelLeft = 2760;
// The heading band, then the rows of boxes below it as they always stood.
constexpr int kHeadingHeight = 390;
// Rows stand at 630 + 540 * row, so the three possible rows start at 630, 1170 and 1710. A taller
// heading band moves the rows, the button and the bottom edge down together.
constexpr int kRowTop = 240 + kHeadingHeight;
constexpr int kRowStep = 540;
// Only the width and height are read; each row supplies its own position.
constexpr shell::Twips kBoxSize{0, 0, 1455, 375};
// The top is not read, because the button's height in the window depends on the number of rows.
constexpr shell::Twips kButtonSize{1290, 0, 1215, 450};
constexpr int kDialogWidth = 4200;
// Across the top of the dialog, above the first row of boxes.
constexpr shell::Twips kHeadingAt{0, 0, 4200, kHeadingHeight};
const shell::FontSpec kHeadingFont{shell::kSongTi, 10.5, true, false};

// A maxLength of 0 leaves the box at Qt's own limit, as the calling number box does. The label's
// text is also the box's accessible name, so assistive tools can announce the box by it.
QLineEdit* addBoxRow(QWidget* dialog, int row, const QString& box, const QString& label,
                     const QString& text, int maxLength, const shell::Scale& scale) {
    const int top = kRowTop + row * kRowStep;
    auto* edit = shell::addTextBox(dialog, box, {kBoxLeft, top, kBoxSize.width, kBoxSize.height},
                                   scale, kDialogFont, Qt::AlignCenter);
    if (maxLength > 0) edit->setMaxLength(maxLength);
    edit->setAccessibleName(text);
    shell::addLabel(dialog, label, text, {kLabelLeft, top, 900, kBoxSize.height}, scale,
                    kDialogFont);
    return edit;
}

}  // namespace

const ConditionDialogForm& queryDialogSpec() {
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const ConditionDialogForm form{
        QStringLiteral("duihua1"),
        QStringLiteral("选择查询条件"),
        QStringLiteral("某查询条件空缺时将忽略该条件，三项都空缺时查看全部话单。"),
        true,
        QStringLiteral("查看话单：选择查询条件"),
        QStringLiteral("确定"),
        shell::Role::QueryHeadingBack};
    return form;
}

const ConditionDialogForm& printDialogSpec() {
    static const ConditionDialogForm form{
        QStringLiteral("duihua2"),
        QStringLiteral("选择打印条件"),
        QStringLiteral("某打印条件空缺时将忽略该条件，三项都空缺时打印全部话单。"),
        true,
        QStringLiteral("打印话单：选择打印条件"),
        QStringLiteral("确定打印"),
        shell::Role::PrintHeadingBack};
    return form;
}

const ConditionDialogForm& deletionDialogSpec() {
    static const ConditionDialogForm form{QStringLiteral("duihua3"),
                                          QStringLiteral("选择删除时间段"),
                                          QStringLiteral("必须指定年月。"),
                                          false,
                                          QStringLiteral("删除话单：选择删除时间段"),
                                          QStringLiteral("确定删除"),
                                          shell::Role::DeleteHeadingBack};
    return form;
}

ConditionDialog::ConditionDialog(const ConditionDialogForm& form, const shell::Scale& screenScale,
                                 QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    // Fonts, positions and the fixed size below all use this derived scale; mixing in screenScale
    // would put the texts out of proportion to their boxes.
    const shell::Scale scale = shell::grownWhole(screenScale);
    setObjectName(form.name);
    setWindowTitle(form.caption);
    // Closing the window deletes it, so it must be created with new, and a holder needs a pointer
    // that notices the deletion, such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(shell::scaledFont(kDialogFont, scale));
    setAccessibleName(form.heading);
    shell::addLabel(this, QStringLiteral("LabelHeading"), form.heading, kHeadingAt, scale,
                    kHeadingFont,
                    {form.headingBack, shell::Role::HeadingText, false, Qt::AlignCenter});
    year_ = addBoxRow(this, 0, QStringLiteral("Text1"), QStringLiteral("Label1"),
                      QStringLiteral("年"), 4, scale);
    month_ = addBoxRow(this, 1, QStringLiteral("Text2"), QStringLiteral("Label2"),
                       QStringLiteral("月"), 2, scale);
    int rows = 2;
    // Without this box calling_ stays null, which conditions() and setConditions() test for.
    if (form.callingBox) {
        calling_ = addBoxRow(this, 2, QStringLiteral("Text3"), QStringLiteral("Label3"),
                             QStringLiteral("主叫号"), 0, scale);
        rows = 3;
    }
    // Three rows give 630 + 1620 + 120 = 2370 and a window 3180 high; two rows give 1830 and 2640.
    const int buttonTop = kRowTop + rows * kRowStep + 120;
    auto* confirm = shell::addButton(
        this, QStringLiteral("Command1"), form.confirmText,
        {kButtonSize.left, buttonTop, kButtonSize.width, kButtonSize.height}, scale, kDialogFont);
    confirm->setToolTip(form.toolTip);
    confirm->setDefault(true);
    connect(confirm, &QPushButton::clicked, this, &ConditionDialog::confirmed);
    setFixedSize(
        shell::scaledRect({0, 0, kDialogWidth, buttonTop + kButtonSize.height + 360}, scale)
            .size());
}

QueryConditions ConditionDialog::conditions() const {
    // The texts are returned as typed; a form without the calling box gives an empty calling
    // number.
    return {year_->text(), month_->text(), calling_ ? calling_->text() : QString()};
}

void ConditionDialog::setConditions(const QueryConditions& conditions) {
    year_->setText(conditions.year);
    month_->setText(conditions.month);
    if (calling_) calling_->setText(conditions.calling);
}

void ConditionDialog::setYear(const QString& year) { year_->setText(year); }

}  // namespace records
