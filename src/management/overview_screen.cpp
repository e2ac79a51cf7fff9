/*
 * Lets a person pick the serial port, keyboard number and ring sound, and type a password or
 * service code that opens another screen. A pick goes into the shared switch state first, then
 * into the settings, and the label under its column shows how that went. The pad and typing fill
 * one entry box, which has two readers: checkEntry() chooses a screen by it, and
 * managementAllowed() makes it the permission for a backup or restore. Checked entries are
 * journaled, and so are backups and restores that were carried out or tried with the archive
 * module.
 */
#include "overview_screen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "access_check.h"
#include "backup/archive_module.h"
#include "screen_parts.h"
#include "shell/screen_keys.h"
#include "startup/version.h"

namespace management {

namespace {

using shell::FontSpec;
using shell::Look;

using shell::Role;

const FontSpec kColumnFont{shell::kSongTi, 12};
const FontSpec kStatusFont{shell::kSongTi, 10.5, true};
const FontSpec kPadFont{shell::kSongTi, 14.25, true};

// Listed one by one because the step is not even: it is 615 twips except from 4755 to 5355, where
// it is 600. Buttons 593 high leave a gap of 22, or 7 at the narrow step.
constexpr std::array<int, 8> kColumnTops = {2295, 2910, 3525, 4140, 4755, 5355, 5970, 6585};
constexpr int kPortColumnLeft = 3773;
constexpr int kKeyboardColumnLeft = 5183;
constexpr int kRingColumnLeft = 6578;
constexpr int kColumnButtonWidth = 1188;
constexpr int kColumnButtonHeight = 593;

constexpr std::array<int, 3> kPadLefts = {8926, 9949, 10973};
constexpr int kPadWidth = 891;
constexpr int kPadHeight = 741;
// Row and column of each digit on the pad.
constexpr std::array<std::pair<int, int>, 10> kPadPlaces = {{{6030, 0},
                                                             {5160, 0},
                                                             {5160, 1},
                                                             {5160, 2},
                                                             {4290, 0},
                                                             {4290, 1},
                                                             {4290, 2},
                                                             {3420, 0},
                                                             {3420, 1},
                                                             {3420, 2}}};

// Below the two panels, the whole width of both.
constexpr shell::Twips kInstallLineAt{2993, 10080, 9375, 330};

const QString kWrongPassword = QStringLiteral("密码错误");
const QString kNotSaved = QStringLiteral("设置未保存");
const QString kStopFile = QStringLiteral("Stop.WAV");

// Ring 8 has its name in capitals while ring 3, for example, is ring3.wav. The difference matters
// wherever file names are case sensitive.
QString ringFile(int ringNo) {
    return ringNo == 8 ? QStringLiteral("RING8.WAV") : QStringLiteral("ring%1.wav").arg(ringNo);
}
// Used for the label at the start and again after a choice, so both read alike: 3 gives 3号键盘.
QString keyboardText(int keyboardNo) {
    return QString::number(keyboardNo) + QStringLiteral("号键盘");
}
QString ringText(int ringNo) { return QString::number(ringNo) + QStringLiteral("号铃声"); }

}  // namespace

OverviewScreen::OverviewScreen(shell::ConsoleContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    const shell::Scale scale = context.scale();
    shell::setUpScreen(this, shell::Screen::Overview, QStringLiteral("系统总览"), scale,
                       std::nullopt, Role::OverviewBack, context.display);

    // The two panels are made before the controls that lie on them, because Qt stacks later
    // siblings on top. The spaces in this caption set its three headings over the three columns of
    // buttons, so they are part of the layout.
    shell::addLabel(
        this, QStringLiteral("shejp"), QStringLiteral("      选择串口  设定键盘号  选择铃声   "),
        {2993, 1440, 5160, 6720}, scale, {shell::kSongTi, 12, true},
        Look{Role::OverviewPanelBack, Role::ScreenText, true, Qt::AlignLeft | Qt::AlignTop});
    shell::addLabel(
        this, QStringLiteral("shezj"), QStringLiteral("系统管理"), {8513, 1440, 3855, 6720}, scale,
        {shell::kSongTi, 14.25, true},
        Look{Role::OverviewPanelBack, Role::ScreenText, true, Qt::AlignHCenter | Qt::AlignTop});
    buildColumns();
    buildPinPad();
    buildBackupButtons();
    buildInstallLine();
}

void OverviewScreen::buildBackupButtons() {
    const shell::Scale scale = context_.scale();
    // Under the system management panel, where the screen is bare.
    auto* save =
        shell::addButton(this, QStringLiteral("beifen"), QStringLiteral("备份配置"),
                         {8926, 8340, 1400, 500}, scale, kColumnFont, Role::PortButtonBack);
    auto* restore =
        shell::addButton(this, QStringLiteral("huifu"), QStringLiteral("恢复配置"),
                         {10481, 8340, 1400, 500}, scale, kColumnFont, Role::PortButtonBack);
    backupMessage_ = shell::addLabel(this, QStringLiteral("beifenTishi"), QString(),
                                     {8513, 8940, 3855, 900}, scale, {shell::kSongTi, 10.5},
                                     Look{{}, {}, false, Qt::AlignLeft | Qt::AlignTop});
    // A successful backup's message holds the full path, which can be too long for one line of
    // this label.
    backupMessage_->setWordWrap(true);
    connect(save, &QPushButton::clicked, this, [this] { saveBackup(); });
    connect(restore, &QPushButton::clicked, this, [this] { restoreFromBackup(); });
}

// Applies the same check as 确定 but accepts only the switch password: a service code that opens a
// panel there is turned away here. A refusal overwrites the entry. On success the entry is left
// alone, and clearing it is up to the caller.
bool OverviewScreen::managementAllowed() {
    const ServiceCodeHashes codes{context_.install.identServiceCodeHash(),
                                  context_.install.zoneServiceCodeHash()};
    if (checkAccess(entry_->text(), context_.state.info.switchPassword, codes) ==
        AccessOutcome::SettingsHub)
        return true;
    entry_->setText(kWrongPassword);
    shell::setCaption(backupMessage_, QStringLiteral("请先输入系统管理密码"));
    return false;
}

void OverviewScreen::saveBackup() {
    if (!managementAllowed()) return;
    // The password has done its work; it does not stay for the next person to use.
    entry_->clear();
    // A chooser set in backupChoosers_ supplies the path in place of the file dialog. The
    // suggested name has the day as year, month and day without separators, so such files sort by
    // age.
    const QString path =
        backupChoosers_.saveFile
            ? backupChoosers_.saveFile()
            : context_.fileDialogs.saveFileName(
                  this, QStringLiteral("备份配置"),
                  QStringLiteral("配置备份-%1.tar")
                      .arg(context_.clock.now().toString(QStringLiteral("yyyyMMdd"))));
    // No path means nothing was chosen: nothing is written or journaled. The password is already
    // cleared, so another try needs it typed again.
    if (path.isEmpty()) return;
    QString moduleError;
    backup::ArchiveModule* archive = backup::archiveModule(&moduleError);
    // WriteFailed only fills the status when there is no module. The outcome below tests the
    // module first, so the message then carries the module's own error and not the general one
    // about files.
    const backup::BackupStatus status =
        archive ? archive->writeBackup(context_.dataDir, path) : backup::BackupStatus::WriteFailed;
    const QString outcome = !archive ? QStringLiteral("配置没有备份：") + moduleError
                            : status == backup::BackupStatus::Ok
                                ? QStringLiteral("配置已备份到 %1").arg(path)
                                : QStringLiteral("配置没有备份：文件无法读取或写入");
    shell::setCaption(backupMessage_, outcome);
    // A failed backup is recorded under the same kind, so it is the outcome text that tells the
    // two apart.
    context_.events.record({context_.clock.now(),
                            journal::EventKind::ConfigBackedUp,
                            journal::kNoPort,
                            {},
                            {},
                            outcome});
}

void OverviewScreen::restoreFromBackup() {
    if (!managementAllowed()) return;
    entry_->clear();
    const QString path = backupChoosers_.openFile
                             ? backupChoosers_.openFile()
                             : context_.fileDialogs.openFileName(this, QStringLiteral("恢复配置"),
                                                                 {QStringLiteral("tar")});
    if (path.isEmpty()) return;
    QString moduleError;
    backup::ArchiveModule* archive = backup::archiveModule(&moduleError);
    if (!archive) {
        shell::setCaption(backupMessage_, QStringLiteral("配置没有恢复：") + moduleError);
        return;
    }
    const backup::RestoreResult result =
        archive->restoreBackup(path, context_.dataDir, context_.clock.now());
    if (result.ok()) {
        // The name file's open handle still points at the replaced file: names written now
        // must reach the restored one.
        context_.names.file().close();
        context_.names.open();
    }
    shell::setCaption(backupMessage_, backup::restoreResultText(result));
    // The path is put in front because the result text is made from the result alone, and the
    // journal should say which file was used.
    context_.events.record({context_.clock.now(),
                            journal::EventKind::ConfigRestored,
                            journal::kNoPort,
                            {},
                            {},
                            path + QStringLiteral("：") + backup::restoreResultText(result)});
}

// Version and path go into a single arg call, which fills both markers in one pass. With chained
// calls, a percent sign followed by a digit in the first value could be taken for a marker.
void OverviewScreen::buildInstallLine() {
    // Where this console keeps its files, for whoever installs or backs it up.
    const QString text =
        QStringLiteral("版本 %1    数据目录：%2").arg(startup::consoleVersion(), context_.dataDir);
    auto* line = shell::addLabel(
        this, QStringLiteral("labInstall"), text, kInstallLineAt, context_.scale(),
        {shell::kSongTi, 9}, Look{{}, Role::FieldText, false, Qt::AlignLeft | Qt::AlignVCenter});
    // The tip gives the path in full when it is too long for the line.
    line->setToolTip(context_.dataDir);
}

// Positions and control names count from 0, captions and choices from 1: i = 0 makes the button
// 串口1, which calls choosePort(1). The handlers capture i by value because the loop is long over
// when a click comes.
void OverviewScreen::buildColumns() {
    const shell::Scale scale = context_.scale();
    for (int i = 0; i < 8; ++i) {
        const int top = kColumnTops[i];
        const QString n = QString::number(i + 1);
        auto* port = shell::addButton(
            this, shell::arrayName(QStringLiteral("Command1"), i), QStringLiteral("串口") + n,
            {kPortColumnLeft, top, kColumnButtonWidth, kColumnButtonHeight}, scale, kColumnFont,
            Role::PortButtonBack);
        auto* keyboard = shell::addButton(
            this, shell::arrayName(QStringLiteral("Command2"), i), QStringLiteral("键盘") + n,
            {kKeyboardColumnLeft, top, kColumnButtonWidth, kColumnButtonHeight}, scale, kColumnFont,
            Role::KeyboardButtonBack);
        auto* ring = shell::addButton(
            this, shell::arrayName(QStringLiteral("Command3"), i), QStringLiteral("铃声") + n,
            {kRingColumnLeft, top, kColumnButtonWidth, kColumnButtonHeight}, scale, kColumnFont,
            Role::RingButtonBack);
        connect(port, &QPushButton::clicked, this, [this, i] { choosePort(i + 1); });
        connect(keyboard, &QPushButton::clicked, this, [this, i] { chooseKeyboard(i + 1); });
        connect(ring, &QPushButton::clicked, this, [this, i] { chooseRing(i + 1); });
    }
    const Look status{Role::ChoiceBack, {}, true, Qt::AlignCenter};
    const switchlink::SwitchState& state = context_.state;
    // The port label starts with the status text already in the shared state, so it can show more
    // than a number; the other two are worked out from the stored numbers.
    portLabel_ = shell::addLabel(this, QStringLiteral("Label1"), state.portStatusText,
                                 {3773, 7440, 1185, 285}, scale, kStatusFont, status);
    keyboardLabel_ = shell::addLabel(this, QStringLiteral("Label2"), keyboardText(state.keyboardNo),
                                     {5182, 7440, 1185, 285}, scale, kStatusFont, status);
    ringLabel_ = shell::addLabel(this, QStringLiteral("Label3"), ringText(state.ringNo),
                                 {6578, 7440, 1185, 285}, scale, kStatusFont, status);
    // A click on the label silences the loop that chooseRing() starts, without leaving the screen.
    onClick(ringLabel_, [this] { context_.sound.stopSound(kStopFile); });
}

void OverviewScreen::buildPinPad() {
    const shell::Scale scale = context_.scale();
    entry_ = shell::addTextBox(this, QStringLiteral("Text1"), {8925, 2520, 2955, 375}, scale,
                               {shell::kSongTi, 14.25}, Qt::AlignCenter);
    shell::setBackColour(entry_, Role::FieldBack);
    maskDigitsOnly(entry_);
    for (int d = 0; d <= 9; ++d) {
        // Digit 5, for example, has the place {4290, 1}: top 4290 and the second column, whose
        // left edge is 9949.
        const auto [top, column] = kPadPlaces[d];
        auto* key = shell::addButton(
            this, shell::arrayName(QStringLiteral("MIMA"), d), QString::number(d),
            {kPadLefts[column], top, kPadWidth, kPadHeight}, scale, kPadFont, Role::PortButtonBack);
        connect(key, &QPushButton::clicked, this, [this, d] { appendDigit(d); });
    }
    // 后退 and 确定 take the two places to the right of 0, in the row at 6030, so they use the pad's
    // columns and must move with it.
    auto* back = shell::addButton(this, QStringLiteral("del"), QStringLiteral("后退"),
                                  {kPadLefts[1], 6030, kPadWidth, kPadHeight}, scale, kPadFont,
                                  Role::PortButtonBack);
    auto* enter = shell::addButton(this, QStringLiteral("enter"), QStringLiteral("确定"),
                                   {kPadLefts[2], 6030, kPadWidth, kPadHeight}, scale, kPadFont,
                                   Role::PortButtonBack);
    auto* exit = shell::addButton(this, QStringLiteral("fanhui"), QStringLiteral("退出"),
                                  {8926, 7080, 2955, 588}, scale, kPadFont, Role::PortButtonBack);
    connect(back, &QPushButton::clicked, this, [this] { removeLastCharacter(); });
    connect(enter, &QPushButton::clicked, this, [this] { checkEntry(); });
    connect(exit, &QPushButton::clicked, this, [this] { leave(); });
    entry_->setAccessibleName(QStringLiteral("系统管理密码"));
    // Typed digits and Enter do what the pad's keys and 确定 do.
    shell::pressOnEnter(entry_, enter);
    shell::leaveOnEscape(this, exit);
}

void OverviewScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Opening the screen is the person's own act: the password is what they came to type. Queued,
    // so that the child window's activation, which puts the focus on its first control, is over.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Both tests are made when the queued call runs, not when the screen is shown. By then
            // checkEntry() may have hidden the box, and while a mouse button is held the focus
            // stays where it is. Naming this screen as the call's context makes Qt drop the call
            // if the screen is destroyed first.
            if (entry_->isVisible() && QApplication::mouseButtons() == Qt::NoButton)
                entry_->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void OverviewScreen::choosePort(int portNo) {
    context_.state.commPortNo = portNo;
    // Stored before the port is touched, so the choice holds at the next start even when the
    // port cannot be opened now.
    const bool saved = context_.settings.writeNumber(store::SettingsFile::CommPort, portNo) ==
                       store::StoreStatus::Ok;
    switchlink::PortOpener& opener = context_.portOpener;
    // The port in use is given up first, so choosing the same port again can open it afresh.
    if (opener.isOpen()) opener.close();

    const platform::LineSettings line{2400, 2};
    platform::OpenResult result = opener.open(portNo, line);
    // The first open is a trial. When it succeeds the port is closed, the label names it, and it
    // is opened again for use. The result is taken from the second open, so a failure there is
    // still reported below and replaces the caption just set.
    if (result == platform::OpenResult::Opened) {
        opener.close();
        shell::setCaption(portLabel_, switchlink::PortOpener::usingText(portNo));
        result = opener.open(portNo, line);
    }
    const bool named = switchlink::PortOpener::namesFailure(result);
    // A port that is down matters more than where the choice is kept; the tip tells the rest.
    if (named)
        shell::setCaption(portLabel_, opener.lastStatusText(portNo));
    else if (!saved)
        shell::setCaption(portLabel_, kNotSaved);
    // Set on every choice, so a write that succeeds also clears the tip an earlier failure left.
    portLabel_->setToolTip(saved ? QString() : kNotSaved);
}

// The new number counts for the running console even when it cannot be written; the label then
// shows 设置未保存 instead of the number.
void OverviewScreen::chooseKeyboard(int keyboardNo) {
    context_.state.keyboardNo = keyboardNo;
    const bool saved = context_.settings.writeNumber(store::SettingsFile::KeyboardNo, keyboardNo) ==
                       store::StoreStatus::Ok;
    shell::setCaption(keyboardLabel_, saved ? keyboardText(keyboardNo) : kNotSaved);
}

void OverviewScreen::chooseRing(int ringNo) {
    context_.state.ringNo = ringNo;
    const bool saved = context_.settings.writeNumber(store::SettingsFile::RingNo, ringNo) ==
                       store::StoreStatus::Ok;
    shell::setCaption(ringLabel_, saved ? ringText(ringNo) : kNotSaved);
    // Plays whether or not the choice was saved, so that the person hears what was picked. As a
    // loop it needs an explicit stop, which the ring label and leave() give.
    context_.sound.playLoop(ringFile(ringNo));
}

void OverviewScreen::appendDigit(int digit) {
    entry_->setText(entry_->text() + QString::number(digit));
}

void OverviewScreen::removeLastCharacter() {
    const QString text = entry_->text();
    if (!text.isEmpty()) entry_->setText(text.left(text.size() - 1));
}

void OverviewScreen::checkEntry() {
    const ServiceCodeHashes codes{context_.install.identServiceCodeHash(),
                                  context_.install.zoneServiceCodeHash()};
    shell::ScreenHost& screens = context_.screens;
    const AccessOutcome outcome =
        checkAccess(entry_->text(), context_.state.info.switchPassword, codes);
    // Journaled ahead of the switch, so that one call covers every outcome and comes before this
    // screen is unloaded.
    journalAccess(outcome);
    switch (outcome) {
        case AccessOutcome::SettingsHub:
            screens.unloadScreens({shell::Screen::Overview});
            screens.showScreen(shell::Screen::SettingsHub);
            return;
        case AccessOutcome::IdentPanel:
            // Unlike the other two doors, this one keeps the overview loaded. The code is
            // therefore wiped and the box hidden, where the others simply unload the screen with
            // whatever was typed.
            entry_->clear();
            entry_->hide();
            // The hub and the two controls are looked up at run time and each is tested for null,
            // so a renamed control would not crash here: its step would silently not happen. The
            // names must match those the hub gives its children.
            if (QWidget* hub = screens.showScreen(shell::Screen::SettingsHub)) {
                if (auto* panel = hub->findChild<QWidget*>(QStringLiteral("Picture4")))
                    panel->show();
                // The text to send is what the code was typed for.
                if (auto* box = hub->findChild<QLineEdit*>(QStringLiteral("Text16")))
                    if (QApplication::mouseButtons() == Qt::NoButton) box->setFocus();
            }
            return;
        case AccessOutcome::ZoneEditor:
            screens.unloadScreens({shell::Screen::Overview});
            screens.showScreen(shell::Screen::ZoneEditor);
            return;
        case AccessOutcome::Refused:
            // The message takes the place of what was typed, so a refused entry does not stay in
            // the box.
            entry_->setText(kWrongPassword);
            return;
    }
}

void OverviewScreen::journalAccess(AccessOutcome outcome) {
    // What was typed is never journaled, only which door it opened.
    const auto door = [outcome] {
        // With each outcome listed and no default, a compiler can warn when a new one is added.
        // Refused breaks out to the return at the end.
        switch (outcome) {
            case AccessOutcome::SettingsHub:
                return QStringLiteral("系统管理");
            case AccessOutcome::IdentPanel:
                return QStringLiteral("识别文本");
            case AccessOutcome::ZoneEditor:
                return QStringLiteral("区号设置");
            case AccessOutcome::Refused:
                break;
        }
        return QStringLiteral("密码错误");
    }();
    // The three doors share one kind, so only the door's text tells which of them was opened.
    const auto kind = outcome == AccessOutcome::Refused ? journal::EventKind::AccessRefused
                                                        : journal::EventKind::AccessGranted;
    context_.events.record({context_.clock.now(), kind, journal::kNoPort, {}, {}, door});
}

void OverviewScreen::leave() {
    // A ring being tried out is stopped first, or its loop would go on over the keyboard screen.
    context_.sound.stopSound(kStopFile);
    context_.screens.unloadScreens({shell::Screen::Overview});
    context_.screens.showScreen(shell::Screen::Keyboard);
}

}  // namespace management
