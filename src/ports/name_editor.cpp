/*
 * Shows the port names of one page, edits the selected one in a text box, and exports or imports
 * the names of both pages as CSV. lubie_ holds the selection as text, cell + 1; setLubie() runs
 * selectionStep(), which marks the cell and loads the name box, while the port number is refreshed
 * by a separate showPortNumber() call. confirm() checks a name, stores it, sends it to the switch
 * and then selects the next cell. An import is read on a worker and passed to a dialog as a
 * preview, and reloadNames() refreshes the page once names have been stored.
 */
#include "name_editor.h"

#include <QFile>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

#include "link/frames.h"
#include "name_import_dialog.h"
#include "name_rules.h"
#include "name_transfer.h"
#include "port_grid.h"
#include "shell/screen_keys.h"
#include "store/csv_writer.h"
#include "store/gbk.h"

namespace ports {

namespace {

const QString kTitle = QStringLiteral("设置分机名称");
const shell::FontSpec kScreenFont{shell::kSongTi, 10.5};
const shell::FontSpec kTitleFont{shell::kSongTi, 14.25, true};
const shell::Look kWhiteText{{}, shell::Role::ScreenText, false, Qt::AlignCenter};

GridGeometry nameGeometry() {
    GridGeometry g = regularGeometry(1797, 840, {1013, 5228}, 480, 850, 490);
    g.cellFont = kScreenFont;
    g.headerTop = {683, 4898};
    g.headerWidth = 705;
    g.headerHeight = 195;
    g.headerFont = kScreenFont;
    g.headerFore = shell::Role::ScreenText;
    return g;
}

// What the name file holds for a name, as a cell shows it.
QString storedName(const QString& name) {
    // Passes the name through its file record and back, so the cell shows at once what a later
    // load would show, including any cut. Spaces at the end are dropped, typed ones as well.
    QString text = store::fieldText(store::NameFile::record(name));
    while (text.endsWith(u' ')) text.chop(1);
    return text;
}

}  // namespace

NameEditor::NameEditor(shell::ConsoleContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    const shell::Scale scale = context.scale();
    shell::setUpScreen(this, shell::Screen::NameEditor, kTitle, scale, kScreenFont,
                       shell::Role::ScreenBack, context.display);

    title_ = shell::addLabel(this, QStringLiteral("Label5"), kTitle + pageRangeText(0),
                             {5082, 200, 5200, 360}, scale, kTitleFont, kWhiteText);
    grid_ = new PortGrid(this, nameGeometry(), scale);
    connect(grid_, &PortGrid::cellClicked, this, &NameEditor::selectCell);
    buildBar();

    // The cells need their names before the first selection, which copies the text of cell 0 into
    // the name box.
    fillPage();
    setLubie(nameRegisterText(0));
    showPortNumber();
}

void NameEditor::buildBar() {
    const shell::Scale scale = context_.scale();
    QWidget* bar = shell::addPanel(this, QStringLiteral("Picture1"), {1790, 9360, 11780, 600},
                                   scale, shell::Role::ScreenBack);
    shell::addLabel(bar, QStringLiteral("Label6"), QStringLiteral("第"), {360, 120, 300, 360},
                    scale, kScreenFont, kWhiteText);
    portNumber_ = shell::addLabel(bar, QStringLiteral("lubie1"), QString(), {660, 120, 600, 360},
                                  scale, kScreenFont, kWhiteText);
    shell::addLabel(bar, QStringLiteral("Label7"), QStringLiteral("·"), {1260, 120, 240, 360},
                    scale, kScreenFont, kWhiteText);
    nameBox_ = shell::addTextBox(bar, QStringLiteral("mingcheng"), {1500, 100, 2200, 400}, scale,
                                 kScreenFont, Qt::AlignCenter);
    nameBox_->setAccessibleName(QStringLiteral("名称"));
    auto* confirmButton = shell::addButton(bar, QStringLiteral("queding"), QStringLiteral("确定"),
                                           {3960, 100, 1095, 400}, scale, kScreenFont);
    paging_ = shell::addButton(bar, QStringLiteral("Command2"), pagingCaption(0),
                               {6360, 100, 1095, 400}, scale, kScreenFont);
    auto* back = shell::addButton(bar, QStringLiteral("Command1"), QStringLiteral("返回系统管理"),
                                  {9360, 100, 1815, 400}, scale, kScreenFont);
    // A refused or unstored name is explained on the line under the bar.
    message_ =
        shell::addLabel(this, QStringLiteral("tishi"), QString(), {1790, 10000, 11780, 360}, scale,
                        kScreenFont, {{}, shell::Role::ScreenNote, false, Qt::AlignCenter});
    // Between the paging and back buttons, where the bar has room.
    auto* exportButton = shell::addButton(bar, QStringLiteral("Command3"), QStringLiteral("导出"),
                                          {7560, 100, 800, 400}, scale, kScreenFont);
    auto* importButton = shell::addButton(bar, QStringLiteral("Command4"), QStringLiteral("导入"),
                                          {8460, 100, 800, 400}, scale, kScreenFont);
    connect(exportButton, &QPushButton::clicked, this, &NameEditor::exportNames);
    connect(importButton, &QPushButton::clicked, this, &NameEditor::importNames);
    connect(nameBox_, &QLineEdit::returnPressed, this, &NameEditor::confirm);
    connect(confirmButton, &QPushButton::clicked, this, &NameEditor::confirm);
    connect(paging_, &QPushButton::clicked, this, &NameEditor::turnPage);
    connect(back, &QPushButton::clicked, this, &NameEditor::goBack);
    shell::leaveOnEscape(this, back);
}

void NameEditor::fillPage() {
    const switchlink::SwitchState& state = context_.state;
    // The page comes from the grid, so setPage() must run before this.
    const int page = grid_->page();
    for (int k = 0; k < kGridColumns; ++k)
        grid_->setHeader(k,
                         nameHeader(state.slotType[grid_->slotOf(k)], state.numberBase, page, k));
    for (int i = 0; i < kGridCells; ++i)
        grid_->setCellText(i, context_.names.name(grid_->portOf(i)));
}

void NameEditor::setLubie(const QString& text) {
    // Clicking the cell that is already selected does nothing here, so a half-typed name stays in
    // the box.
    if (text == lubie_) return;
    lubie_ = text;
    selectionStep();
}

void NameEditor::selectCell(int cell) {
    setLubie(nameRegisterText(cell));
    showPortNumber();
}

void NameEditor::selectionStep() {
    const Selection selection = nameRegisterSelection(lubie_);
    // The mark is removed before the register is judged, so that a text without a cell leaves none
    // marked.
    grid_->highlight(-1);
    if (selection.cell < 0) return;
    // Reached after the last cell, with "225". setLubie() runs this step again for cell 0, and
    // since "1" does not rewind, the recursion ends there; the return keeps the outer call from
    // going on with the old register.
    if (selection.rewound) {
        setLubie(nameRegisterText(0));
        showPortNumber();
        return;
    }
    // A message belongs to the cell it was raised for, so a new selection clears it.
    shell::setCaption(message_, QString());
    grid_->highlight(selection.cell);
    nameBox_->setText(grid_->cellText(selection.cell));
}

void NameEditor::showPortNumber() {
    const int cell = nameRegisterSelection(lubie_).cell;
    // Ports are shown counting from 1: cell 0 of page 1 reads 225.
    shell::setCaption(portNumber_, cell < 0 ? QString() : QString::number(grid_->portOf(cell) + 1));
}

void NameEditor::turnPage() {
    const int page = turnTitledPage(title_, kTitle, paging_);
    grid_->setPage(page);
    fillPage();
    // The step runs even when cell 0 was already selected, so that the name box never keeps a
    // name of the other page.
    lubie_ = nameRegisterText(0);
    // Called directly because setLubie() would skip the step for an unchanged text.
    selectionStep();
    showPortNumber();
}

// Return in the name box and the confirm button both end here. A refused name stays in the box,
// with the focus on it, to be corrected.
void NameEditor::confirm() {
    const int cell = nameRegisterSelection(lubie_).cell;
    if (cell < 0) return;
    const QString name = nameBox_->text();
    const NameCheck check = checkName(name);
    if (check != NameCheck::Ok) {
        shell::setCaption(message_, nameCheckMessage(check));
        nameBox_->setFocus();
        return;
    }
    const int port = grid_->portOf(cell);
    // The file comes first: if the write fails, the grid and the switch both keep the old name.
    if (context_.names.writeName(port, name) != store::StoreStatus::Ok) {
        shell::setCaption(message_, kNameWriteFailedText);
        nameBox_->setFocus();
        return;
    }
    // The cell shows the name as stored, while the frame is built from the name as typed.
    grid_->setCellText(cell, storedName(name));
    context_.link.send(switchlink::nameFrame(context_.state.keyboardNo, port, name));
    // After cell 223 this becomes "225" and the selection goes back to cell 0 of the same page;
    // the page is not turned.
    setLubie(nameRegisterText(cell + 1));
    showPortNumber();
    // Said after the selection moved on, which clears the message line.
    if (isCut(name)) shell::setCaption(message_, kNameCutText);
    // Keeps the focus in the box, so that a run of names can be typed with Return alone.
    nameBox_->setFocus();
}

NameImportDialog* NameEditor::importDialog() const { return import_.data(); }

// Writes all kNamedPorts ports, whichever page is shown, with the names from the store and not
// from the cells.
void NameEditor::exportNames() {
    // A chooser that has been set takes the place of the file dialog. An empty path means that
    // nothing was chosen.
    const QString path = choosers_.saveFile
                             ? choosers_.saveFile()
                             : context_.fileDialogs.saveFileName(this, QStringLiteral("导出名称"),
                                                                 QStringLiteral("分机名称.csv"));
    if (path.isEmpty()) return;
    const switchlink::SwitchState& state = context_.state;
    QVector<PortNameRow> rows;
    // Eight ports share a slot, so port 229 takes its board type from slot 28. Fill::Load makes
    // digital trunk and E&M boards appear by name where Paging would give "---".
    for (int port = 0; port < kNamedPorts; ++port)
        rows.push_back({port, state.portNumberText[port], context_.names.name(port),
                        slotHeader(state.slotType[port / kCircuitsPerSlot], Fill::Load)});
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed export
    // leaves an existing file as it was.
    QSaveFile file(path);
    bool saved = file.open(QIODevice::WriteOnly);
    if (saved) {
        file.write(store::csvFileStart(store::CsvEncoding::Utf8WithBom) +
                   store::csvBytes(portNamesCsv(rows), store::CsvEncoding::Utf8WithBom));
        // commit() also fails after an earlier write error, so the result of write() needs no
        // check of its own.
        saved = file.commit();
    }
    shell::setCaption(message_, saved ? QStringLiteral("已导出%1个端口的名称").arg(kNamedPorts)
                                      : QStringLiteral("名称表格未能保存"));
    if (saved)
        context_.events.record({context_.clock.now(),
                                journal::EventKind::Exported,
                                journal::kNoPort,
                                {},
                                {},
                                QStringLiteral("分机名称 %1个 到 %2").arg(kNamedPorts).arg(path)});
}

void NameEditor::importNames() {
    const QString path = choosers_.openFile
                             ? choosers_.openFile()
                             : context_.fileDialogs.openFileName(this, QStringLiteral("导入名称"),
                                                                 {QStringLiteral("csv")});
    if (path.isEmpty()) return;
    // The file is read and checked on a worker: a hostile file of a million short lines must not
    // hold the screen. The worker gets a copy of the current names, never the name file itself.
    QVector<QString> current(kNamedPorts);
    QStringList numbers;
    // The names and numbers are gathered on this thread, before the worker starts, so the worker
    // does not touch context_.
    for (int port = 0; port < kNamedPorts; ++port) {
        current[port] = context_.names.name(port);
        numbers << context_.state.portNumberText[port];
    }
    shell::setCaption(message_, QStringLiteral("正在读取名称表格…"));
    // The watcher is a child of the screen: if the screen goes first, the result is dropped, and
    // the worker finishes on its own copies.
    auto* watcher = new QFutureWatcher<std::optional<ImportPreview>>(this);
    // Connected before setFuture(), so that a very quick worker cannot finish unnoticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // Deletion is deferred because the watcher is the sender of the signal being handled, and
        // its result is still read below.
        watcher->deleteLater();
        const std::optional<ImportPreview> preview = watcher->result();
        if (!preview) {
            shell::setCaption(message_, QStringLiteral("名称表格无法读取"));
            return;
        }
        shell::setCaption(message_, QString());
        // An earlier import dialog is closed, so that import_ refers to the one in use.
        if (import_) import_->close();
        import_ = new NameImportDialog(*preview, context_, this);
        connect(import_, &NameImportDialog::namesStored, this, &NameEditor::reloadNames);
        // open() returns at once; the outcome arrives later through namesStored.
        import_->open();
    });
    watcher->setFuture(
        QtConcurrent::run([path, current, numbers]() -> std::optional<ImportPreview> {
            // A names file of 448 rows is a few kilobytes; anything far larger is not one.
            constexpr qint64 kLargestNamesFile = 1 << 20;
            QFile file(path);
            // A file over 1048576 bytes ends like one that cannot be opened: no preview, and the
            // same message.
            if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestNamesFile)
                return std::nullopt;
            // The read has the same limit, so a file that grows after the size check still brings
            // in no more. value() gives an empty name for a port outside the list.
            return previewNameImport(
                file.read(kLargestNamesFile), [&current](int port) { return current.value(port); },
                numbers);
        }));
}

void NameEditor::reloadNames() {
    // The cells are refreshed first because the selection step takes the name from the cell. That
    // step is called directly, since the register text has not changed.
    fillPage();
    // The selected cell stays; its name box takes the stored name.
    if (nameRegisterSelection(lubie_).cell >= 0) selectionStep();
}

void NameEditor::goBack() {
    // The host is taken from the context before the unload, so the last call needs no member of
    // this screen.
    shell::ScreenHost& screens = context_.screens;
    screens.unloadScreens({shell::Screen::NameEditor});
    screens.showScreen(shell::Screen::SettingsHub);
}

}  // namespace ports
