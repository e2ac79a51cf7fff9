/*
 * Shows the category byte of 224 ports at a time and edits the selected one with the lists on the
 * bar. A click puts the cell's number into the register lushu_, and a change there runs
 * showSelected(), which picks the bar's controls by the kind of port and presets them. A confirm
 * button packs the list indexes into a byte, sends it, updates the cell and moves the register on,
 * so that the next cell is selected in turn. shownCategory_ keeps the bytes behind the cell texts,
 * which is why the page must be filled before a selection is made.
 */
#include "category_editor.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "link/frames.h"
#include "port_grid.h"
#include "shell/screen_keys.h"

namespace ports {

namespace {

const QString kTitle = QStringLiteral("设置分机类别");
const shell::FontSpec kScreenFont{shell::kSongTi, 10.5};
const shell::FontSpec kCellFont{shell::kSongTi, 12};
const shell::FontSpec kTitleFont{shell::kSongTi, 14.25, true};

// The index of an entry is the class that goes out, so the order is fixed. The empty entry has
// index 8, which a preset does not choose: class 8 presets 0.
const QStringList kClassEntries = {
    QStringLiteral("O 级用户"), QStringLiteral("一级用户"), QStringLiteral("二级用户"),
    QStringLiteral("三级用户"), QStringLiteral("四级用户"), QStringLiteral("五级用户"),
    QStringLiteral("六级用户"), QStringLiteral("七级用户"), QString()};
// The index is the group number, sent in bits 4..7: the fourth entry has index 3 and goes out as
// 0x30.
const QStringList kGroupEntries = {
    QStringLiteral("未分组"), QStringLiteral("第一组"), QStringLiteral("第二组"),
    QStringLiteral("第三组"), QStringLiteral("第四组"), QStringLiteral("第五组"),
    QStringLiteral("第六组"), QStringLiteral("第七组"), QStringLiteral("第八组")};
const QStringList kDirectionEntries = {QStringLiteral("O 局向"), QStringLiteral("一局向"),
                                       QStringLiteral("二局向"), QStringLiteral("三局向"),
                                       QStringLiteral("四局向"), QStringLiteral("五局向"),
                                       QStringLiteral("六局向"), QStringLiteral("七局向"),
                                       QStringLiteral("八局向"), QStringLiteral("九局向")};
// Index 1 sets a bit of the trunk category: 0x20 in this list, 0x10 in the transfer list.
const QStringList kDiallingEntries = {QStringLiteral("音频出局"), QStringLiteral("脉冲出局")};
const QStringList kTransferEntries = {QStringLiteral("直拨分机"), QStringLiteral("调度转接")};

GridGeometry categoryGeometry() {
    GridGeometry g = regularGeometry(1860, 840, {1200, 5415}, 480, 850, 488);
    g.cellFont = kCellFont;
    g.headerTop = {870, 5085};
    g.headerWidth = 855;
    g.headerHeight = 210;
    g.headerFont = kScreenFont;
    g.headerFore = shell::Role::ScreenText;
    return g;
}

}  // namespace

CategoryEditor::CategoryEditor(shell::ConsoleContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    const shell::Scale scale = context.scale();
    shell::setUpScreen(this, shell::Screen::CategoryEditor, kTitle, scale, kScreenFont,
                       shell::Role::ScreenBack, context.display);

    title_ = shell::addLabel(this, QStringLiteral("Label3"), kTitle + pageRangeText(0),
                             {5145, 360, 5200, 360}, scale, kTitleFont,
                             {{}, shell::Role::ScreenText, false, Qt::AlignCenter});
    grid_ = new PortGrid(this, categoryGeometry(), scale);
    // The callback uses lubie_ and the lists, which buildBar() creates, so the first setLushu()
    // has to wait until the bar exists.
    lushu_.emplace(*grid_, [this](int cell) { showSelected(cell); });
    connect(grid_, &PortGrid::cellClicked, this,
            [this](int cell) { setLushu(cellRegisterText(cell)); });
    buildBar();

    fillPage(Fill::Load);
    // An unnumbered port leaves the bar as it was, so a starting mode is set here in case cell 0
    // has no number.
    setBarMode(BarMode::Extension);
    shell::setCaption(lubie_, QString());
    setLushu(cellRegisterText(0));
}

void CategoryEditor::buildBar() {
    const shell::Scale scale = context_.scale();
    QWidget* bar = shell::addPanel(this, QStringLiteral("Picture1"), {1850, 9360, 11780, 488},
                                   scale, shell::Role::ScreenBack);
    lubie_ =
        shell::addLabel(bar, QStringLiteral("lubie"), QStringLiteral("Label"), {600, 60, 690, 360},
                        scale, kScreenFont, {{}, shell::Role::ScreenText, false, Qt::AlignCenter});
    auto combo = [&](const char* name, int left, int width, const QStringList& entries,
                     const QString& spoken) {
        QComboBox* c = shell::addCombo(bar, QString::fromLatin1(name), {left, 50, width, 380},
                                       scale, kScreenFont);
        makeChoiceList(c, entries, spoken);
        return c;
    };
    // The class and direction lists share one place on the bar, as do the group and dialling
    // lists. setBarMode() must not show both of a pair.
    classList_ = combo("Combo1", 1320, 1260, kClassEntries, QStringLiteral("用户级别"));
    directionList_ = combo("Combo2", 1320, 1260, kDirectionEntries, QStringLiteral("局向"));
    groupList_ = combo("Combo5", 2640, 1215, kGroupEntries, QStringLiteral("分组"));
    diallingList_ = combo("Combo3", 2640, 1215, kDiallingEntries, QStringLiteral("出局方式"));
    transferList_ = combo("Combo4", 3915, 1215, kTransferEntries, QStringLiteral("来话方式"));
    const QString confirm = QStringLiteral("确定");
    // Lies over the transfer list, which starts at 3915 and is 1215 wide, so this button is hidden
    // while that list is shown.
    extensionConfirm_ = shell::addButton(bar, QStringLiteral("Command2"), confirm,
                                         {4080, 50, 1000, 380}, scale, kScreenFont);
    trunkConfirm_ = shell::addButton(bar, QStringLiteral("Command3"), confirm,
                                     {5200, 50, 1000, 380}, scale, kScreenFont);
    paging_ = shell::addButton(bar, QStringLiteral("Command4"), pagingCaption(0),
                               {6360, 50, 1095, 380}, scale, kScreenFont);
    QPushButton* back =
        shell::addButton(bar, QStringLiteral("Command1"), QStringLiteral("返回系统管理"),
                         {9360, 50, 1815, 380}, scale, kScreenFont);
    connect(extensionConfirm_, &QPushButton::clicked, this, &CategoryEditor::confirmExtension);
    connect(trunkConfirm_, &QPushButton::clicked, this, &CategoryEditor::confirmTrunk);
    connect(paging_, &QPushButton::clicked, this, &CategoryEditor::turnPage);
    connect(back, &QPushButton::clicked, this, &CategoryEditor::goBack);
    shell::leaveOnEscape(this, back);
}

// Works by column because the board type belongs to the slot: one type decides the header and the
// text format of its eight cells. Row 3 of column 2 is cell 2 * 8 + 3 = 19. Slots and ports come
// from the grid, so its page must be set before the call.
void CategoryEditor::fillPage(Fill fill) {
    const switchlink::SwitchState& state = context_.state;
    for (int k = 0; k < kGridColumns; ++k) {
        const int slotType = state.slotType[grid_->slotOf(k)];
        grid_->setHeader(k, slotHeader(slotType, fill));
        const CellContent content = categoryCellContent(slotType, fill);
        for (int r = 0; r < kCircuitsPerSlot; ++r) {
            const int cell = k * kCircuitsPerSlot + r;
            // The byte is kept even when the cell stays empty; presetFor() looks at the text to
            // decide whether it counts.
            shownCategory_[cell] = state.portCategory[grid_->portOf(cell)] & 0xFF;
            grid_->setCellText(cell, categoryCellText(content, shownCategory_[cell]));
        }
    }
}

void CategoryEditor::showSelected(int cell) {
    const int port = grid_->portOf(cell);
    shell::setCaption(lubie_, context_.state.portNumberText[port]);
    presetFor(cell, port);
}

// Lists are preset by field from the category byte the cell shows, so that values beyond the
// lists cannot shift what is read.
void CategoryEditor::presetFor(int cell, int port) {
    const QString& number = context_.state.portNumberText[port];
    // A cell without text, such as one of a digital trunk after paging, presets from 0 and not
    // from a byte the user cannot see.
    const bool cellShown = !grid_->cellText(cell).isEmpty();
    const int category = cellShown ? shownCategory_[cell] : 0;
    switch (portKind(number)) {
        case PortKind::Extension: {
            setBarMode(BarMode::Extension);
            // 0x23 gives class 3 and group 2. 0x9F gives 0 and 0, because class 15 and group 9 are
            // beyond the limits.
            const ExtensionCategory preset = extensionPreset(category);
            classList_->setCurrentIndex(preset.userClass);
            groupList_->setCurrentIndex(preset.group);
            break;
        }
        case PortKind::LoopTrunk: {
            setBarMode(BarMode::LoopTrunk);
            const TrunkCategory preset = trunkPreset(category);
            directionList_->setCurrentIndex(preset.direction);
            diallingList_->setCurrentIndex(preset.dialling);
            transferList_->setCurrentIndex(preset.transfer);
            break;
        }
        case PortKind::Em:
            setBarMode(BarMode::Em);
            // The whole category value is taken as the direction here, without bit fields; one
            // outside 0..9 presets 0.
            directionList_->setCurrentIndex(emDirectionPreset(context_.state.portCategory[port]));
            break;
        case PortKind::Unnumbered:
            break;
    }
}

// Loop trunks have their own confirm button; the other two modes show the extension one. In Em
// mode the class list is hidden, so confirmExtension() returns without sending.
void CategoryEditor::setBarMode(BarMode mode) {
    const bool extension = mode == BarMode::Extension;
    const bool trunk = mode == BarMode::LoopTrunk;
    classList_->setVisible(extension);
    groupList_->setVisible(extension);
    extensionConfirm_->setVisible(!trunk);
    directionList_->setVisible(!extension);
    diallingList_->setVisible(trunk);
    transferList_->setVisible(trunk);
    trunkConfirm_->setVisible(trunk);
}

void CategoryEditor::turnPage() {
    const int page = turnTitledPage(title_, kTitle, paging_);
    // The page has to change before fillPage(), which asks the grid for the slots and ports of the
    // new page.
    grid_->setPage(page);
    fillPage(Fill::Paging);
}

void CategoryEditor::confirmExtension() {
    // The register text is the one record of the selection; text that is not a number, or is below
    // 100, gives cell -1.
    const int cell = cellRegisterSelection(lushu_->text()).cell;
    const int userClass = chosenEntry(classList_);
    const int group = chosenEntry(groupList_);
    // isHidden() reads the list's own flag and so tells the bar mode, while isVisible() would also
    // be false whenever a parent is not shown. A negative index means that a list has no usable
    // choice.
    if (classList_->isHidden() || cell < 0 || userClass < 0 || group < 0) return;
    sendAndAdvance(cell, extensionCategory({userClass, group}), CellContent::Extension);
}

void CategoryEditor::confirmTrunk() {
    const int cell = cellRegisterSelection(lushu_->text()).cell;
    const int direction = chosenEntry(directionList_);
    const int dialling = chosenEntry(diallingList_);
    const int transfer = chosenEntry(transferList_);
    if (directionList_->isHidden() || cell < 0 || direction < 0 || dialling < 0 || transfer < 0)
        return;
    // Direction 5 with pulse dialling and direct dial goes out as 0x25, and the cell then reads
    // "5/1/0".
    sendAndAdvance(cell, trunkCategory({direction, dialling, transfer}), CellContent::LoopTrunk);
}

// The cell takes the new value without waiting for an answer. context_.state is not written here,
// so the next fillPage() shows whatever the state holds by then.
void CategoryEditor::sendAndAdvance(int cell, int category, CellContent content) {
    context_.link.send(
        switchlink::categoryFrame(context_.state.keyboardNo, grid_->portOf(cell), category));
    // Byte and text change together, since presetFor() uses the byte whenever the text is not
    // empty.
    shownCategory_[cell] = category;
    grid_->setCellText(cell, categoryCellText(content, category));
    // Comes last because it runs the selection step for the next cell. After cell 223 the text is
    // "324", which reads as cell 0 with rewound set.
    setLushu(cellRegisterText(cell + 1));
}

void CategoryEditor::goBack() {
    // The host is held in a local, so that nothing after the unload call reads a member of this
    // screen.
    shell::ScreenHost& screens = context_.screens;
    screens.unloadScreens({shell::Screen::CategoryEditor});
    screens.showScreen(shell::Screen::SettingsHub);
}

}  // namespace ports
