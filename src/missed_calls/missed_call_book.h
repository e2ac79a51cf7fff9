// The missed calls of every run, kept in a small file of the data directory so that the list, its
// call-backs and its count survive a restart.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>
#include <utility>
#include <vector>

namespace missed_calls {

struct MissedCall {
    // The text the list shows: arrival time of the call display line and the line itself.
    QString text;
    // Port index whose key calls back; -1 when not known.
    int port = -1;
    QDateTime missedAt;
    // Invalid while the call has not been returned.
    QDateTime handledAt;
    // An alarm call that rang out: the list marks it.
    bool alarm = false;
    // The other console of the room that returned it ("2号台"); empty when this one did.
    QString handledBy;

    bool handled() const { return handledAt.isValid(); }
    bool operator==(const MissedCall&) const = default;
};

// What reading the file found at start-up.
enum class LoadResult {
    Read,     // every line read
    Missing,  // no file yet: starts empty, and an empty file was made (so this is said once)
    Absent,   // no file, and none could be made here now: starts empty, nothing to say yet
    Damaged,  // some lines could not be read; the file was copied aside before any rewrite
    Locked,   // damaged or unreadable and no copy could be kept: the file is never rewritten
};

class MissedCallBook {
  public:
    // Older entries are dropped beyond this many, so that the file stays small.
    static constexpr int kKeptEntries = 500;
    static inline const QString kFileName = QStringLiteral("missed_calls.jsonl");

    explicit MissedCallBook(const QString& dataDir);

    // Reads the newest kKeptEntries entries that can be read, from the end of the file, so that a
    // file of any size starts quickly. A damaged file is first copied to "<file>.damaged-<time>"
    // (once: a copy of the same file from an earlier start is reused), so that its rewrite never
    // loses what could not be read.
    LoadResult load(const QDateTime& now);
    // Appends an entry to the file; false when the file could not be written (the entry stays in
    // memory).
    bool add(int port, const QString& text, const QDateTime& at, bool alarm = false);
    // Marks entry `index` (0 = oldest) as called back at `at` and rewrites the file; false when
    // out of range or already handled.
    bool markHandled(int index, const QDateTime& at);
    // Marks every open entry of the port missed within windowSeconds of missedAt as returned by
    // another console of the room; the number marked.
    int markReturnedElsewhere(int port, const QDateTime& missedAt, const QDateTime& at,
                              const QString& by, int windowSeconds);
    // Called after an entry is added or marked returned here, so that the room hears of it.
    void setAddedListener(std::function<void(const MissedCall&)> listener) {
        addedListener_ = std::move(listener);
    }
    void setHandledListener(std::function<void(const MissedCall&)> listener) {
        handledListener_ = std::move(listener);
    }
    // Calls `changed` after every change of the entries, whoever made it (this console, or a
    // return from another console of the room), for as long as `context` lives.
    void watch(const QObject* context, std::function<void()> changed);

    const QVector<MissedCall>& entries() const { return entries_; }
    int unhandledCount() const { return unhandled_; }
    // Grows with every change, so that a screen redraws only after one.
    int revision() const { return revision_; }
    // Lines that could not be read at load.
    int unreadLines() const { return unreadLines_; }
    // Whether the file held older entries than those kept, left unread at load.
    bool olderDropped() const { return olderDropped_; }
    QString path() const { return path_; }
    QString damagedCopyPath() const { return damagedCopy_; }
    bool lastWriteFailed() const { return lastWriteFailed_; }

    // One line of the file for an entry, and back; an entry with an empty text is a line that
    // could not be read.
    static QByteArray encode(const MissedCall& call);
    static MissedCall decode(const QByteArray& line);

  private:
    // Rewrites the whole file through a temporary one.
    bool save();
    bool append(const MissedCall& call);
    void changed();

    QString path_;
    QVector<MissedCall> entries_;
    int unhandled_ = 0;
    int revision_ = 0;
    int unreadLines_ = 0;
    QString damagedCopy_;
    bool locked_ = false;
    bool needsRewrite_ = false;
    int linesInFile_ = 0;
    bool olderDropped_ = false;
    bool lastWriteFailed_ = false;
    std::function<void(const MissedCall&)> addedListener_;
    std::function<void(const MissedCall&)> handledListener_;
    std::vector<std::pair<QPointer<const QObject>, std::function<void()>>> watchers_;
};

// The status-bar text for what the load found; empty when there is nothing to say.
QString loadMessage(LoadResult result, const MissedCallBook& book);

inline const QString kMissingFileText = QStringLiteral("未接记录文件不存在，已新建");
inline const QString kDamagedFileText =
    QStringLiteral("未接记录文件损坏，已读出%1条，原文件已另存");
inline const QString kLockedFileText = QStringLiteral("未接记录文件无法读取，未接记录不再保存");
inline const QString kOlderDroppedText = QStringLiteral("未接记录较多，只保留最新的%1条");
inline const QString kWriteFailedText = QStringLiteral("未接记录写入失败");

}  // namespace missed_calls
