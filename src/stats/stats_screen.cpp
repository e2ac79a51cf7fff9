/*
 * Shows call figures as a totals line and four charts, and saves them as a picture or as CSV. A
 * count runs as a job: run reads and counts this console's file, or hands over to runRoom, which
 * waits for the server's rows and counts those. When the job ends well, showStats keeps the
 * figures in shown_ and rebuilds the charts, and the caller then notes whether they are the
 * room's. Saving works from what was last shown, so a count must have succeeded first. A change of
 * display redraws the kept figures without counting again.
 */
#include "stats_screen.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSaveFile>
#include <QValueAxis>
#include <cmath>

#include "jobs/awaited_answer.h"
#include "jobs/progress_job.h"
#include "shell/screen_keys.h"
#include "store/csv_writer.h"

namespace stats {

namespace {

using shell::Role;

const shell::FontSpec kScreenFont{shell::kSongTi, 10.5};
const shell::FontSpec kTitleFont{shell::kSongTi, 14.25, true};
const shell::Look kWhiteText{{}, Role::ScreenText, false, Qt::AlignLeft | Qt::AlignVCenter};
const QString kTitle = QStringLiteral("话务统计");
// The most days for which the day chart labels its bars with the day number alone.
constexpr int kMaxLabelledDays = 31;

// Hours are neither padded nor wrapped at 24: 3725 seconds give 1:02:05, and 90000 give 25:00:00.
QString durationText(qint64 seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Charts keep Qt's own light theme in the standard scheme; the others draw them dark, in the
// scheme's chart ground and text, with bars in a colour that stands out from that ground.
void themeChart(QChart* chart, const look::Scheme& scheme) {
    if (scheme.charts == look::ChartLook::Light) {
        // Setting a theme overwrites colours already given to the chart, so one that is light
        // already is left alone.
        if (chart->theme() != QChart::ChartThemeLight) chart->setTheme(QChart::ChartThemeLight);
        return;
    }
    chart->setTheme(QChart::ChartThemeDark);
}

// Lays the scheme's colours over the dark theme. It must follow themeChart, which would overwrite
// them, and it reaches only the axes and series already in the chart.
void colourChart(QChart* chart, const look::Scheme& scheme) {
    if (scheme.charts == look::ChartLook::Light) return;
    const QColor ground = QColor::fromRgb(scheme.colour(Role::ChartBack));
    const QColor ink = QColor::fromRgb(scheme.paint(Role::ChartBack).text);
    chart->setBackgroundBrush(ground);
    // Without a plot area of its own, the chart's ground shows behind the bars too.
    chart->setPlotAreaBackgroundVisible(false);
    chart->setTitleBrush(ink);
    for (QAbstractAxis* axis : chart->axes()) {
        axis->setLabelsBrush(ink);
        axis->setLinePenColor(ink);
        axis->setGridLineColor(QColor::fromRgb(scheme.colour(Role::FrameLine)));
    }
    // setBars puts a single set in each chart, so one colour for every set loses no distinction.
    for (QAbstractSeries* series : chart->series())
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(series))
            for (QBarSet* set : bars->barSets())
                set->setColor(QColor::fromRgb(scheme.colour(Role::KeyDispatcher)));
}

// Makes a view with an empty chart, which stands until the first figures arrive. setBars later
// swaps the chart but keeps the view, so the names, the smoothing and the focus policy set here
// last.
QChartView* addChartView(QWidget* parent, const QString& name, const QString& accessible) {
    auto* chart = new QChart;
    themeChart(chart, shell::schemeOf(parent));
    colourChart(chart, shell::schemeOf(parent));
    auto* view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setAccessibleName(accessible);
    // The drawing area inside is what a screen reader meets: it carries the chart's name.
    view->viewport()->setAccessibleName(accessible);
    view->setRenderHint(QPainter::Antialiasing);
    // Neither Tab nor a click gives a chart the keyboard focus.
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

// The chart cuts a category label that is taller than its share of the axis down to "…". A
// top-ten chart at 1024x768 gives each caller about 20 pixels: its labels get a compact font
// (digits need no CJK line height) sized to the share, so that every number stays whole.
void fitCategoryLabels(QChart* chart, QAbstractAxis* axis, int count) {
    constexpr qreal kLabelPadding = 4;  // the chart's space above and below each label
    constexpr int kLargestPixels = 13;
    constexpr int kSmallestPixels = 7;
    // Runs whenever the chart has laid out its plot area, because the height each label may take
    // is known only then.
    const auto fit = [axis, count](const QRectF& plot) {
        // With no callers there is nothing to label, and the division below would be by zero.
        if (count == 0 || plot.height() <= 0) return;
        // Ten callers in a plot 200 pixels high leave 200 / 10 - 8 = 12 pixels for each label's
        // text.
        const qreal share = plot.height() / count - 2 * kLabelPadding;
        QFont font(QStringLiteral("DejaVu Sans"));
        int pixels = kLargestPixels;
        // Tries 13 pixels down to 8 and stops at the first that fits; 7 is taken untested when
        // none does.
        for (; pixels > kSmallestPixels; --pixels) {
            font.setPixelSize(pixels);
            if (QFontMetricsF(font).height() <= share) break;
        }
        font.setPixelSize(pixels);
        // A new font can make the chart lay itself out again and so call this once more; setting
        // it only when it differs ends that round.
        if (axis->labelsFont() != font) axis->setLabelsFont(font);
    };
    // With the axis as context object, the connection ends when the axis is deleted. setBars makes
    // a new chart and axis each time and so connects afresh.
    QObject::connect(chart, &QChart::plotAreaChanged, axis, fit);
}

// Replaces the chart's content by one series of bars with the given category labels.
void setBars(QChartView* view, const QString& title, const QStringList& labels,
             const QVector<qreal>& values, bool horizontal) {
    auto* chart = new QChart;
    const look::Scheme& scheme = shell::schemeOf(view);
    // The theme goes on first and colourChart comes near the end, once the axes and the series
    // exist for it to colour.
    themeChart(chart, scheme);
    chart->setTitle(title);
    chart->legend()->hide();
    auto* set = new QBarSet(title);
    for (qreal v : values) *set << v;
    QAbstractBarSeries* series = horizontal
                                     ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                     : static_cast<QAbstractBarSeries*>(new QBarSeries);
    series->append(set);
    chart->addSeries(series);
    QAbstractAxis* categories = nullptr;
    // Horizontal charts name every bar, as the top lists hold at most ten callers. Vertical ones
    // do so for up to 12 bars.
    if (horizontal || labels.size() <= 12) {
        auto* named = new QBarCategoryAxis;
        named->append(labels);
        categories = named;
    } else {
        // A label under every bar would be cut to "...": every few bars get one, placed under
        // the bar itself (bars stand at 0, 1, 2, ...).
        auto* sparse = new QCategoryAxis;
        sparse->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // Half a unit beyond the first and the last bar leaves room for their full width: 24 hours
        // span -0.5 to 23.5.
        sparse->setRange(-0.5, labels.size() - 0.5);
        // Rounding up keeps the labels to 12 at most: 24 hours label every 2nd bar, 31 days every
        // 3rd (31 / 12 = 2.58), 365 days every 31st.
        const int every = static_cast<int>(std::ceil(labels.size() / 12.0));
        for (int i = 0; i < labels.size(); i += every) sparse->append(labels[i], i);
        sparse->setGridLineVisible(false);
        categories = sparse;
    }
    auto* values_axis = new QValueAxis;
    values_axis->setLabelFormat(QStringLiteral("%.0f"));
    qreal top = 0;
    for (qreal v : values) top = std::max(top, v);
    // Whole-number ticks only: a count of 1.5 calls means nothing.
    const qreal step = std::max<qreal>(1, std::ceil(top / 5));
    // The axis ends on a whole step at or above the tallest bar: a top of 23 gives steps of 5 up
    // to 25, a top of 3 gives steps of 1 up to 3. With no calls it runs from 0 to 1, so the range
    // is never empty.
    values_axis->setRange(0, std::max<qreal>(step, std::ceil(top / step) * step));
    // Dynamic ticks count from the anchor by the interval. Fixed ones would split the range into a
    // set number of parts, which could fall between whole numbers.
    values_axis->setTickType(QValueAxis::TicksDynamic);
    values_axis->setTickAnchor(0);
    values_axis->setTickInterval(step);
    chart->addAxis(categories, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(values_axis, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    // A series can be attached only to an axis that is in the same chart already, so both addAxis
    // calls come first.
    series->attachAxis(categories);
    series->attachAxis(values_axis);
    // Connected before the chart enters the view, so that the layout which follows sizes the
    // labels.
    if (horizontal) fitCategoryLabels(chart, categories, static_cast<int>(labels.size()));
    colourChart(chart, scheme);
    // setChart takes ownership of the new chart but leaves the old one to the caller. The old
    // chart is deleted only after the swap, so the view never holds a deleted one, and its series
    // and axes go with it.
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

}  // namespace

StatsScreen::StatsScreen(QString huadanPath, QDate today, const shell::Scale& scale,
                         SaveFileChooser chooser, QWidget* parent, central::RoomQueries* room)
    : QWidget(parent),
      huadanPath_(std::move(huadanPath)),
      chooser_(std::move(chooser)),
      room_(room) {
    // Without a chooser from the caller the screen uses its own file dialogs. The function may
    // hold this because it is stored in a member and ends with the screen.
    if (!chooser_)
        chooser_ = [this](const QString& title, const QString& suggested) {
            return fileDialogs_.saveFileName(this, title, suggested);
        };
    // Creates the widgets that the lines below fill, so it has to come first.
    build(scale);
    from_->setDate(today);
    to_->setDate(today);
    // The month holding today is preset, but nothing is counted until run is called.
    kind_->setCurrentIndex(static_cast<int>(PeriodKind::Month));
    // Sets the end date's state whether or not the line above caused a change signal.
    periodKindChanged();
}

void StatsScreen::build(const shell::Scale& scale) {
    setObjectName(QStringLiteral("huawutongji"));
    setWindowTitle(kTitle);
    setAccessibleName(kTitle);
    shell::scaleLayout(this, shell::kScreenArea, scale);
    setFont(shell::scaledFont(kScreenFont, scale));
    // Loaded as a module with the scale only: it follows the display of the window it is in.
    if (shell::Display* display = shell::displayOf(this)) shell::followDisplay(this, *display);
    shell::setBackColour(this, Role::ScreenBack);
    setAttribute(Qt::WA_StyledBackground);

    shell::addLabel(this, QStringLiteral("Label1"), kTitle, {6500, 120, 2400, 420}, scale,
                    kTitleFont, {{}, Role::ScreenText, false, Qt::AlignCenter});
    shell::addLabel(this, QStringLiteral("Label2"), QStringLiteral("统计时段"),
                    {300, 660, 1000, 360}, scale, kScreenFont, kWhiteText);
    kind_ = shell::addCombo(this, QStringLiteral("periodKind"), {1300, 640, 1100, 400}, scale,
                            kScreenFont);
    // The items stand in the order of PeriodKind, because the index is cast to that type and back.
    // A new kind needs its item at the same place.
    kind_->addItems({QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("年"),
                     QStringLiteral("起止日期")});
    kind_->setAccessibleName(QStringLiteral("统计时段"));
    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    from_ = new QDateEdit(this);
    from_->setObjectName(QStringLiteral("fromDate"));
    from_->setAccessibleName(QStringLiteral("起始日期"));
    from_->setDisplayFormat(dateFormat);
    shell::scaleLayout(from_, {2550, 640, 1700, 400}, scale, kScreenFont);
    shell::addLabel(this, QStringLiteral("Label3"), QStringLiteral("至"), {4300, 660, 300, 360},
                    scale, kScreenFont, kWhiteText);
    to_ = new QDateEdit(this);
    to_->setObjectName(QStringLiteral("toDate"));
    to_->setAccessibleName(QStringLiteral("终止日期"));
    to_->setDisplayFormat(dateFormat);
    shell::scaleLayout(to_, {4650, 640, 1700, 400}, scale, kScreenFont);
    shell::addLabel(this, QStringLiteral("Label4"), QStringLiteral("主叫号码"),
                    {6550, 660, 1000, 360}, scale, kScreenFont, kWhiteText);
    calling_ = shell::addTextBox(this, QStringLiteral("callingNumber"), {7550, 640, 1300, 400},
                                 scale, kScreenFont);
    calling_->setAccessibleName(QStringLiteral("主叫号码"));
    // One row of the table below. Its left edges are 1450 apart and the buttons 1300 wide, which
    // leaves a gap of 150 between neighbours.
    struct ButtonSpec {
        const char* name;
        QString text;
        int left;
        std::function<void()> action;
    };
    const ButtonSpec buttons[] = {
        {"runStats", QStringLiteral("统计"), 9050, [this] { run(); }},
        {"saveCharts", QStringLiteral("保存图表"), 10500, [this] { saveCharts(); }},
        {"saveFigures", QStringLiteral("保存数据"), 11950, [this] { saveFigures(); }},
        {"closeStats", QStringLiteral("关闭"), 13400, [this] { close(); }},
    };
    for (const ButtonSpec& b : buttons) {
        auto* button = shell::addButton(this, QString::fromLatin1(b.name), b.text,
                                        {b.left, 620, 1300, 440}, scale, kScreenFont);
        connect(button, &QPushButton::clicked, this, b.action);
        if (button->objectName() == QStringLiteral("closeStats"))
            shell::leaveOnEscape(this, button);
    }
    totals_ = shell::addLabel(this, QStringLiteral("totals"), QString(), {300, 1150, 14700, 360},
                              scale, kScreenFont, kWhiteText);
    message_ = shell::addLabel(this, QStringLiteral("tishi"), QString(), {300, 1520, 14700, 360},
                               scale, kScreenFont, {{}, Role::ScreenNote, false, Qt::AlignLeft});
    charts_ = shell::addPanel(this, QStringLiteral("charts"), {300, 1950, 14760, 8400}, scale,
                              Role::ChartBack);
    charts_->setAccessibleName(QStringLiteral("图表"));
    // The grid fills the panel that saveCharts grabs, so whatever is placed in it also appears in
    // the saved picture.
    auto* grid = new QGridLayout(charts_);
    grid->setContentsMargins(0, 0, 0, 0);
    perDay_ = addChartView(charts_, QStringLiteral("perDayChart"), QStringLiteral("每日通话次数"));
    perHour_ =
        addChartView(charts_, QStringLiteral("perHourChart"), QStringLiteral("每小时通话次数"));
    topCount_ = addChartView(charts_, QStringLiteral("topCountChart"),
                             QStringLiteral("通话次数最多的主叫号码"));
    topTalk_ = addChartView(charts_, QStringLiteral("topTalkChart"),
                            QStringLiteral("通话时长最长的主叫号码"));
    grid->addWidget(perDay_, 0, 0);
    grid->addWidget(perHour_, 0, 1);
    grid->addWidget(topCount_, 1, 0);
    grid->addWidget(topTalk_, 1, 1);
    // scope_ is created only when there is a room to ask, so the other methods test it for null
    // before reading it.
    if (room_) {
        // Left of the title: this console's records, or the room's.
        shell::addLabel(this, QStringLiteral("LabelScope"), QStringLiteral("范围"),
                        {300, 140, 1000, 360}, scale, kScreenFont, kWhiteText);
        scope_ = shell::addCombo(this, QStringLiteral("ComboScope"), {1300, 120, 1800, 400}, scale,
                                 kScreenFont);
        // Index 1 means the room: run and saveFigures compare against that number, so the order of
        // these items matters.
        scope_->addItems({QStringLiteral("本台"), QStringLiteral("全部调度台")});
        scope_->setAccessibleName(QStringLiteral("范围"));
        setTabOrder(scope_, kind_);
    }
    shell::onDisplayChange(this, [this] {
        // Existing figures are drawn anew through showStats, since setBars takes its colours from
        // the scheme in force. Before the first count there are only the empty charts to recolour.
        if (haveFigures_) {
            showStats(shown_);
            return;
        }
        for (QChartView* view : {perDay_, perHour_, topCount_, topTalk_}) {
            themeChart(view->chart(), shell::schemeOf(view));
            colourChart(view->chart(), shell::schemeOf(view));
        }
    });
    // Connected only now that to_ exists, because periodKindChanged uses it.
    connect(kind_, &QComboBox::currentIndexChanged, this, &StatsScreen::periodKindChanged);
    connect(calling_, &QLineEdit::returnPressed, this, &StatsScreen::run);
    setTabOrder(kind_, from_);
    setTabOrder(from_, to_);
    setTabOrder(to_, calling_);
}

// The end date matters for a free range alone; the other kinds derive their end from the start
// date. The field is disabled but not cleared, so its date is still there when the range is chosen
// again.
void StatsScreen::periodKindChanged() {
    const bool range = kind_->currentIndex() == static_cast<int>(PeriodKind::Range);
    to_->setEnabled(range);
}

// Fills in the fields without counting; run has to be called afterwards for the figures to follow.
void StatsScreen::setQuery(PeriodKind kind, QDate from, QDate to, const QString& calling) {
    kind_->setCurrentIndex(static_cast<int>(kind));
    from_->setDate(from);
    // A date field ignores an invalid date and would keep its earlier one, so a missing end
    // becomes the start date.
    to_->setDate(to.isValid() ? to : from);
    calling_->setText(calling);
}

StatsQuery StatsScreen::currentQuery() const {
    const auto kind = static_cast<PeriodKind>(kind_->currentIndex());
    // For a day, a month or a year periodOf disregards the end date, so whatever stands in the
    // disabled field has no effect.
    return {periodOf(kind, from_->date(), to_->date()), calling_->text().trimmed()};
}

QString StatsScreen::messageText() const { return message_->text(); }

void StatsScreen::run() {
    // The query is read once, at the start, so later changes to the fields do not reach a count
    // already running.
    const StatsQuery query = currentQuery();
    if (scope_ && scope_->currentIndex() == 1) {
        runRoom(query);
        return;
    }
    // The counting function gets copies of the path and the query instead of this, so it touches
    // no member of the window.
    const QString path = huadanPath_;
    shell::setCaption(message_, QStringLiteral("正在统计……"));
    jobs::runJob<std::optional<CallStats>>(
        this, QStringLiteral("正在统计"),
        [path, query](jobs::JobControl& control) -> std::optional<CallStats> {
            const auto records = records::readCallRecordFile(path);
            // An empty result tells an unreadable file from one without calls, which gives figures
            // of zero.
            if (!records) return std::nullopt;
            // The answer of report goes back to computeStats, where false stops the count.
            return computeStats(*records, query, [&control](qint64 done, qint64 total) {
                return control.report(done, total);
            });
        },
        [this](const std::optional<CallStats>& result) {
            // Failure and cancelling change only the message: the earlier figures and charts stay
            // in place and can still be saved.
            if (!result) {
                shell::setCaption(message_, QStringLiteral("话单文件无法读取，没有统计"));
            } else if (result->cancelled) {
                shell::setCaption(message_, QStringLiteral("统计已取消"));
            } else {
                showStats(*result);
                // saveFigures chooses the CSV layout by shownRoom_, so it has to change together
                // with shown_.
                shownRoom_ = false;
                shownConsoles_.clear();
            }
            // Sent on every outcome, so whoever waits for it also hears of a failed or cancelled
            // count.
            emit finished();
        });
}

// The room's calls come from the server, each call once; the figures are the same as for this
// console's file, and the message line gives the calls of each console. The wait for the server
// and the counting run as a job: a server that does not answer can be given up on.
void StatsScreen::runRoom(const StatsQuery& query) {
    // What the job hands back. ok means something only when answered is true, and the figures only
    // when both are.
    struct RoomFigures {
        bool answered = false;  // false: cancelled
        bool ok = false;        // the server could be asked
        CallStats all;
        QVector<ConsoleFigure> consoles;
    };
    using Answer = std::pair<QVector<central::RoomCallRecord>, bool>;
    // Both the server's callback and the job hold the answer, so a reply that comes after the wait
    // was given up still has somewhere to go.
    auto answer = jobs::makeAwaitedAnswer<Answer>();
    // The question goes out before the job starts; the job then only waits for the rows and counts
    // them.
    room_->callRecords(query.period.from, query.period.to,
                       [answer](const QVector<central::RoomCallRecord>& rows, bool ok) {
                           answer->give({rows, ok});
                       });
    shell::setCaption(message_, QStringLiteral("正在统计全部调度台……"));
    jobs::runJob<RoomFigures>(
        this, QStringLiteral("正在统计全部调度台"),
        [answer, query](jobs::JobControl& control) {
            RoomFigures figures;
            std::optional<Answer> got = answer->take(control);
            // No value means that the wait was cancelled, and answered is still false.
            if (!got) return figures;
            figures.answered = true;
            figures.ok = got->second;
            if (!figures.ok) return figures;
            const QVector<central::RoomCallRecord>& rows = got->first;
            QVector<records::NumberedRecord> numbered;
            numbered.reserve(rows.size());
            // Each console's share is counted by the same rules as the whole, so that the
            // shares add up to it.
            QMap<std::pair<int, QString>, QVector<records::NumberedRecord>> byConsole;
            for (qsizetype i = 0; i < rows.size(); ++i) {
                // Rows are numbered from 1 in the order received, because 0 in longestRecord
                // stands for no call. For the room, the longest call's number is therefore its
                // place in this list.
                numbered.push_back({i + 1, rows[i].record});
                // With the keyboard number first in the key, the map yields the consoles by number
                // and then by name. Two consoles with the same number but different names stay
                // apart.
                byConsole[{rows[i].keyboard, rows[i].console}].push_back(numbered.back());
            }
            figures.all = computeStats(numbered, query, [&control](qint64 done, qint64 total) {
                return control.report(done, total);
            });
            // A count stopped midway holds partial figures, so it is reported like a wait that was
            // given up and never shown.
            if (figures.all.cancelled) {
                figures.answered = false;
                return figures;
            }
            for (auto it = byConsole.cbegin(); it != byConsole.cend(); ++it) {
                // This pass has no progress function and so cannot be cancelled. A console whose
                // calls all fall outside the query is left out of the list.
                const int calls = computeStats(it.value(), query).calls;
                if (calls > 0) figures.consoles.push_back({it.key().second, it.key().first, calls});
            }
            return figures;
        },
        [this](const RoomFigures& figures) {
            if (!figures.answered) {
                shell::setCaption(message_, QStringLiteral("统计已取消"));
            } else if (!figures.ok) {
                shell::setCaption(message_, QStringLiteral("中心数据库未连接，没有统计"));
            } else {
                // showStats goes first because it writes the message line too, which the list of
                // consoles then takes over.
                showStats(figures.all);
                shownRoom_ = true;
                shownConsoles_ = figures.consoles;
                QStringList consoles;
                for (const ConsoleFigure& c : figures.consoles)
                    consoles << QStringLiteral("%1 %2 次")
                                    .arg(central::consoleLabel(c.keyboard))
                                    .arg(c.calls);
                shell::setCaption(message_,
                                  QStringLiteral("全部调度台（同一通话只计一次）：") +
                                      (consoles.isEmpty() ? QStringLiteral("无通话")
                                                          : consoles.join(QStringLiteral("　"))));
            }
            emit finished();
        });
}

void StatsScreen::showStats(const CallStats& s) {
    // On a display change s is shown_ itself, and the assignment changes nothing.
    shown_ = s;
    haveFigures_ = true;
    const QString iso = QStringLiteral("yyyy-MM-dd");
    // The average is rounded to whole seconds here, while the CSV keeps one decimal: 3 calls of
    // 100 seconds in total show 0:00:33 here and 33.3 there.
    QString totals = QStringLiteral("%1 至 %2　通话 %3 次　总时长 %4　平均 %5　最长 %6　外线 %7 次")
                         .arg(s.period.from.toString(iso), s.period.to.toString(iso))
                         .arg(s.calls)
                         .arg(durationText(s.totalTalkSeconds))
                         .arg(durationText(qRound64(s.averageTalkSeconds())))
                         .arg(durationText(s.longestTalkSeconds))
                         .arg(s.outsideLineCalls);
    shell::setCaption(totals_, totals);
    // An empty text also clears the notice that counting is under way.
    shell::setCaption(message_, s.unreadableRecords == 0
                                    ? QString()
                                    : kUnreadableLabel + QStringLiteral("：") +
                                          QString::number(s.unreadableRecords) +
                                          QStringLiteral(" 条"));

    QStringList dayLabels;
    QVector<qreal> dayValues;
    // Within a month the day of the month says enough; beyond it, month and day.
    const bool withMonth = s.callsPerDay.size() > kMaxLabelledDays;
    for (int d = 0; d < s.callsPerDay.size(); ++d) {
        const QDate day = s.period.from.addDays(d);
        // 1 to 31 March are labelled 1 to 31, while 40 days from 20 January run from 1-20 to 2-28.
        dayLabels << (withMonth ? day.toString(QStringLiteral("M-d")) : QString::number(day.day()));
        dayValues << s.callsPerDay[d];
    }
    setBars(perDay_, QStringLiteral("每日通话次数"), dayLabels, dayValues, false);
    QStringList hourLabels;
    QVector<qreal> hourValues;
    for (int h = 0; h < 24; ++h) {
        hourLabels << QString::number(h);
        hourValues << s.callsPerHour[h];
    }
    // With 24 labels setBars marks every second hour: 0, 2, 4 and on to 22.
    setBars(perHour_, QStringLiteral("每小时通话次数"), hourLabels, hourValues, false);
    auto topChart = [](QChartView* view, const QString& title, const QVector<CallerFigure>& top,
                       bool byTalk) {
        QStringList labels;
        QVector<qreal> values;
        // Drawn bottom up: the busiest goes last, to the top.
        for (auto it = top.crbegin(); it != top.crend(); ++it) {
            labels << it->calling;
            // Talk time is drawn in minutes with their fraction, so 90 seconds make a bar of 1.5.
            values << (byTalk ? it->talkSeconds / 60.0 : it->calls);
        }
        setBars(view, title, labels, values, true);
    };
    topChart(topCount_, QStringLiteral("通话次数最多的主叫号码（次）"), s.topByCount, false);
    topChart(topTalk_, QStringLiteral("通话时长最长的主叫号码（分钟）"), s.topByTalk, true);
}

void StatsScreen::saveCharts() {
    // A period without calls still counts as having figures, so its empty charts can be saved.
    if (!haveFigures_) {
        shell::setCaption(message_, QStringLiteral("请先统计"));
        return;
    }
    const QString path = chooser_(QStringLiteral("保存图表"), QStringLiteral("话务统计.png"));
    // The user declined: nothing is written and the message stays as it was.
    if (path.isEmpty()) return;
    // grab paints the panel at its present size on the screen. Naming the format makes the file a
    // PNG whatever ending the user typed.
    const bool saved = charts_->grab().save(path, "PNG");
    shell::setCaption(message_,
                      saved ? QStringLiteral("图表已保存") : QStringLiteral("图表未能保存"));
}

void StatsScreen::saveFigures() {
    // Figures of the other scope than the one chosen would be saved under the wrong name.
    const bool roomChosen = scope_ && scope_->currentIndex() == 1;
    if (!haveFigures_ || roomChosen != shownRoom_) {
        shell::setCaption(message_, QStringLiteral("请先统计"));
        return;
    }
    const QString path = chooser_(QStringLiteral("保存数据"), QStringLiteral("话务统计.csv"));
    if (path.isEmpty()) return;
    // The figures of the room, when those are shown, with the calls of each console.
    const QString text = shownRoom_ ? roomFiguresCsv(shown_, shownConsoles_) : figuresCsv(shown_);
    // Both calls must be given the same encoding, or the start of the file would announce another
    // than the text uses.
    const QByteArray bytes = store::csvFileStart(store::CsvEncoding::Utf8WithBom) +
                             store::csvBytes(text, store::CsvEncoding::Utf8WithBom);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file whole.
    QSaveFile file(path);
    // A write that takes fewer bytes than given counts as a failure too.
    bool saved = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    if (saved) {
        // The commit can still fail, so its result decides the message.
        saved = file.commit();
    } else {
        file.cancelWriting();
    }
    shell::setCaption(message_,
                      saved ? QStringLiteral("数据已保存") : QStringLiteral("数据未能保存"));
}

}  // namespace stats
