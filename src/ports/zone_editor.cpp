/*
 * Lets the user give ports a zone from 1 to 8 and sends each choice over the link. The selection
 * lives in the lushu register: a click or a confirm sets its text, and the register lights the
 * cell and calls showSelected. Confirming writes the zone into the cell, sends the frame and moves
 * on to the next cell. The grid's page decides which port a cell stands for.
 */
#include "zone_editor.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "link/frames.h"
#include "port_grid.h"
#include "shell/screen_keys.h"

namespace ports {

namespace {

const QString kTitle = QStringLiteral("设置分区");
const shell::FontSpec kScreenFont{shell::kSongTi, 10.5};
const shell::FontSpec kTitleFont{shell::kSongTi, 14.25, true};

// An entry's index is the zone number that is sent, so the blank first entry must stay and the
// order must not change.
const QStringList kZoneEntries = {QString(),
                                  QStringLiteral("一区"),
                                  QStringLiteral("二区"),
                                  QStringLiteral("三区"),
                                  QStringLiteral("四区"),
                                  QStringLiteral("五区"),
                                  QStringLiteral("六区"),
                                  QStringLiteral("七区"),
                                  QStringLiteral("八区")};

// Cells are 15 twips larger than their pitch both ways (735 against 720, 375 against 360), so
// neighbours overlap by that much. Headers start 210 twips above their band and are 195 high,
// which leaves a gap of 15.
GridGeometry zoneGeometry() {
    GridGeometry g = regularGeometry(2636, 720, {2281, 5416}, 360, 735, 375);
    g.cellFont = kScreenFont;
    g.headerTop = {2071, 5206};
    g.headerWidth = 705;
    g.headerHeight = 195;
    g.headerFont = kScreenFont;
    g.headerFore = shell::Role::FieldText;
    return g;
}

}  // namespace

ZoneEditor::ZoneEditor(shell::ConsoleContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    const shell::Scale scale = context.scale();
    shell::setUpScreen(this, shell::Screen::ZoneEditor, kTitle, scale, kScreenFont,
                       shell::Role::ScreenBack, context.display);

    title_ = shell::addLabel(this, QStringLiteral("Label3"), kTitle + pageRangeText(0),
                             {5380, 1440, 4400, 360}, scale, kTitleFont,
                             {{}, shell::Role::ScreenText, false, Qt::AlignCenter});
    grid_ = new PortGrid(this, zoneGeometry(), scale);
    // The register keeps a reference to the grid, so it can be made only now; the optional member
    // allows for that.
    lushu_.emplace(*grid_, [this](int cell) { showSelected(cell); });
    connect(grid_, &PortGrid::cellClicked, this,
            [this](int cell) { setLushu(cellRegisterText(cell)); });
    // The bar must exist before the first setLushu below, because showSelected writes to lubie_.
    buildBar();

    const switchlink::SwitchState& state = context.state;
    for (int k = 0; k < kGridColumns; ++k)
        grid_->setHeader(k, slotHeader(state.slotType[grid_->slotOf(k)], Fill::Load));
    shell::setCaption(lubie_, QString());
    // The register starts empty, so this text differs from it and runs the selection step, which
    // fills lubie_ for cell 0.
    setLushu(cellRegisterText(0));
}

void ZoneEditor::buildBar() {
    const shell::Scale scale = context_.scale();
    QWidget* bar = shell::addPanel(this, QStringLiteral("Picture1"), {2629, 8356, 10095, 450},
                                   scale, shell::Role::ScreenBack);
    lubie_ =
        shell::addLabel(bar, QStringLiteral("lubie"), QStringLiteral("Label"), {240, 45, 900, 360},
                        scale, kScreenFont, {{}, shell::Role::ScreenText, false, Qt::AlignCenter});
    zoneList_ =
        shell::addCombo(bar, QStringLiteral("Combo1"), {1320, 35, 1500, 380}, scale, kScreenFont);
    makeChoiceList(zoneList_, kZoneEntries, QStringLiteral("分区"));
    auto* confirmButton = shell::addButton(bar, QStringLiteral("Command2"), QStringLiteral("确定"),
                                           {3120, 35, 1095, 380}, scale, kScreenFont);
    paging_ = shell::addButton(bar, QStringLiteral("Command4"), pagingCaption(0),
                               {5400, 35, 1095, 380}, scale, kScreenFont);
    auto* exit = shell::addButton(bar, QStringLiteral("Command1"), QStringLiteral("退出"),
                                  {8400, 35, 1095, 380}, scale, kScreenFont);
    connect(confirmButton, &QPushButton::clicked, this, &ZoneEditor::confirm);
    connect(paging_, &QPushButton::clicked, this, &ZoneEditor::turnPage);
    connect(exit, &QPushButton::clicked, this, &ZoneEditor::leave);
    shell::leaveOnEscape(this, exit);
}

void ZoneEditor::showSelected(int cell) {
    shell::setCaption(lubie_, context_.state.portNumberText[grid_->portOf(cell)]);
}

void ZoneEditor::turnPage() {
    const int page = turnTitledPage(title_, kTitle, paging_);
    // slotOf works from the grid's page, so the page is set before the slots are looked up.
    grid_->setPage(page);
    const switchlink::SwitchState& state = context_.state;
    for (int k = 0; k < kGridColumns; ++k) {
        const int slotType = state.slotType[grid_->slotOf(k)];
        grid_->setHeader(k, slotHeader(slotType, Fill::Paging));
        if (zoneColumnKeepsCells(slotType)) continue;
        // Cells are numbered down each column: with 8 to a column, column 3, row 2 is cell 26.
        for (int r = 0; r < kCircuitsPerSlot; ++r)
            grid_->setCellText(k * kCircuitsPerSlot + r, QString());
    }
}

// Does nothing unless the register names a cell and a zone is chosen; an unchosen list and the
// blank entry both give -1. The list keeps its choice, so repeated confirming gives the same zone
// to one port after another.
void ZoneEditor::confirm() {
    const int cell = cellRegisterSelection(lushu_->text()).cell;
    const int zone = chosenEntry(zoneList_);
    if (cell < 0 || zone < 1) return;
    grid_->setCellText(cell, QString::number(zone));
    context_.link.send(switchlink::zoneFrame(context_.state.keyboardNo, grid_->portOf(cell), zone));
    // Comes last because it moves the selection. After cell 223 the text names cell 224, which is
    // past the grid, so the register rewinds to cell 0 of the same page.
    setLushu(cellRegisterText(cell + 1));
}

void ZoneEditor::leave() {
    // The host is fetched first, so showScreen does not go through this object after its own
    // screen has been unloaded.
    shell::ScreenHost& screens = context_.screens;
    screens.unloadScreens({shell::Screen::ZoneEditor, shell::Screen::SettingsHub,
                           shell::Screen::CategoryEditor, shell::Screen::NameEditor});
    screens.showScreen(shell::Screen::Keyboard);
}

}  // namespace ports
