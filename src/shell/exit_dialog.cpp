#include "exit_dialog.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

#include "design.h"
#include "link/switch_password.h"

namespace shell {

namespace {

constexpr Twips kEntryAt{420, 360, 2415, 390};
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
    const Scale unscaled;
    setFixedSize(scaledRect({0, 0, kWidthTwips, kHeightTwips}, unscaled).size());
    setAttribute(Qt::WA_StyledBackground, true);
    setBackColour(this, QColor(0xC0, 0x40, 0x00));

    entry_ =
        addTextBox(this, QStringLiteral("Text1"), kEntryAt, unscaled, kDialogFont, Qt::AlignCenter);
    auto* mask = new StarMaskStyle;
    mask->setParent(entry_);
    entry_->setStyle(mask);
    entry_->setEchoMode(QLineEdit::Password);
    entry_->setAccessibleName(QStringLiteral("Text1"));
    confirm_ = addButton(this, QStringLiteral("Command1"), QStringLiteral("确  定"), kConfirmAt,
                         unscaled, kDialogFont, QColor(0xC0, 0xC0, 0xC0));
    connect(confirm_, &QPushButton::clicked, this, &ExitDialog::confirm);
    connect(entry_, &QLineEdit::returnPressed, this, &ExitDialog::confirm);

    message_ = addLabel(
        this, QStringLiteral("Label2"), QString(), kMessageAt, unscaled, kDialogFont,
        {QColor(0xC0, 0x40, 0x00), QColor(0xFF, 0xFF, 0x00), false, Qt::AlignLeft | Qt::AlignTop});
    message_->setWordWrap(true);
    saveAs_ = addButton(this, QStringLiteral("Command2"), QStringLiteral("另存话单"), kSaveAsAt,
                        unscaled, kDialogFont, QColor(0xC0, 0xC0, 0xC0));
    saveAs_->hide();
    connect(saveAs_, &QPushButton::clicked, this, &ExitDialog::saveElsewhere);
    chooseSavePath_ = [](QWidget* parent, const QString& directory) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("另存话单"), directory);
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
    eventsLostToldOf_ = 0;
    QDialog::showEvent(event);
}

bool ExitDialog::entryIsRight(const QString& entry) {
    if (state_.readDoneMark == switchlink::kReadDoneMark)
        return switchlink::switchPasswordMatches(entry, state_.info.switchPassword);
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
