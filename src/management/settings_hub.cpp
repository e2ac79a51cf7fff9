/*
 * Builds the settings screen: two rows of buttons, the panels they open over the middle of the
 * screen, and the sending of password, clock and identification text. Opening a panel hides those
 * that would clash with it, and Esc closes one panel at a time before it leaves. The keyboard
 * number and the link come from the shared context_. When passwordFrame or clockFrame gives no
 * frame, nothing is sent and a message appears instead. The constructor must build the panels
 * before a handler runs, as the handlers use the pointers unchecked.
 */
#include "settings_hub.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <array>
#include <utility>

#include "display_panel.h"
#include "link/frames.h"
#include "prefix_panel.h"
#include "screen_parts.h"
#include "shell/screen_keys.h"
#include "store/gbk.h"

namespace management {

namespace {

using shell::FontSpec;
using shell::Look;
using shell::Role;
using shell::Screen;
const FontSpec kScreenFont{shell::kSongTi, 10.5};
const FontSpec kRowFont{shell::kSongTi, 12};

constexpr int kRowTop = 1560;
constexpr int kMaintenanceTop = 7440;  // below the prefix panel, the lowest of the panels
constexpr int kRowButtonWidth = 1386;
constexpr int kRowButtonHeight = 596;
constexpr int kIdentMaxCharacters = 30;

// This text and kPasswordRule are written into the masked password box. The mask hides texts made
// of digits only, so each needs a character that is not a digit to be readable; kPasswordRule has
// a 6 but other characters too.
const QString kPasswordDone = QStringLiteral("完成");
const QString kPasswordRule = QStringLiteral("密码为6位数字");
const QString kYearOutOfRange = QStringLiteral("电脑时钟年份须在2000至2099年");
const QString kNotInGbk = QStringLiteral("有无法编码的字符，未发送");
const QString kNotSendable = QStringLiteral("有无法发送的字符，未发送");

// Removes spaces only, as the box's trim always did; tabs and other blanks stay.
QString trimSpaces(const QString& text) {
    // For "  ab " first stops at 2 and last at 4, so mid(2, 2) gives "ab". In a text of spaces
    // only, first runs up to last and the result is empty.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ') ++first;
    while (last > first && text[last - 1] == u' ') --last;
    return text.mid(first, last - first);
}

// Why an identification text cannot be sent, or an empty text when it can.
QString identTextProblem(const QString& text) {
    const switchlink::TextCells coded = switchlink::textCells(text);
    switch (coded.error) {
        case switchlink::TextCodingError::NotInGbk:
            return kNotInGbk;
        case switchlink::TextCodingError::TrailByteBelow0x80:
            return kNotSendable;
        case switchlink::TextCodingError::None:
            break;
    }
    // A single-byte character of 128 or more has no cell, yet the head counts it: the switch
    // would read the end bytes as text.
    if (coded.cells.size() != store::splitCharacters(text).size()) return kNotSendable;
    return {};
}

}  // namespace

SettingsHub::SettingsHub(shell::ConsoleContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    const shell::Scale scale = context.scale();
    shell::setUpScreen(this, shell::Screen::SettingsHub, QStringLiteral("设置"), scale, kScreenFont,
                       Role::ScreenBack, context.display);
    shell::addLabel(
        this, QStringLiteral("Label1"), QStringLiteral("系统管理"), {6888, 480, 1584, 417}, scale,
        {shell::kSongTi, 14.25, true},
        Look{Role::ScreenBack, Role::ScreenText, false, Qt::AlignHCenter | Qt::AlignTop});
    buildButtonRow();
    // Stacking, bottom to top: the clock confirmation may stay up under the prefix panel, whose
    // boxes must stay reachable; the identification panel overlaps the prefix panel's top margin
    // only.
    buildPasswordPanel();
    buildClockPanel();
    prefixPanel_ = new PrefixPanel(context, this);
    displayPanel_ = new DisplayPanel(context, this);
    buildIdentPanel();
    // Qt shows children together with their parent unless they were hidden explicitly, so without
    // this the panels would appear with the hub. The casts give the braced list a single element
    // type.
    for (QWidget* panel :
         {static_cast<QWidget*>(prefixPanel_), static_cast<QWidget*>(displayPanel_), passwordPanel_,
          clockPanel_, identPanel_})
        panel->hide();
    // Esc closes the panel a row button opened and gives the focus back to that button; only
    // with no such panel open does it leave the hub.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { escapePressed(); });
}

void SettingsHub::escapePressed() {
    // The order matters when two panels are up: the clock confirmation can stay under the prefix
    // panel, so the first Esc closes the prefixes, the second the confirmation, and a third leaves
    // the hub.
    const std::array<std::pair<QWidget*, const char*>, 4> openedByRow = {{
        {prefixPanel_, "Command5"},
        {passwordPanel_, "Command7"},
        {clockPanel_, "Command10"},
        {displayPanel_, "CommandDisplay"},
    }};
    for (const auto& [panel, opener] : openedByRow) {
        if (!panel->isVisible()) continue;
        // This route also wipes a typed password, which a plain hide() would leave in the box.
        if (panel == passwordPanel_)
            hidePasswordPanel();
        else
            panel->hide();
        // The names in the table must match those in buildButtonRow. If no button is found, the
        // panel still closes and the focus is left alone.
        if (auto* button = findChild<QPushButton*>(QString::fromLatin1(opener)))
            button->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    leave();
}

void SettingsHub::buildButtonRow() {
    const shell::Scale scale = context_.scale();
    struct RowButton {
        const char* name;
        const char* text;
        int left;
        std::function<void()> action;
    };
    const std::array<RowButton, 7> row = {{
        {"Command3", "设置类别", 2346, [this] { openEditor(Screen::CategoryEditor); }},
        {"Command4", "设置名称", 3889, [this] { openEditor(Screen::NameEditor); }},
        {"Command5", "设置字冠", 5449, [this] { openPrefixes(); }},
        {"Command7", "修改密码", 7009, [this] { openPassword(); }},
        {"Command10", "设置时间", 8569, [this] { setClock(); }},
        {"Command6", "通话记录", 10129, [this] { openEditor(Screen::CallRecords); }},
        {"Command11", "退出", 11629, [this] { leave(); }},
    }};
    for (const RowButton& b : row) {
        auto* button =
            shell::addButton(this, QString::fromLatin1(b.name), QString::fromUtf8(b.text),
                             {b.left, kRowTop, kRowButtonWidth, kRowButtonHeight}, scale, kRowFont,
                             Role::ButtonBack);
        // connect keeps its own copy of the action, so the local array may go out of scope when
        // this method ends.
        connect(button, &QPushButton::clicked, this, b.action);
    }
    // Maintenance screens and the display panel, in the free band under the panels, in the look
    // of the row above.
    const std::array<RowButton, 3> maintenance = {{
        {"CommandJournal", "事件记录", 5449, [this] { openEditor(Screen::Journal); }},
        {"CommandDisplay", "显示", 7009, [this] { openDisplay(); }},
        {"CommandLineMonitor", "线路监视", 8569, [this] { openEditor(Screen::LineMonitor); }},
    }};
    for (const RowButton& b : maintenance) {
        auto* button =
            shell::addButton(this, QString::fromLatin1(b.name), QString::fromUtf8(b.text),
                             {b.left, kMaintenanceTop, kRowButtonWidth, kRowButtonHeight}, scale,
                             kRowFont, Role::ButtonBack);
        connect(button, &QPushButton::clicked, this, b.action);
    }
}

void SettingsHub::buildPasswordPanel() {
    const shell::Scale scale = context_.scale();
    // Takes almost the same place as the clock panel, so openPassword hides that one and setClock
    // hides this one.
    passwordPanel_ = shell::addPanel(this, QStringLiteral("Picture3"), {5301, 3321, 5055, 975},
                                     scale, Role::LightPanelBack);
    shell::addLabel(passwordPanel_, QStringLiteral("Label4"), QStringLiteral("输入新密码"),
                    {480, 360, 1095, 375}, scale, kScreenFont,
                    Look{Role::LightPanelBack, {}, false, {}});
    passwordBox_ = shell::addTextBox(passwordPanel_, QStringLiteral("Text1"),
                                     {1680, 300, 1440, 342}, scale, kScreenFont);
    maskDigitsOnly(passwordBox_);
    passwordBox_->setAccessibleName(QStringLiteral("新密码"));
    auto* confirm =
        shell::addButton(passwordPanel_, QStringLiteral("Command1"), QStringLiteral("确定"),
                         {3240, 300, 1200, 342}, scale, kScreenFont, Role::ButtonBack);
    connect(confirm, &QPushButton::clicked, this, [this] { sendPassword(); });
    shell::pressOnEnter(passwordBox_, confirm);
}

void SettingsHub::buildClockPanel() {
    const shell::Scale scale = context_.scale();
    clockPanel_ = shell::addPanel(this, QStringLiteral("Picture5"), {5300, 3321, 5055, 975}, scale,
                                  Role::LightPanelBack);
    clockLabel_ =
        shell::addLabel(clockPanel_, QStringLiteral("Label10"), QStringLiteral("已设置日期和时间"),
                        {500, 360, 4000, 375}, scale, kScreenFont,
                        Look{Role::LightPanelBack, {}, false, Qt::AlignCenter});
}

void SettingsHub::buildIdentPanel() {
    const shell::Scale scale = context_.scale();
    identPanel_ = shell::addPanel(this, QStringLiteral("Picture4"), {3921, 2280, 7815, 855}, scale,
                                  std::nullopt, true);
    identBox_ = shell::addTextBox(identPanel_, QStringLiteral("Text16"), {360, 240, 5535, 375},
                                  scale, {shell::kSongTi, 14.25});
    // Unlike limitTyping, setMaxLength also cuts texts set by the program. It counts UTF-16 units,
    // so a character outside the basic plane uses two of the 30.
    identBox_->setMaxLength(kIdentMaxCharacters);
    auto* confirm =
        shell::addButton(identPanel_, QStringLiteral("Command9"), QStringLiteral("确定"),
                         {6000, 240, 1095, 375}, scale, kScreenFont);
    // Says why a text was not sent; the box keeps the text so it can be corrected.
    identStatus_ = shell::addLabel(identPanel_, QStringLiteral("Label11"), QString(),
                                   {360, 615, 5535, 225}, scale, {shell::kSongTi, 9});
    connect(confirm, &QPushButton::clicked, this, [this] { sendIdentText(); });
    identBox_->setAccessibleName(QStringLiteral("识别文本"));
    shell::pressOnEnter(identBox_, confirm);
}

// Leaves clockPanel_ as it is: setClock shows it right afterwards, openDisplay hides it in a step
// of its own, and openEditor lets a confirmation stand.
void SettingsHub::hidePanels() {
    prefixPanel_->hide();
    displayPanel_->hide();
    hidePasswordPanel();
}

void SettingsHub::openEditor(Screen screen) {
    hidePanels();
    context_.screens.showScreen(screen);
}

void SettingsHub::openDisplay() {
    hidePanels();
    clockPanel_->hide();
    displayPanel_->fill();
    displayPanel_->show();
    // identPanel_ is built later and so starts higher in the stack; raise() puts the display panel
    // on top.
    displayPanel_->raise();
    displayPanel_->focusChosen();
}

// Does not touch clockPanel_: a confirmation lies wholly behind this panel (3321 to 4296 within
// 2880 to 6675) and comes into view again when the prefixes close. fill() runs on each opening, so
// unsent edits give way to the values in context_.state.
void SettingsHub::openPrefixes() {
    displayPanel_->hide();
    prefixPanel_->show();
    hidePasswordPanel();
    prefixPanel_->fill();
    prefixPanel_->focusFirstBox();
}

void SettingsHub::openPassword() {
    prefixPanel_->hide();
    displayPanel_->hide();
    passwordPanel_->show();
    clockPanel_->hide();
    passwordBox_->clear();
    if (QApplication::mouseButtons() == Qt::NoButton) passwordBox_->setFocus();
}

void SettingsHub::hidePasswordPanel() {
    // A new password typed and not sent does not wait in the hidden box.
    passwordBox_->clear();
    passwordPanel_->hide();
}

void SettingsHub::sendPassword() {
    // passwordFrame decides whether the text is acceptable; there is no check here. On refusal the
    // rule takes the place of the typed text.
    const auto frame = switchlink::passwordFrame(context_.state.keyboardNo, passwordBox_->text());
    if (!frame) {
        passwordBox_->setText(kPasswordRule);
        return;
    }
    context_.link.send(*frame);
    // Overwriting the entry also means the password does not stay in the box once sent.
    passwordBox_->setText(kPasswordDone);
}

void SettingsHub::setClock() {
    // One reading serves both the frame and the confirmation, so the label shows what was sent.
    const QDateTime now = context_.clock.now();
    const auto frame = switchlink::clockFrame(context_.state.keyboardNo, now);
    // When clockFrame refuses the year, nothing goes out, and the panel shows the reason in place
    // of the time.
    if (frame) context_.link.send(*frame);
    hidePanels();
    clockPanel_->show();
    // The numbers are not padded: at 9:05 the label ends in 9时5分.
    const QString text = frame ? QStringLiteral("已设置调度机时间为%1时%2分")
                                     .arg(now.time().hour())
                                     .arg(now.time().minute())
                               : kYearOutOfRange;
    shell::setCaption(clockLabel_, text);
}

void SettingsHub::sendIdentText() {
    const QString text = trimSpaces(identBox_->text());
    // Writing the trimmed text back keeps the box equal to what is checked and sent.
    identBox_->setText(text);
    const QString problem = identTextProblem(text);
    // Set on success too: an empty problem clears the message of an earlier refusal.
    shell::setCaption(identStatus_, problem);
    if (!problem.isEmpty()) return;
    context_.link.sendPieces(switchlink::identTextPieces(text));
}

// Reached from the exit button and from Esc with no row panel open. The list holds the screens the
// buttons open, the hub itself, and also Overview, ExtensionTest and Statistics; a screen added to
// the buttons has to be added here to be unloaded as well. Keyboard is not in the list and is
// shown last.
void SettingsHub::leave() {
    context_.screens.unloadScreens({Screen::Overview, Screen::ExtensionTest, Screen::CallRecords,
                                    Screen::SettingsHub, Screen::CategoryEditor, Screen::NameEditor,
                                    Screen::Journal, Screen::LineMonitor, Screen::Statistics});
    context_.screens.showScreen(Screen::Keyboard);
}

}  // namespace management
