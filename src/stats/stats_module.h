// The entry point of the statistics module, the 话务统计 window on Qt Charts: loaded when the
// window is first opened, not at start.
#pragma once

#include <QDate>
#include <QWidget>
#include <QtPlugin>
#include <functional>

#include "modules/module_loader.h"
#include "shell/design.h"

namespace central {
class RoomQueries;
}

namespace stats {

inline const QString kStatsModuleName = QStringLiteral("dispatch-console-stats");

// Asks where to save a file (title, suggested file name); empty when the user declined.
using SaveFileChooser = std::function<QString(const QString& title, const QString& suggested)>;

class StatsModule {
  public:
    virtual ~StatsModule() = default;
    // The statistics window over the call record file at huadanPath, as StatsScreen describes.
    virtual QWidget* createScreen(const QString& huadanPath, QDate today, const shell::Scale& scale,
                                  SaveFileChooser chooser, QWidget* parent,
                                  central::RoomQueries* room) = 0;
};

}  // namespace stats

#define CONSOLE_STATS_MODULE_IID "dispatch-console.StatsModule/1"
Q_DECLARE_INTERFACE(stats::StatsModule, CONSOLE_STATS_MODULE_IID)

namespace stats {

// The program's statistics module; null with the reason in error when it cannot be loaded.
inline StatsModule* statsModule(QString* error) {
    return modules::loadModuleAs<StatsModule>(kStatsModuleName, error);
}

}  // namespace stats
