#include "exit_dialog.h"

#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

#include "design.h"
#include "link/switch_password.h"

namespace shell {

namespace {

constexpr Twips kEntryAt{420, 360, 2415, 390};
constexpr Twips kConfirmAt{1020, 1020, 1215, 435};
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
}

void ExitDialog::confirm() {
    const bool right =
        switchlink::switchPasswordMatches(entry_->text(), state_.info.switchPassword);
    entry_->clear();
    if (right && end_) end_();
}

}  // namespace shell
