// "线路监视", the line monitor: live decoded frames in and out, counters since start-up, pause,
// clear and saving the trace.
#pragma once

#include <QWidget>
#include <functional>

#include "line_recorder.h"
#include "shell/console_context.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace monitor {

// Asks where to save the trace; an empty answer cancels. Tests pass their own.
using TracePathChooser = std::function<QString(QWidget* parent, const QString& suggested)>;

class LineMonitorScreen final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kRefreshMs = 250;

    LineMonitorScreen(shell::ConsoleContext& context, LineRecorder& recorder,
                      TracePathChooser choosePath = {}, QWidget* parent = nullptr);
    ~LineMonitorScreen() override;

    // The refresh tick: new entries into the view (unless paused) and the counters.
    void refreshView();
    void setPaused(bool paused);
    void clear();
    // Saves the history; false when cancelled or the file cannot be written.
    bool saveTrace();

  private:
    void showStatus(const QString& text);

    shell::ConsoleContext& context_;
    LineRecorder& recorder_;
    TracePathChooser choosePath_;
    QLabel* counters_ = nullptr;
    QPlainTextEdit* view_ = nullptr;
    QPushButton* pause_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* timer_ = nullptr;
    qint64 shown_ = 0;
    bool paused_ = false;
};

void registerLineMonitorScreen(shell::ScreenRegistry& registry, shell::ConsoleContext& context,
                               LineRecorder& recorder);

}  // namespace monitor
