// 话务统计: the traffic figures of the call records as charts, chosen by period and calling
// number, computed on a worker thread, saved as a PNG picture and a CSV file. In a room ([central]
// set) the figures can cover every console, each call once, with the calls of each console.
#pragma once

#include <QWidget>
#include <functional>

#include "call_stats.h"
#include "central/room_queries.h"
#include "shell/design.h"
#include "shell/file_dialogs.h"
#include "stats_module.h"

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace stats {

class StatsScreen final : public QWidget {
    Q_OBJECT
  public:
    // huadanPath: the call record file, read afresh on each run. An unset chooser asks with the
    // system's file dialog.
    StatsScreen(QString huadanPath, QDate today, const shell::Scale& scale,
                SaveFileChooser chooser = {}, QWidget* parent = nullptr,
                central::RoomQueries* room = nullptr);

    void setQuery(PeriodKind kind, QDate from, QDate to, const QString& calling);
    // Starts the computation; finished() is emitted when the charts show its result.
    void run();
    const CallStats& shown() const { return shown_; }
    QString messageText() const;

  signals:
    void finished();

  private:
    void build(const shell::Scale& scale);
    StatsQuery currentQuery() const;
    void showStats(const CallStats& stats);
    void saveCharts();
    void saveFigures();
    void periodKindChanged();
    void runRoom(const StatsQuery& query);

    QString huadanPath_;
    SaveFileChooser chooser_;
    // Used when no chooser was given.
    shell::FileDialogs fileDialogs_;
    central::RoomQueries* room_ = nullptr;
    QComboBox* scope_ = nullptr;
    CallStats shown_;
    bool haveFigures_ = false;
    // Whether the figures shown are the room's, and the calls of each console among them.
    bool shownRoom_ = false;
    QVector<ConsoleFigure> shownConsoles_;
    QComboBox* kind_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QLineEdit* calling_ = nullptr;
    QLabel* totals_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* charts_ = nullptr;
    QChartView* perDay_ = nullptr;
    QChartView* perHour_ = nullptr;
    QChartView* topCount_ = nullptr;
    QChartView* topTalk_ = nullptr;
};

}  // namespace stats
