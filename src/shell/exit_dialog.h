// `duihua4`: the exit dialog that ends the program only on the switch password.
#pragma once

#include <QDialog>
#include <functional>

#include "link/switch_state.h"

class QLineEdit;
class QPushButton;

namespace shell {

class ExitDialog final : public QDialog {
    Q_OBJECT
  public:
    // end runs when the password is right; the password is read from the state at each try.
    ExitDialog(const switchlink::SwitchState& state, std::function<void()> end,
               QWidget* parent = nullptr);

    static constexpr int kWidthTwips = 3345;
    static constexpr int kHeightTwips = 2145;

  private:
    void confirm();

    const switchlink::SwitchState& state_;
    std::function<void()> end_;
    QLineEdit* entry_;
    QPushButton* confirm_;
};

}  // namespace shell
