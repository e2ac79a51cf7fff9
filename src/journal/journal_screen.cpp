/*
 * Shows journal events in a table driven by filter controls, for this console or for the whole
 * room. A changed control leads to refresh, which numbers the query, sends it to the journal or
 * the room's store, and lets fill or fillRoom replace the table when the answer comes. Between
 * queries, follow adds newly recorded events on top in the local scope. Exports run a query of
 * their own without the row limit, and report through the status label and the exported signal.
 * The scope controls exist only when a room store was given, and roomScope decides which path is
 * taken.
 */
#include "journal_screen.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <limits>

#include "jobs/awaited_answer.h"
#include "room_journal_export.h"
#include "shell/design.h"
#include "shell/screen_keys.h"

namespace journal {

namespace {

using shell::FontSpec;
using shell::Look;
using shell::Twips;

const FontSpec kScreenFont{shell::kSongTi, 10.5};
const FontSpec kButtonFont{shell::kSongTi, 12};

constexpr int kFilterTop = 1200;
constexpr int kScopeTop = 600;
constexpr int kFilterHeight = 375;

// The object name identifies the widget in code; the accessible name is what a screen reader
// speaks.
void nameControl(QWidget* widget, const QString& name, const QString& accessible) {
    widget->setObjectName(name);
    widget->setAccessibleName(accessible);
}

}  // namespace

// Both bounds are starts of days and the end is exclusive, so neighbouring ranges share no event.
// With now on the 10th, LastSevenDays runs from the start of the 4th to the start of the 11th:
// today and the six days before it. startOfDay also copes with time zones where a day doesn't
// begin at 00:00.
std::pair<QDateTime, QDateTime> rangeBounds(TimeRange range, const QDateTime& now,
                                            const QDate& chosenFrom, const QDate& chosenTo) {
    const QDate today = now.date();
    switch (range) {
        case TimeRange::Today:
            return {today.startOfDay(), today.addDays(1).startOfDay()};
        case TimeRange::Yesterday:
            return {today.addDays(-1).startOfDay(), today.startOfDay()};
        case TimeRange::LastSevenDays:
            return {today.addDays(-6).startOfDay(), today.addDays(1).startOfDay()};
        case TimeRange::Chosen:
            break;
    }
    // The two dates may be picked in either order. From the 9th to the 3rd gives the same range as
    // from the 3rd to the 9th, and the later day is included whole because the end is the start of
    // the day after it.
    const QDate first = std::min(chosenFrom, chosenTo);
    const QDate last = std::max(chosenFrom, chosenTo);
    return {first.startOfDay(), last.addDays(1).startOfDay()};
}

// Build order matters: buildScope puts its controls before range_ in the tab order, so it follows
// buildFilters, and refresh reads the filters and writes to status_, so it comes last. Without a
// chooser, the fallback asks through the context's file dialogs; it captures this and reads
// context_ only when an export is started.
JournalScreen::JournalScreen(shell::ConsoleContext& context, Journal& journal,
                             SavePathChooser choosePath, QWidget* parent,
                             central::RoomQueries* room)
    : QWidget(parent),
      context_(context),
      journal_(journal),
      choosePath_(choosePath ? std::move(choosePath)
                             : SavePathChooser([this](QWidget* parent, const QString& suggested) {
                                   return context_.fileDialogs.saveFileName(
                                       parent, QStringLiteral("导出事件记录"), suggested);
                               })),
      room_(room) {
    const shell::Scale scale = context.scale();
    shell::setUpScreen(this, shell::Screen::Journal, QStringLiteral("事件记录"), scale, kScreenFont,
                       shell::Role::ScreenBack, context.display);
    shell::addLabel(this, QStringLiteral("Label1"), QStringLiteral("事件记录"),
                    {6888, 480, 1584, 417}, scale, {shell::kSongTi, 14.25, true},
                    Look{shell::Role::ScreenBack, shell::Role::ScreenText, false,
                         Qt::AlignHCenter | Qt::AlignTop});
    buildFilters();
    buildTable();
    buildBottom();
    if (room_) buildScope();
    connect(&journal_, &Journal::recorded, this, &JournalScreen::follow);
    refresh();
}

// The signals are connected at the end, after the lists and dates have their first values. Adding
// the first item to a combo box changes its index, and a refresh at that moment would reach for
// the table and status label before they are built.
void JournalScreen::buildFilters() {
    const shell::Scale scale = context_.scale();
    const Look label{shell::Role::ScreenBack, shell::Role::ScreenText, false,
                     Qt::AlignRight | Qt::AlignVCenter};
    shell::addLabel(this, QStringLiteral("LabelRange"), QStringLiteral("时间"),
                    {360, kFilterTop, 600, kFilterHeight}, scale, kScreenFont, label);
    range_ = shell::addCombo(this, QStringLiteral("ComboRange"),
                             {1020, kFilterTop, 1500, kFilterHeight}, scale, kScreenFont);
    // The position in this list is cast straight to TimeRange, so the items must stay in the order
    // of that enum.
    range_->addItems({QStringLiteral("今天"), QStringLiteral("昨天"), QStringLiteral("最近7天"),
                      QStringLiteral("指定日期")});
    range_->setAccessibleName(QStringLiteral("时间"));
    const QDate today = context_.clock.now().date();
    from_ = new QDateEdit(today, this);
    to_ = new QDateEdit(today, this);
    nameControl(from_, QStringLiteral("DateFrom"), QStringLiteral("起始日期"));
    nameControl(to_, QStringLiteral("DateTo"), QStringLiteral("结束日期"));
    for (QDateEdit* edit : {from_, to_}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        // The dates matter only for "指定日期"; the range starts at "今天", so they start disabled.
        edit->setEnabled(false);
    }
    shell::scaleLayout(from_, {2640, kFilterTop, 1560, kFilterHeight}, scale, kScreenFont);
    shell::addLabel(this, QStringLiteral("LabelTo"), QStringLiteral("至"),
                    {4200, kFilterTop, 300, kFilterHeight}, scale, kScreenFont,
                    Look{shell::Role::ScreenBack, shell::Role::ScreenText, false, Qt::AlignCenter});
    shell::scaleLayout(to_, {4500, kFilterTop, 1560, kFilterHeight}, scale, kScreenFont);

    shell::addLabel(this, QStringLiteral("LabelKind"), QStringLiteral("类型"),
                    {6180, kFilterTop, 600, kFilterHeight}, scale, kScreenFont, label);
    kind_ = shell::addCombo(this, QStringLiteral("ComboKind"),
                            {6840, kFilterTop, 2100, kFilterHeight}, scale, kScreenFont);
    kind_->setAccessibleName(QStringLiteral("类型"));
    // Item data 0 stands for all kinds and is what filter() takes as no kind filter. The other
    // items carry the EventKind value itself, so their order in the list is free.
    kind_->addItem(QStringLiteral("全部类型"), 0);
    for (EventKind k : allEventKinds()) kind_->addItem(eventKindText(k), static_cast<int>(k));

    shell::addLabel(this, QStringLiteral("LabelPort"), QStringLiteral("端口或名称"),
                    {9060, kFilterTop, 1200, kFilterHeight}, scale, kScreenFont, label);
    port_ = shell::addTextBox(this, QStringLiteral("TextPort"),
                              {10320, kFilterTop, 1800, kFilterHeight}, scale, kScreenFont);
    port_->setAccessibleName(QStringLiteral("端口或名称"));
    // The button is taller than the filter boxes, 596 against 375. Raising it by 110, about half
    // the difference of 221, centres it on their row.
    auto* search = shell::addButton(this, QStringLiteral("CommandQuery"), QStringLiteral("查询"),
                                    {12360, kFilterTop - 110, 1200, 596}, scale, kButtonFont,
                                    shell::Role::ButtonBack);

    // Choosing a range enables or disables the date boxes and queries at once; the disabled dates
    // keep their values for the next time "指定日期" is chosen.
    connect(range_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const bool chosen = static_cast<TimeRange>(index) == TimeRange::Chosen;
        from_->setEnabled(chosen);
        to_->setEnabled(chosen);
        refresh();
    });
    connect(from_, &QDateEdit::dateChanged, this, [this] { refresh(); });
    connect(to_, &QDateEdit::dateChanged, this, [this] { refresh(); });
    connect(kind_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    // Typed text takes effect on Enter or the button rather than at each key, which would send a
    // query per letter. Any other refresh picks up the text as it then stands.
    connect(port_, &QLineEdit::returnPressed, this, [this] { refresh(); });
    connect(search, &QPushButton::clicked, this, [this] { refresh(); });
}

// Above the filters, left of the title: which consoles' events, and which console.
void JournalScreen::buildScope() {
    const shell::Scale scale = context_.scale();
    const Look label{shell::Role::ScreenBack, shell::Role::ScreenText, false,
                     Qt::AlignRight | Qt::AlignVCenter};
    shell::addLabel(this, QStringLiteral("LabelScope"), QStringLiteral("范围"),
                    {360, kScopeTop, 600, kFilterHeight}, scale, kScreenFont, label);
    scope_ = shell::addCombo(this, QStringLiteral("ComboScope"),
                             {1020, kScopeTop, 1800, kFilterHeight}, scale, kScreenFont);
    // roomScope() compares with index 1, so "全部调度台" must stay second.
    scope_->addItems({QStringLiteral("本台"), QStringLiteral("全部调度台")});
    scope_->setAccessibleName(QStringLiteral("范围"));
    shell::addLabel(this, QStringLiteral("LabelConsole"), QStringLiteral("调度台"),
                    {2940, kScopeTop, 900, kFilterHeight}, scale, kScreenFont, label);
    console_ = shell::addTextBox(this, QStringLiteral("TextConsole"),
                                 {3900, kScopeTop, 1800, kFilterHeight}, scale, kScreenFont);
    console_->setAccessibleName(QStringLiteral("调度台"));
    // The console filter applies to room queries alone, and the scope starts at "本台".
    console_->setEnabled(false);
    // Tab order follows the screen: the scope comes before the time range.
    setTabOrder(scope_, console_);
    setTabOrder(console_, range_);
    // The columns are switched before the query goes out, so the table already has the right shape
    // when fill writes four cells a row or fillRoom writes five.
    connect(scope_, &QComboBox::currentIndexChanged, this, [this] {
        console_->setEnabled(roomScope());
        setConsoleColumn(roomScope());
        refresh();
    });
    connect(console_, &QLineEdit::returnPressed, this, [this] { refresh(); });
}

// scope_ stays null outside a room, which makes this false there. That is also what guards room_:
// refresh and exportShown use it only after this returns true, and scope_ is built only when room_
// is set.
bool JournalScreen::roomScope() const { return scope_ && scope_->currentIndex() == 1; }

// The rows are cleared first because the console column shifts the others by one, and old cells
// would stand under the wrong headers until the answer arrives.
void JournalScreen::setConsoleColumn(bool shown) {
    table_->setRowCount(0);
    table_->setColumnCount(shown ? 5 : 4);
    QStringList headers{QStringLiteral("时间"), QStringLiteral("类型"), QStringLiteral("端口"),
                        QStringLiteral("内容")};
    if (shown) headers.prepend(QStringLiteral("调度台"));
    table_->setHorizontalHeaderLabels(headers);
    const int width = table_->width();
    // Percentages of the table's width for all columns but the last, which stretches over the
    // rest. With the console column they add up to 52, leaving roughly 48 for the content; without
    // it to 46, leaving roughly 54.
    const QVector<int> widths = shown ? QVector<int>{12, 16, 10, 14} : QVector<int>{18, 12, 16};
    for (int c = 0; c < widths.size(); ++c) table_->setColumnWidth(c, width * widths[c] / 100);
}

// Starts in the four-column form for the local scope. The headers and the widths of 18, 12 and 16
// percent are repeated in setConsoleColumn, so a change here belongs there too, or the columns
// would jump after switching the scope back and forth.
void JournalScreen::buildTable() {
    table_ = new QTableWidget(0, 4, this);
    nameControl(table_, QStringLiteral("GridEvents"), QStringLiteral("事件列表"));
    table_->setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("类型"),
                                       QStringLiteral("端口"), QStringLiteral("内容")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the table for the buttons; the arrow keys move between the rows.
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    // The layout comes before the column widths, because they are computed from the width it gives
    // the table.
    shell::scaleLayout(table_, {360, 1920, 14640, 7080}, context_.scale(), kScreenFont);
    const int width = table_->width();
    table_->setColumnWidth(0, width * 18 / 100);
    table_->setColumnWidth(1, width * 12 / 100);
    table_->setColumnWidth(2, width * 16 / 100);
}

void JournalScreen::buildBottom() {
    const shell::Scale scale = context_.scale();
    status_ = shell::addLabel(this, QStringLiteral("LabelStatus"), QString(),
                              {360, 9240, 6600, 375}, scale, kScreenFont,
                              Look{shell::Role::ScreenBack, shell::Role::ScreenText, false,
                                   Qt::AlignLeft | Qt::AlignVCenter});
    encoding_ = shell::addCombo(this, QStringLiteral("ComboEncoding"), {7200, 9240, 2200, 375},
                                scale, kScreenFont);
    // exportShown takes index 1 as GBK and any other as UTF-8 with the mark, so the order counts.
    encoding_->addItems({QStringLiteral("UTF-8 (带BOM)"), QStringLiteral("GBK")});
    encoding_->setAccessibleName(QStringLiteral("导出编码"));
    auto* exportButton =
        shell::addButton(this, QStringLiteral("CommandExport"), QStringLiteral("导出"),
                         {9600, 9130, 1386, 596}, scale, kButtonFont, shell::Role::ButtonBack);
    export_ = exportButton;
    auto* back =
        shell::addButton(this, QStringLiteral("CommandBack"), QStringLiteral("返回系统管理"),
                         {11629, 9130, 2200, 596}, scale, kButtonFont, shell::Role::ButtonBack);
    connect(exportButton, &QPushButton::clicked, this, &JournalScreen::exportShown);
    connect(back, &QPushButton::clicked, this, [this] {
        context_.screens.unloadScreens({shell::Screen::Journal});
        context_.screens.showScreen(shell::Screen::SettingsHub);
    });
    shell::leaveOnEscape(this, back);
}

// The clock is read at each call, so "今天" moves on to the new day after midnight even if no
// control is touched. Callers that need more than the table's rows raise the limit on their copy.
JournalFilter JournalScreen::filter() const {
    JournalFilter f;
    const auto [from, to] = rangeBounds(static_cast<TimeRange>(range_->currentIndex()),
                                        context_.clock.now(), from_->date(), to_->date());
    f.from = from;
    f.to = to;
    // Data 0, "全部类型", fails the condition and leaves f.kind unset.
    if (const int kind = kind_->currentData().toInt()) f.kind = static_cast<EventKind>(kind);
    f.text = port_->text().trimmed();
    f.limit = kShownRows;
    return f;
}

// Each call takes a new number and the answer is used only if that number is still the latest. If
// queries 7 and 8 are both out, the answer to 7 finds generation_ at 8 and is dropped, whichever
// arrives first. A dropped answer emits no refreshed signal.
void JournalScreen::refresh() {
    const int generation = ++generation_;
    // The screen may be gone when the answer comes; the pointer then reads null and the callback
    // returns before touching a member.
    const QPointer<JournalScreen> self(this);
    showStatus(QStringLiteral("查询中…"));
    if (roomScope()) {
        const JournalFilter f = filter();
        // The room's filter has the same range, text and limit, plus the console. It carries the
        // kind as a plain number, where 0 means all kinds.
        central::RoomEventFilter room;
        room.from = f.from;
        room.to = f.to;
        room.kind = f.kind ? static_cast<int>(*f.kind) : 0;
        room.text = f.text;
        room.console = console_->text().trimmed();
        room.limit = f.limit;
        // Kept for exportRoom, so that the file follows the query that was sent and not text typed
        // into the boxes since.
        shownRoomFilter_ = room;
        room_->events(room, [self, generation](const QVector<central::RoomEvent>& rows, bool ok) {
            if (!self || generation != self->generation_) return;
            self->fillRoom(rows, ok);
        });
        return;
    }
    journal_.query(filter(), [self, generation](const QVector<JournalEvent>& rows, bool ok) {
        // An answer overtaken by a later query is dropped.
        if (!self || generation != self->generation_) return;
        self->fill(rows, ok);
    });
}

// Replaces the whole table, including rows that follow added while the query was out. Rows are
// shown even when ok is false; only the status text changes. Dropping to zero rows first discards
// the old items, and painting is off meanwhile so that a large answer doesn't redraw row by row.
void JournalScreen::fill(const QVector<JournalEvent>& rows, bool ok) {
    table_->setUpdatesEnabled(false);
    table_->setRowCount(0);
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) insertRow(i, rows[i]);
    table_->setUpdatesEnabled(true);
    showStatus(ok ? QStringLiteral("共 %1 条").arg(rows.size())
                  : QStringLiteral("事件记录不可用，只显示新发生的事件"));
    emit refreshed();
}

