// The statistics module's entry point.
#include <QObject>

#include "stats_module.h"
#include "stats_screen.h"

namespace stats {

// Made for Qt's plugin loader: the metadata carries the interface id, and Q_INTERFACES lets
// qobject_cast reach StatsModule from the QObject. Each createScreen call makes a new window,
// which belongs to parent when one is given.
class ChartsModule final : public QObject, public StatsModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID CONSOLE_STATS_MODULE_IID)
    Q_INTERFACES(stats::StatsModule)
  public:
    QWidget* createScreen(const QString& huadanPath, QDate today, const shell::Scale& scale,
                          SaveFileChooser chooser, QWidget* parent,
                          central::RoomQueries* room) override {
        return new StatsScreen(huadanPath, today, scale, std::move(chooser), parent, room);
    }
};

}  // namespace stats

#include "stats_module.moc"
