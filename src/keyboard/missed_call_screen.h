// The missed-call list fomf5: the 24 newest calls that rang out unanswered, oldest at the top.
#pragma once

#include <QWidget>
#include <array>

#include "shell/console_context.h"

class QLabel;

namespace keyboard {

class MissedCallScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit MissedCallScreen(shell::ConsoleContext& context, QWidget* parent = nullptr);

    // Brings the labels in line with the list the frame dispatcher keeps.
    void refresh();

  protected:
    // The host shows the list again after every addition, so each showing refreshes it.
    void showEvent(QShowEvent* event) override;

  private:
    shell::ConsoleContext& context_;
    std::array<QLabel*, switchlink::kMissedCallCapacity> entries_{};
};

}  // namespace keyboard