// Works like fill, but with the console as the first cell. The five cells must match the headers
// that setConsoleColumn sets when the room's scope is chosen.
void JournalScreen::fillRoom(const QVector<central::RoomEvent>& rows, bool ok) {
    table_->setUpdatesEnabled(false);
    table_->setRowCount(0);
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const JournalEvent& e = rows[i].event;
        const QStringList cells = {rows[i].console, journalTimeText(e.time), eventKindText(e.kind),
                                   journalPortText(e), e.detail};
        for (int c = 0; c < cells.size(); ++c)
            table_->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    table_->setUpdatesEnabled(true);
    showStatus(ok ? QStringLiteral("全部调度台共 %1 条").arg(rows.size())
                  : QStringLiteral("中心数据库未连接，无法显示全部调度台"));
    emit refreshed();
}

// The row must already exist: fill sets the row count beforehand and follow inserts one. The table
// takes ownership of the items and deletes them with their rows.
void JournalScreen::insertRow(int at, const JournalEvent& e) {
    const QStringList cells = {journalTimeText(e.time), eventKindText(e.kind), journalPortText(e),
                               e.detail};
    for (int c = 0; c < cells.size(); ++c) table_->setItem(at, c, new QTableWidgetItem(cells[c]));
}

// Each recorded event is checked against the controls as they stand now, not against the last
// query sent.
void JournalScreen::follow(const JournalEvent& event) {
    // The room's view is a query of the server; it follows on the next 查询.
    if (roomScope() || !matchesFilter(filter(), event)) return;
    // New events go on top, as the newest. With 10000 rows shown, the insert makes 10001 and the
    // cut removes the bottom one, so the count in the status stays at 10000.
    table_->insertRow(0);
    insertRow(0, event);
    if (table_->rowCount() > kShownRows) table_->setRowCount(kShownRows);
    showStatus(QStringLiteral("共 %1 条").arg(table_->rowCount()));
}

