// "事件记录", the journal screen: events filtered by time, kind and port or name, newest first,
// following new events live, with CSV export. In a room ([central] set) the events of every
// console can be shown (and exported) instead, with the console as a column and a filter.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "central/room_queries.h"
#include "journal.h"
#include "shell/console_context.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace journal {

// Asks where to save an export; an empty answer cancels. Tests pass their own.
using SavePathChooser = std::function<QString(QWidget* parent, const QString& suggested)>;

enum class TimeRange { Today, Yesterday, LastSevenDays, Chosen };

// [from, to) of a time range as of `now`; `chosenFrom` and `chosenTo` are whole days.
std::pair<QDateTime, QDateTime> rangeBounds(TimeRange range, const QDateTime& now,
                                            const QDate& chosenFrom, const QDate& chosenTo);

class JournalScreen final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kShownRows = 10000;

    // room: the room's shared store, for the scope "全部调度台"; null outside a room.
    JournalScreen(shell::ConsoleContext& context, Journal& journal, SavePathChooser choosePath = {},
                  QWidget* parent = nullptr, central::RoomQueries* room = nullptr);

    // The filter the controls describe, as of now.
    JournalFilter filter() const;
    // Whether the table shows every console of the room rather than this one.
    bool roomScope() const;
    // Runs the query again; the table fills when the answer comes.
    void refresh();
    // This console's rows of the filter; in the room's scope, the room's rows of the query the
    // table shows, read from the server again without the table's row limit.
    void exportShown();

  signals:
    // The table holds the answer to the last query.
    void refreshed();
    void exported(journal::ExportResult result);

  private:
    void buildFilters();
    void buildTable();
    void buildBottom();
    void buildScope();
    void fill(const QVector<JournalEvent>& rows, bool ok);
    void fillRoom(const QVector<central::RoomEvent>& rows, bool ok);
    void setConsoleColumn(bool shown);
    void insertRow(int at, const JournalEvent& event);
    void follow(const JournalEvent& event);
    void showStatus(const QString& text);
    void exportRoom(const QString& path, CsvEncoding encoding);

    shell::ConsoleContext& context_;
    Journal& journal_;
    SavePathChooser choosePath_;
    QComboBox* range_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QComboBox* kind_ = nullptr;
    QLineEdit* port_ = nullptr;
    central::RoomQueries* room_ = nullptr;
    QComboBox* scope_ = nullptr;
    QLineEdit* console_ = nullptr;
    QPushButton* export_ = nullptr;
    QTableWidget* table_ = nullptr;
    QComboBox* encoding_ = nullptr;
    QLabel* status_ = nullptr;
    int generation_ = 0;
    // The query behind the room's rows in the table.
    std::optional<central::RoomEventFilter> shownRoomFilter_;
};

// Registers the journal screen with the main window.
void registerJournalScreen(shell::ScreenRegistry& registry, shell::ConsoleContext& context,
                           Journal& journal, central::RoomQueries* room = nullptr);

}  // namespace journal
