#include "exit_dialog.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

#include "design.h"
#include "display.h"
#include "file_dialogs.h"
#include "link/switch_password.h"

namespace shell {

namespace {

constexpr Twips kEntryAt{420, 360, 2415, 390};
// In the band above the box: the window title is not drawn where no window manager runs.
constexpr Twips kTitleAt{120, 45, 3105, 300};
constexpr Twips kConfirmAt{1020, 1020, 1215, 435};
constexpr Twips kMessageAt{120, 1500, 3105, 600};
constexpr Twips kSaveAsAt{2310, 1020, 960, 435};
const FontSpec kDialogFont{kSongTi, 10.5, false};

// Every typed character shows as "*", whatever the platform style would use.
class StarMaskStyle final : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

ExitDialog::ExitDialog(const switchlink::SwitchState& state, std::function<void()> end,
                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      state_(state),
      end_(std::move(end)) {
    setObjectName(QStringLiteral("duihua4"));
    setWindowTitle(QStringLiteral("退出需输入密码"));
    setModal(false);
    // Drawn at the design's size, the whole box grown by the text size the dispatcher chose.
    const Display* display = parent ? displayOf(parent) : nullptr;
    const double grow = display ? display->textFactor() : 1.0;
    const Scale unscaled{grow, grow};
    setFixedSize(scaledRect({0, 0, kWidthTwips, kHeightTwips}, unscaled).size());
    setAttribute(Qt::WA_StyledBackground, true);
    setBackColour(this, Role::ExitBack);

    addLabel(this, QStringLiteral("TitleLabel"), windowTitle(), kTitleAt, unscaled,
             FontSpec{kSongTi, 10.5, true},
             {Role::ExitBack, Role::ExitText, false, Qt::AlignCenter});
    entry_ =
        addTextBox(this, QStringLiteral("Text1"), kEntryAt, unscaled, kDialogFont, Qt::AlignCenter);
    auto* mask = new StarMaskStyle;
    mask->setParent(entry_);
    entry_->setStyle(mask);
    entry_->setEchoMode(QLineEdit::Password);
    entry_->setAccessibleName(QStringLiteral("退出密码"));
    confirm_ = addButton(this, QStringLiteral("Command1"), QStringLiteral("确  定"), kConfirmAt,
                         unscaled, kDialogFont, Role::ButtonBack);
    connect(confirm_, &QPushButton::clicked, this, &ExitDialog::confirm);
    // Enter in the box presses this button, and only this: answering the box's returnPressed as
    // well would try each entry twice, the second time with the emptied box.
    confirm_->setDefault(true);

    message_ =
        addLabel(this, QStringLiteral("Label2"), QString(), kMessageAt, unscaled, kDialogFont,
                 {Role::ExitBack, Role::ExitMessage, false, Qt::AlignLeft | Qt::AlignTop});
    message_->setWordWrap(true);
    saveAs_ = addButton(this, QStringLiteral("Command2"), QStringLiteral("另存话单"), kSaveAsAt,
                        unscaled, kDialogFont, Role::ButtonBack);
    saveAs_->hide();
    connect(saveAs_, &QPushButton::clicked, this, &ExitDialog::saveElsewhere);
    // Opens beside the records that could not be written, under the name they are kept by.
    chooseSavePath_ = [](QWidget* parent, const QString& directory) {
        FileDialogs dialogs;
        return dialogs.saveFileName(parent, QStringLiteral("另存话单"),
                                    QDir(directory).filePath(QStringLiteral("话单待写入.dat")));
    };
}

QString ExitDialog::unsavedRecordsText(int count) {
    return QStringLiteral("%1条话单无法写入，退出将丢失，请另存").arg(count);
}

QString ExitDialog::lostEventsText(int count) {
    return QStringLiteral("%1条事件无法保存，退出将丢失；再次输入密码退出").arg(count);
}

void ExitDialog::say(const QString& text) { setCaption(message_, text); }

void ExitDialog::showEvent(QShowEvent* event) {
    // Each opening starts over: the save button belongs to the try that found records unsaved.
    say(QString());
    saveAs_->hide();
    entry_->clear();
    eventsLostToldOf_ = 0;
    QDialog::showEvent(event);
}

void ExitDialog::hideEvent(QHideEvent* event) {
    // A password typed and left is not there for the next person.
    entry_->clear();
    QDialog::hideEvent(event);
}

bool ExitDialog::entryIsRight(const QString& entry) {
    if (state_.readDoneMark == switchlink::kReadDoneMark)
        return switchlink::switchPasswordMatches(entry, state_.info.switchPassword);
    // A read cut short may still have brought the system information, and the password with it.
    if (state_.info.passwordReported &&
        switchlink::switchPasswordMatches(entry, state_.info.switchPassword))
        return true;
    // Before the switch has been read there is no password to check; the installation's own code
    // stands in, so that a console without a switch can still be ended.
    if (!serviceCode_.isSet || !serviceCode_.isSet()) {
        say(kNoWayOutText);
        return false;
    }
    const bool right = serviceCode_.matches(entry);
    if (!right) say(kReadSwitchFirstText);
    return right;
}

void ExitDialog::confirm() {
    const bool right = entryIsRight(entry_->text());
    entry_->clear();
    if (right)
        endWhenRecordsAreSafe();
    else
        emit refused();
}

void ExitDialog::endWhenRecordsAreSafe() {
    const ExitSafety left = records_.secure ? records_.secure() : ExitSafety{};
    if (left.records > 0) {
        say(unsavedRecordsText(left.records));
        saveAs_->show();
        saveAs_->setFocus();
        return;
    }
    // Events that can be kept nowhere (the disk is full) are said once; the next right entry
    // ends all the same.
    if (left.events > 0 && left.events != eventsLostToldOf_) {
        eventsLostToldOf_ = left.events;
        say(lostEventsText(left.events));
        return;
    }
    if (end_) end_();
}

void ExitDialog::saveElsewhere() {
    const QString path = chooseSavePath_ ? chooseSavePath_(this, records_.directory) : QString();
    if (path.isEmpty()) return;
    if (!records_.saveTo || !records_.saveTo(path)) {
        say(kSaveFailedText);
        return;
    }
    if (end_) end_();
}

}  // namespace shell
