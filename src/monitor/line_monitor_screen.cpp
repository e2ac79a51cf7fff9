/*
 * Shows the recorder's entries as a scrolling list with counters above it. Opening the screen
 * starts the capture and closing it ends it, so the recorder must outlive the screen. A timer
 * calls refreshView, which pulls whatever was captured since the last look; the recorder never
 * calls the screen. The link between them is shown_, the value of the recorder's capturedTotal at
 * the last refresh, and it has to be reset whenever the recorder is cleared.
 */
#include "line_monitor_screen.h"

#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "shell/design.h"
#include "shell/screen_keys.h"

namespace monitor {

namespace {

using shell::FontSpec;
using shell::Look;

const FontSpec kScreenFont{shell::kSongTi, 10.5};
const FontSpec kButtonFont{shell::kSongTi, 12};

}  // namespace

// Without a chooser, saving falls back to the console's own file dialog. The fallback reaches it
// through this, so it is valid only while the screen exists.
LineMonitorScreen::LineMonitorScreen(shell::ConsoleContext& context, LineRecorder& recorder,
                                     TracePathChooser choosePath, QWidget* parent)
    : QWidget(parent),
      context_(context),
      recorder_(recorder),
      choosePath_(choosePath ? std::move(choosePath)
                             : TracePathChooser([this](QWidget* parent, const QString& suggested) {
                                   return context_.fileDialogs.saveFileName(
                                       parent, QStringLiteral("保存线路记录"), suggested);
                               })),
      timer_(new QTimer(this)) {
    const shell::Scale scale = context.scale();
    shell::setUpScreen(this, shell::Screen::LineMonitor, QStringLiteral("线路监视"), scale,
                       kScreenFont, shell::Role::ScreenBack, context.display);
    shell::addLabel(this, QStringLiteral("Label1"), QStringLiteral("线路监视"),
                    {6888, 480, 1584, 417}, scale, {shell::kSongTi, 14.25, true},
                    Look{shell::Role::ScreenBack, shell::Role::ScreenText, false,
                         Qt::AlignHCenter | Qt::AlignTop});
    counters_ = shell::addLabel(this, QStringLiteral("LabelCounters"), QString(),
                                {360, 1000, 14640, 1300}, scale, kScreenFont,
                                Look{shell::Role::ScreenBack, shell::Role::ScreenText, false,
                                     Qt::AlignLeft | Qt::AlignTop});
    counters_->setWordWrap(true);

    view_ = new QPlainTextEdit(this);
    view_->setObjectName(QStringLiteral("TextFrames"));
    view_->setAccessibleName(QStringLiteral("收发帧"));
    view_->setReadOnly(true);
    // Tab would otherwise be kept by the text box; this lets the keyboard user move on to the
    // buttons.
    view_->setTabChangesFocus(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The same limit as the recorder's history, with one line for each entry, so the view drops
    // its oldest lines as the recorder does.
    view_->setMaximumBlockCount(LineRecorder::kHistoryLimit);
    shell::scaleLayout(view_, {360, 2400, 14640, 6600}, scale, kScreenFont);

    status_ = shell::addLabel(this, QStringLiteral("LabelStatus"), QString(),
                              {360, 9240, 5400, 375}, scale, kScreenFont,
                              Look{shell::Role::ScreenBack, shell::Role::ScreenText, false,
                                   Qt::AlignLeft | Qt::AlignVCenter});
    pause_ = shell::addButton(this, QStringLiteral("CommandPause"), QStringLiteral("暂停"),
                              {5880, 9130, 1386, 596}, scale, kButtonFont, shell::Role::ButtonBack);
    auto* clearButton =
        shell::addButton(this, QStringLiteral("CommandClear"), QStringLiteral("清除"),
                         {7440, 9130, 1386, 596}, scale, kButtonFont, shell::Role::ButtonBack);
    auto* save =
        shell::addButton(this, QStringLiteral("CommandSave"), QStringLiteral("保存"),
                         {9000, 9130, 1386, 596}, scale, kButtonFont, shell::Role::ButtonBack);
    auto* back =
        shell::addButton(this, QStringLiteral("CommandBack"), QStringLiteral("返回系统管理"),
                         {11629, 9130, 2200, 596}, scale, kButtonFont, shell::Role::ButtonBack);
    connect(pause_, &QPushButton::clicked, this, [this] { setPaused(!paused_); });
    connect(clearButton, &QPushButton::clicked, this, &LineMonitorScreen::clear);
    connect(save, &QPushButton::clicked, this, &LineMonitorScreen::saveTrace);
    connect(back, &QPushButton::clicked, this, [this] {
        context_.screens.unloadScreens({shell::Screen::LineMonitor});
        context_.screens.showScreen(shell::Screen::SettingsHub);
    });
    shell::leaveOnEscape(this, back);

    // Capturing must start before the first refresh: it empties the history and sets the total to
    // 0, which matches the initial shown_.
    recorder_.setCapturing(true);
    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, this, &LineMonitorScreen::refreshView);
    timer_->start();
    // Fills in the counters at once instead of leaving them blank until the first tick.
    refreshView();
}

// Ends the capture and with it the stored history; the recorder goes on counting.
LineMonitorScreen::~LineMonitorScreen() { recorder_.setCapturing(false); }

void LineMonitorScreen::refreshView() {
    const qint64 backlog = context_.link.port().bytesAvailable();
    shell::setCaption(counters_,
                      recorder_.countersText() + QStringLiteral("  接收积压：%1字节").arg(backlog));
    // The counters above are updated even while paused. Leaving shown_ untouched here is what lets
    // the view catch up afterwards.
    if (paused_) return;
    const auto& history = recorder_.history();
    // The total also counts entries the history has already dropped. With shown_ at 100 and a
    // total of 12100 there are 12000 new entries, but only the 10000 still held can be shown. The
    // limit also keeps end() - fresh within the deque.
    const qint64 fresh =
        std::min<qint64>(recorder_.capturedTotal() - shown_, static_cast<qint64>(history.size()));
    // Taken from the total rather than advanced by fresh, so that dropped entries are not counted
    // as new on the next tick.
    shown_ = recorder_.capturedTotal();
    // Appending an empty string would still add a blank line to the view.
    if (fresh <= 0) return;
    QStringList lines;
    for (auto it = history.end() - fresh; it != history.end(); ++it)
        lines << recorder_.traceLine(*it);
    // One append for the whole batch spares the view an update for each line.
    view_->appendPlainText(lines.join(QLatin1Char('\n')));
}

// Pausing holds back only the view; the recorder keeps capturing. paused_ has to change before the
// refresh at the end, which would otherwise return early and leave the missed entries until the
// next tick.
void LineMonitorScreen::setPaused(bool paused) {
    paused_ = paused;
    shell::setCaption(pause_, paused ? QStringLiteral("继续") : QStringLiteral("暂停"));
    showStatus(paused ? QStringLiteral("已暂停，记录继续") : QString());
    if (!paused) refreshView();
}

void LineMonitorScreen::clear() {
    recorder_.clear();
    view_->clear();
    // The recorder's total has just gone back to 0. Were shown_ left at 500, five new entries
    // would give 5 - 500, and the view would skip them.
    shown_ = 0;
    showStatus(QStringLiteral("已清除"));
}

bool LineMonitorScreen::saveTrace() {
    // One reading of the clock serves the file name, the heading of the trace and the journal
    // event, so the three agree.
    const QDateTime now = context_.clock.now();
    const QString suggested =
        QStringLiteral("线路记录-%1.txt").arg(now.toString(QStringLiteral("yyyyMMdd-hhmmss")));
    const QString path = choosePath_(this, suggested);
    if (path.isEmpty()) return false;
    // The qualification is needed, because the member function of the same name hides the free
    // one. The text is built after the path is chosen, so entries captured in the meantime are
    // included.
    const bool saved = monitor::saveTrace(recorder_.traceText(now), path);
    // Only a completed export goes into the journal; a cancelled or failed one leaves no event.
    if (saved)
        context_.events.record({now,
                                journal::EventKind::Exported,
                                journal::kNoPort,
                                {},
                                {},
                                QStringLiteral("线路记录 到 %1").arg(path)});
    showStatus(saved ? QStringLiteral("已保存 %1 条到 %2").arg(recorder_.history().size()).arg(path)
                     : QStringLiteral("保存失败：无法写入 %1").arg(path));
    return saved;
}

void LineMonitorScreen::showStatus(const QString& text) { shell::setCaption(status_, text); }

// The factory keeps references to context and recorder, so both must live as long as the registry
// may create the screen. The empty chooser selects the file dialog.
void registerLineMonitorScreen(shell::ScreenRegistry& registry, shell::ConsoleContext& context,
                               LineRecorder& recorder) {
    registry.registerScreen(shell::Screen::LineMonitor, [&context, &recorder](QWidget* parent) {
        return new LineMonitorScreen(context, recorder, {}, parent);
    });
}

}  // namespace monitor
