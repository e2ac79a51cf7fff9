#include "exit_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "design.h"
#include "exit_password.h"

namespace shell {

namespace {

constexpr Twips kEntryAt{420, 360, 2415, 390};
constexpr Twips kConfirmAt{1020, 1020, 1215, 435};
const FontSpec kDialogFont{kSongTi, 10.5, false};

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
    entry_->setEchoMode(QLineEdit::Password);
    entry_->setStyleSheet(QStringLiteral("QLineEdit{lineedit-password-character: 42;}"));
    entry_->setAccessibleName(QStringLiteral("Text1"));
    confirm_ = addButton(this, QStringLiteral("Command1"), QStringLiteral("确  定"), kConfirmAt,
                         unscaled, kDialogFont, QColor(0xC0, 0xC0, 0xC0));
    connect(confirm_, &QPushButton::clicked, this, &ExitDialog::confirm);
}

void ExitDialog::confirm() {
    const bool right = exitPasswordMatches(entry_->text(), state_.info.switchPassword);
    entry_->clear();
    if (right && end_) end_();
}

}  // namespace shell