// Exports by running the filter again rather than copying the table, so rows beyond kShownRows are
// included. The local filter is read after the path is chosen and therefore includes control
// changes that haven't been queried yet, unlike the room's export.
void JournalScreen::exportShown() {
    const QString suggested =
        QStringLiteral("事件记录-%1.csv")
            .arg(context_.clock.now().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    const QString path = choosePath_(this, suggested);
    // A cancelled choice ends here, with no status text and no exported signal.
    if (path.isEmpty()) return;
    JournalFilter f = filter();
    f.limit = std::numeric_limits<int>::max();
    const CsvEncoding encoding =
        encoding_->currentIndex() == 1 ? CsvEncoding::Gbk : CsvEncoding::Utf8WithBom;
    if (roomScope()) {
        exportRoom(path, encoding);
        return;
    }
    showStatus(QStringLiteral("正在导出…"));
    const QPointer<JournalScreen> self(this);
    journal_.exportRows(f, path, encoding, [self, path](ExportResult result, int rows) {
        if (!self) return;
        switch (result) {
            case ExportResult::Ok:
                self->showStatus(QStringLiteral("已导出 %1 条到 %2").arg(rows).arg(path));
                // A successful export is itself recorded as an event, with the row count and the
                // path; failed ones change only the status text.
                self->context_.events.record(
                    {self->context_.clock.now(),
                     EventKind::Exported,
                     kNoPort,
                     {},
                     {},
                     QStringLiteral("事件记录 %1条 到 %2").arg(rows).arg(path)});
                break;
            case ExportResult::CannotWrite:
                self->showStatus(QStringLiteral("导出失败：无法写入 %1").arg(path));
                break;
            case ExportResult::JournalUnavailable:
                self->showStatus(QStringLiteral("导出失败：事件记录不可用"));
                break;
            case ExportResult::RoomUnavailable:
            case ExportResult::Cancelled:
                break;  // only the room's export ends so
        }
        // Sent for each result, failures included, after the status text is set.
        emit self->exported(result);
    });
}

// Starts the server query, then runs a job that waits for the answer and writes the file. The
// job's function captures the answer, path and encoding but not the screen; the widgets are
// touched only in the closing function.
void JournalScreen::exportRoom(const QString& path, CsvEncoding encoding) {
    // The last room query sent is preferred; if there is none, the same filter is built from the
    // controls as in refresh.
    central::RoomEventFilter f = shownRoomFilter_.value_or(central::RoomEventFilter{});
    if (!shownRoomFilter_) {
        const JournalFilter local = filter();
        f.from = local.from;
        f.to = local.to;
        f.kind = local.kind ? static_cast<int>(*local.kind) : 0;
        f.text = local.text;
        f.console = console_->text().trimmed();
    }
    // The table stops at kShownRows; the file holds every row of the query.
    f.limit = std::numeric_limits<int>::max();
    using Answer = std::pair<QVector<central::RoomEvent>, bool>;
    // Both the query's callback and the job hold this object: the callback gives the rows and the
    // success flag, and the job takes them.
    auto answer = jobs::makeAwaitedAnswer<Answer>();
    room_->events(f, [answer](const QVector<central::RoomEvent>& rows, bool ok) {
        answer->give({rows, ok});
    });
    showStatus(QStringLiteral("正在导出全部调度台…"));
    struct Outcome {
        ExportResult result = ExportResult::Cancelled;
        qsizetype rows = 0;
    };
    // The wait for the server is part of the job: the person sees it and may cancel it.
    jobs::runJob<Outcome>(
        this, QStringLiteral("正在导出事件记录"),
        [answer, path, encoding](jobs::JobControl& control) {
            // Nothing taken ends the job as cancelled, and a false flag means the room could not
            // be asked. Both return before the writer is called, so a file already at the path
            // isn't touched.
            std::optional<Answer> got = answer->take(control);
            if (!got) return Outcome{ExportResult::Cancelled, 0};
            if (!got->second) return Outcome{ExportResult::RoomUnavailable, 0};
            // The writer's progress goes to the job's control, and the value report returns goes
            // back to the writer.
            const ExportResult result = exportRoomJournalCsv(
                got->first, path, encoding,
                [&control](qint64 done, qint64 total) { return control.report(done, total); });
            return Outcome{result, got->first.size()};
        },
        [this, path](const Outcome& outcome) {
            // Only Ok is recorded as an event, with a text that names the room's scope to tell it
            // from a local export.
            switch (outcome.result) {
                case ExportResult::Ok:
                    showStatus(
                        QStringLiteral("已导出全部调度台 %1 条到 %2").arg(outcome.rows).arg(path));
                    context_.events.record({context_.clock.now(),
                                            EventKind::Exported,
                                            kNoPort,
                                            {},
                                            {},
                                            QStringLiteral("事件记录(全部调度台) %1条 到 %2")
                                                .arg(outcome.rows)
                                                .arg(path)});
                    break;
                case ExportResult::CannotWrite:
                    showStatus(QStringLiteral("导出失败：无法写入 %1").arg(path));
                    break;
                case ExportResult::RoomUnavailable:
                    showStatus(QStringLiteral("导出失败：中心数据库未连接，没有导出"));
                    break;
                case ExportResult::Cancelled:
                    showStatus(QStringLiteral("导出已取消"));
                    break;
                case ExportResult::JournalUnavailable:
                    break;  // this console's journal is not read
            }
            emit exported(outcome.result);
        });
}

void JournalScreen::showStatus(const QString& text) { shell::setCaption(status_, text); }

// The factory keeps references to the context and the journal and a copy of the room pointer, so
// all three must outlive the registration. The empty chooser makes the constructor fall back to
// the context's file dialogs, and a null room gives a screen without the scope controls.
void registerJournalScreen(shell::ScreenRegistry& registry, shell::ConsoleContext& context,
                           Journal& journal, central::RoomQueries* room) {
    registry.registerScreen(shell::Screen::Journal, [&context, &journal, room](QWidget* parent) {
        return new JournalScreen(context, journal, {}, parent, room);
    });
}

}  // namespace journal
