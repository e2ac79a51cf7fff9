/*
 * Lays out the 24 prefix boxes and moves values between them and the switch. fill() writes the
 * numbering parameters held in context_.state into the boxes. confirm() reads the boxes back, has
 * checkPrefixTexts judge them, then either marks the refused ones or sends one frame with the 24
 * bytes. An index k means the same box in boxes_, in kPrefixBoxes and in the frame; its place on
 * the panel and in the tab order is worked out separately.
 */
#include "prefix_panel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "link/frames.h"
#include "screen_parts.h"
#include "shell/screen_keys.h"

namespace management {

namespace {

const shell::FontSpec kPanelFont{shell::kSongTi, 10.5};
const shell::FontSpec kHeadingFont{shell::kSongTi, 9};
constexpr shell::Twips kPanelPlace{3988, 2880, 7815, 3795};
// Columns are 840 apart, so boxes 600 wide leave a gap of 240; the three rows share these lefts.
constexpr std::array<int, 8> kBoxLefts = {600, 1440, 2280, 3120, 3960, 4800, 5640, 6480};
constexpr int kBoxWidth = 600;
constexpr int kBoxHeight = 315;
constexpr int kDirectionRowTop = 900;
constexpr int kDigitRowTop = 1800;
constexpr int kHRowTop = 2760;

// What a screen reader says for box k, after the headings above the boxes.
QString boxName(int k) {
    static const std::array<const char*, 8> kDigitRow = {
        "万位号", "千位号", "百位号", "组呼号", "中继查号", "键盘数", "警呼号", "分区拨号"};
    if (k < 8) return QString::fromUtf8(kDigitRow[k]);
    if (k < 16) return QStringLiteral("%1局向出局号").arg(k - 7);
    return QStringLiteral("H%1").arg(k - 15);
}

// Row top and column of box k (frame order): digits row, direction row, H row.
std::pair<int, int> boxPlace(int k) {
    // Frame order is not the order on the panel: boxes 0 to 7 form the middle row. Box 10, for
    // example, goes to the top row, column 2, the third direction.
    if (k < 8) return {kDigitRowTop, k};
    if (k < 16) return {kDirectionRowTop, k - 8};
    return {kHRowTop, k - 16};
}

}  // namespace

PrefixPanel::PrefixPanel(shell::ConsoleContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    const shell::Scale scale = context.scale();
    setObjectName(QStringLiteral("Picture1"));
    // A QWidget subclass without its own paintEvent does not draw a style sheet background unless
    // this attribute is set.
    setAttribute(Qt::WA_StyledBackground, true);
    shell::scaleLayout(this, kPanelPlace, scale);
    shell::setBackColour(this, shell::Role::LightPanelBack);
    const shell::Look heading{
        shell::Role::LightPanelBack, {}, false, Qt::AlignLeft | Qt::AlignVCenter};
    shell::addLabel(this, QStringLiteral("Label5"),
                    QStringLiteral("              对应局向的出局号(1位或2位)"),
                    {960, 240, 5775, 255}, scale, kPanelFont, heading);
    shell::addLabel(
        this, QStringLiteral("Label6"),
        QStringLiteral(
            "    1局向    2局向    3局向     4局向    5局向    6局向    7局向     8局向"),
        {360, 600, 7215, 255}, scale, kHeadingFont, heading);
    shell::addLabel(
        this, QStringLiteral("Label7"),
        QStringLiteral(
            "   万位号   千位号    百位号   组呼号  中继查号   键盘数   警呼号   分区拨号"),
        {360, 1560, 6975, 255}, scale, kHeadingFont, heading);
    shell::addLabel(
        this, QStringLiteral("Label2"),
        QStringLiteral("    H1       H2        H3       H4       H5       H6        H7       H8  "),
        {480, 2500, 7005, 255}, scale, kHeadingFont, heading);
    for (int k = 0; k < kPrefixFieldCount; ++k) {
        const auto [top, column] = boxPlace(k);
        boxes_[k] = shell::addTextBox(this, QString::fromLatin1(kPrefixBoxes[k].name),
                                      {kBoxLefts[column], top, kBoxWidth, kBoxHeight}, scale,
                                      kPanelFont, Qt::AlignCenter);
        limitTyping(boxes_[k], kPrefixBoxes[k].maxLength);
        boxes_[k]->setAccessibleName(boxName(k));
    }
    auto* confirmButton = shell::addButton(this, QStringLiteral("Command8"), QStringLiteral("确定"),
                                           {4800, 3360, 800, 315}, scale, kPanelFont);
    status_ = shell::addLabel(this, QStringLiteral("Label8"), QString(), {5760, 3400, 1215, 315},
                              scale, kPanelFont, heading);
    connect(confirmButton, &QPushButton::clicked, this, [this] { confirm(); });
    for (QLineEdit* box : boxes_) shell::pressOnEnter(box, confirmButton);
    // Tab goes through the boxes as they stand on the panel, row by row from the top.
    QWidget* previous = nullptr;
    // Row starts by height on the panel: 8 stands at 900, 0 at 1800 and 16 at 2760. previous
    // carries over between rows, so Tab leads from box 15 to box 0.
    for (int row : {8, 0, 16}) {
        for (int k = row; k < row + 8; ++k) {
            if (previous) setTabOrder(previous, boxes_[k]);
            previous = boxes_[k];
        }
    }
    setTabOrder(previous, confirmButton);
}

void PrefixPanel::focusFirstBox() {
    // Box 8 is the leftmost of the top row, where the tab chain starts; box 0 is first only in
    // frame order.
    if (QApplication::mouseButtons() == Qt::NoButton) boxes_[8]->setFocus(Qt::OtherFocusReason);
}

void PrefixPanel::fill() {
    shell::setCaption(status_, QString());
    const PrefixTexts texts = prefixTexts(context_.state.info);
    // Replaces whatever stood in the boxes, including unsent edits and error marks.
    for (int k = 0; k < kPrefixFieldCount; ++k) boxes_[k]->setText(texts[k]);
}

void PrefixPanel::confirm() {
    shell::setCaption(status_, QString());
    PrefixTexts texts;
    for (int k = 0; k < kPrefixFieldCount; ++k) texts[k] = boxes_[k]->text();
    const PrefixCheck check = checkPrefixTexts(texts);
    // A mark replaces the refused text while accepted boxes keep theirs. The marks hold no digit,
    // so confirming again without retyping them is refused again.
    for (int k : kPrefixCheckOrder)
        if (check.wrong[k]) boxes_[k]->setText(prefixErrorMark(kPrefixBoxes[k].kind));
    if (!check.ok()) {
        shell::setCaption(status_, QStringLiteral("输入错误"));
        return;
    }
    shell::setCaption(status_, QStringLiteral("已发送"));
    // Reached only when no box was refused, so the zeros that stand in for refused texts do not
    // get into a frame.
    context_.link.send(switchlink::prefixFrame(context_.state.keyboardNo, check.bytes));
}

}  // namespace management
