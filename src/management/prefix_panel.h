// Picture1 of the settings hub: the 24 dialling-prefix boxes, their check and the prefix frame.
#pragma once

#include <QWidget>
#include <array>

#include "prefix_fields.h"
#include "shell/console_context.h"

class QLabel;
class QLineEdit;

namespace management {

class PrefixPanel final : public QWidget {
  public:
    PrefixPanel(shell::ConsoleContext& context, QWidget* parent);

    // Shows the switch's numbering parameters as last reported and clears the status.
    void fill();
    // Marks every box that does not accept its text; sends the prefix frame only when none is
    // wrong.
    void confirm();
    // Puts the focus in the first box, when the panel was opened from the keyboard.
    void focusFirstBox();

  private:
    shell::ConsoleContext& context_;
    std::array<QLineEdit*, kPrefixFieldCount> boxes_{};
    QLabel* status_ = nullptr;
};

}  // namespace management
