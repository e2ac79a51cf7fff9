#include "missed_call_book.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <functional>

namespace missed_calls {

namespace {

const QString kTextKey = QStringLiteral("text");
const QString kPortKey = QStringLiteral("port");
const QString kMissedKey = QStringLiteral("missed");
const QString kHandledKey = QStringLiteral("handled");
// Written only for alarm calls; files without it read as ordinary calls.
const QString kAlarmKey = QStringLiteral("alarm");
const QString kHandledByKey = QStringLiteral("handledBy");
constexpr int kPortLimit = 512;
// No line the console writes comes near this; a longer one is counted, never held.
constexpr qsizetype kLongestLine = 64 * 1024;
constexpr qint64 kReadPiece = 64 * 1024;

// Lines of the file from its end, newest first, until `wanted` lines that decode were found or
// the start was reached; only those lines are held, so a file of any size reads in little time
// and memory.
struct TailLines {
    QList<QByteArray> lines;  // newest first, blank lines left out
    int tooLong = 0;
    bool reachedStart = false;
    bool readable = true;
};

TailLines readTail(QFile& file, int wanted, const std::function<bool(const QByteArray&)>& decodes) {
    TailLines read;
    int good = 0;
    QByteArray partial;  // the end of a line whose start is not read yet
    bool skipping = false;
    auto take = [&](const QByteArray& line) {
        if (skipping) {
            ++read.tooLong;
            skipping = false;
            return;
        }
        if (line.trimmed().isEmpty()) return;
        read.lines << line;
        if (decodes(line)) ++good;
    };
    qint64 position = file.size();
    while (position > 0 && good < wanted) {
        const qint64 n = std::min(kReadPiece, position);
        position -= n;
        if (!file.seek(position)) {
            read.readable = false;
            return read;
        }
        const QByteArray piece = file.read(n);
        if (piece.size() != n) {
            read.readable = false;
            return read;
        }
        qsizetype end = piece.size();
        for (qsizetype i = piece.size() - 1; i >= 0 && good < wanted; --i) {
            if (piece[i] != '\n') continue;
            take(piece.mid(i + 1, end - i - 1) + partial);
            partial.clear();
            end = i;
        }
        if (good >= wanted) return read;
        partial.prepend(piece.left(end));
        if (partial.size() > kLongestLine) {
            partial.clear();
            skipping = true;
        }
    }
    if (good < wanted) {
        take(partial);
        read.reachedStart = true;
    }
    return read;
}

// A copy made at an earlier start of the same damaged file (same size, same time): one copy of a
// given file is enough.
QString earlierCopyOf(const QString& path) {
    const QFileInfo original(path);
    const QDir dir = original.dir();
    for (const QFileInfo& copy :
         dir.entryInfoList({original.fileName() + QStringLiteral(".damaged-*")}, QDir::Files)) {
        if (copy.size() == original.size() && copy.lastModified() == original.lastModified())
            return copy.absoluteFilePath();
    }
    return {};
}

}  // namespace

MissedCallBook::MissedCallBook(const QString& dataDir)
    : path_(QDir(dataDir).absoluteFilePath(kFileName)) {}

QByteArray MissedCallBook::encode(const MissedCall& call) {
    QJsonObject object{{kTextKey, call.text},
                       {kPortKey, call.port},
                       {kMissedKey, call.missedAt.toString(Qt::ISODate)}};
    if (call.handled()) object.insert(kHandledKey, call.handledAt.toString(Qt::ISODate));
    if (call.alarm) object.insert(kAlarmKey, true);
    if (!call.handledBy.isEmpty()) object.insert(kHandledByKey, call.handledBy);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

MissedCall MissedCallBook::decode(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
    const QJsonObject object = document.object();
    const QJsonValue text = object.value(kTextKey);
    if (!text.isString() || text.toString().isEmpty()) return {};
    MissedCall call;
    call.text = text.toString();
    const int port = object.value(kPortKey).toInt(-1);
    call.port = port >= 0 && port < kPortLimit ? port : -1;
    call.missedAt = QDateTime::fromString(object.value(kMissedKey).toString(), Qt::ISODate);
    call.handledAt = QDateTime::fromString(object.value(kHandledKey).toString(), Qt::ISODate);
    call.alarm = object.value(kAlarmKey).toBool(false);
    call.handledBy = object.value(kHandledByKey).toString();
    return call;
}

LoadResult MissedCallBook::load(const QDateTime& now) {
    entries_.clear();
    unreadLines_ = 0;
    linesInFile_ = 0;
    needsRewrite_ = false;
    damagedCopy_.clear();
    locked_ = false;
    QFile file(path_);
    if (!file.exists()) {
        changed();
        // Made now, so that the next start finds it and says nothing; a failure to write shows
        // with the first missed call.
        return file.open(QIODevice::WriteOnly) ? LoadResult::Missing : LoadResult::Absent;
    }
    bool readable = file.open(QIODevice::ReadOnly);
    olderDropped_ = false;
    if (readable) {
        const TailLines tail = readTail(file, kKeptEntries, [](const QByteArray& line) {
            return !decode(line).text.isEmpty();
        });
        readable = tail.readable;
        unreadLines_ = tail.tooLong;
        for (auto line = tail.lines.crbegin(); line != tail.lines.crend(); ++line) {
            MissedCall call = decode(*line);
            if (call.text.isEmpty()) {
                ++unreadLines_;
                continue;
            }
            entries_.push_back(std::move(call));
        }
        // Older lines were left unread: the next write rewrites the file with the kept ones.
        olderDropped_ = !tail.reachedStart;
        file.close();
    }
    linesInFile_ = static_cast<int>(entries_.size()) + unreadLines_;
    if (olderDropped_) needsRewrite_ = true;
    changed();
    if (readable && unreadLines_ == 0) return LoadResult::Read;
    // The unreadable lines go with the next write, which rewrites the whole file.
    needsRewrite_ = true;

    // Keep the damaged file as it is before anything rewrites it, once: a file left as it was
    // (no call came to rewrite it) is not copied again at the next start.
    if (const QString earlier = earlierCopyOf(path_); !earlier.isEmpty()) {
        damagedCopy_ = earlier;
        return LoadResult::Damaged;
    }
    const QString copy =
        path_ + QStringLiteral(".damaged-") + now.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (QFile::copy(path_, copy)) {
        // The copy carries the original's time, which tells it is a copy of this very file.
        QFile copied(copy);
        if (copied.open(QIODevice::ReadWrite))
            copied.setFileTime(QFileInfo(path_).lastModified(), QFileDevice::FileModificationTime);
        damagedCopy_ = copy;
        return LoadResult::Damaged;
    }
    locked_ = true;
    return LoadResult::Locked;
}

bool MissedCallBook::add(int port, const QString& text, const QDateTime& at, bool alarm) {
    entries_.push_back({text, port, at, {}, alarm, {}});
    if (entries_.size() > kKeptEntries) entries_.remove(0, entries_.size() - kKeptEntries);
    changed();
    if (addedListener_) addedListener_(entries_.back());
    // A new call is one line appended, without waiting for the disk; the file is rewritten only to
    // mark a call back or to drop the oldest lines once it holds twice what is kept.
    if (needsRewrite_ || linesInFile_ >= 2 * kKeptEntries) return save();
    return append(entries_.back());
}

bool MissedCallBook::append(const MissedCall& call) {
    if (locked_) {
        lastWriteFailed_ = true;
        return false;
    }
    QFile file(path_);
    const QByteArray line = encode(call) + '\n';
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Append) &&
                    file.write(line) == line.size() && file.flush();
    if (ok) ++linesInFile_;
    // A failed append may have left part of a line: the next write rewrites the whole file.
    needsRewrite_ = !ok;
    lastWriteFailed_ = !ok;
    return ok;
}

bool MissedCallBook::markHandled(int index, const QDateTime& at) {
    if (index < 0 || index >= entries_.size() || entries_[index].handled()) return false;
    entries_[index].handledAt = at;
    changed();
    save();
    if (handledListener_) handledListener_(entries_[index]);
    return true;
}

int MissedCallBook::markReturnedElsewhere(int port, const QDateTime& missedAt, const QDateTime& at,
                                          const QString& by, int windowSeconds) {
    int marked = 0;
    for (MissedCall& call : entries_) {
        if (call.handled() || call.port != port || port < 0 || !call.missedAt.isValid()) continue;
        if (qAbs(call.missedAt.secsTo(missedAt)) > windowSeconds) continue;
        call.handledAt = at;
        call.handledBy = by;
        ++marked;
    }
    if (marked == 0) return 0;
    changed();
    save();
    return marked;
}

void MissedCallBook::changed() {
    ++revision_;
    unhandled_ = static_cast<int>(std::count_if(entries_.cbegin(), entries_.cend(),
                                                [](const MissedCall& c) { return !c.handled(); }));
    std::erase_if(watchers_, [](const auto& w) { return w.first.isNull(); });
    // A copy: a watcher may be destroyed by what another one does.
    const auto watchers = watchers_;
    for (const auto& [context, watcher] : watchers)
        if (context) watcher();
}

void MissedCallBook::watch(const QObject* context, std::function<void()> changed) {
    watchers_.emplace_back(QPointer<const QObject>(context), std::move(changed));
}

bool MissedCallBook::save() {
    if (locked_) {
        lastWriteFailed_ = true;
        return false;
    }
    // The whole file is written aside and renamed over the old one: a crash or a full disk leaves
    // either the old file or the new one, never half of one.
    QSaveFile file(path_);
    bool ok = file.open(QIODevice::WriteOnly);
    for (const MissedCall& call : entries_) {
        if (!ok) break;
        ok = file.write(encode(call) + '\n') >= 0;
    }
    ok = ok && file.commit();
    if (!ok) file.cancelWriting();
    if (ok) linesInFile_ = static_cast<int>(entries_.size());
    needsRewrite_ = !ok;
    lastWriteFailed_ = !ok;
    return ok;
}

QString loadMessage(LoadResult result, const MissedCallBook& book) {
    switch (result) {
        case LoadResult::Read:
            return book.olderDropped() ? kOlderDroppedText.arg(book.entries().size()) : QString();
        case LoadResult::Absent:
            return {};
        case LoadResult::Missing:
            return kMissingFileText;
        case LoadResult::Damaged:
            return kDamagedFileText.arg(book.entries().size());
        case LoadResult::Locked:
            return kLockedFileText;
    }
    return {};
}

}  // namespace missed_calls
