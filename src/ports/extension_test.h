// fomf4: asks the switch to test its lines and colours each port's number by the reported result.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

#include "shell/console_context.h"

class QLabel;
class QPushButton;
class QTimer;

namespace ports {

class PortGrid;

// Text colour for a test result, or nullopt when the result leaves the colour as it is.
std::optional<shell::Role> testResultColour(int result);

class ExtensionTest : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kResultTickMs = 500;

    explicit ExtensionTest(shell::ConsoleContext& context, QWidget* parent = nullptr);

    // The result tick: brings every cell's text colour into line with its port's result.
    void resultTick();

    int testPage() const { return testPage_; }
    PortGrid& grid() { return *grid_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void buildBar();
    void showNumbers();
    void sendTest(std::uint8_t a, std::uint8_t b, std::uint8_t c);
    void startTest();
    void testCell(int cell);
    void turnPage();
    void leave();

    shell::ConsoleContext& context_;
    PortGrid* grid_ = nullptr;
    int testPage_ = 0;
    QLabel* title_ = nullptr;        // Label4
    QPushButton* start_ = nullptr;   // Command1
    QPushButton* paging_ = nullptr;  // Command3
    QTimer* timer_ = nullptr;        // Timer1
};

}  // namespace ports
