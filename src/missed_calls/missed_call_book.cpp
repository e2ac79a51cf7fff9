#include "missed_call_book.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace missed_calls {

namespace {

const QString kTextKey = QStringLiteral("text");
const QString kPortKey = QStringLiteral("port");
const QString kMissedKey = QStringLiteral("missed");
const QString kHandledKey = QStringLiteral("handled");
const QString kHandledByKey = QStringLiteral("handledBy");
constexpr int kPortLimit = 512;

}  // namespace

MissedCallBook::MissedCallBook(const QString& dataDir)
    : path_(QDir(dataDir).absoluteFilePath(kFileName)) {}

QByteArray MissedCallBook::encode(const MissedCall& call) {
    QJsonObject object{{kTextKey, call.text},
                       {kPortKey, call.port},
                       {kMissedKey, call.missedAt.toString(Qt::ISODate)}};
    if (call.handled()) object.insert(kHandledKey, call.handledAt.toString(Qt::ISODate));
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
        return LoadResult::Missing;
    }
    bool readable = file.open(QIODevice::ReadOnly);
    if (readable) {
        const QByteArray all = file.readAll();
        readable = file.error() == QFileDevice::NoError;
        for (const QByteArray& line : all.split('\n')) {
            if (line.trimmed().isEmpty()) continue;
            MissedCall call = decode(line);
            if (call.text.isEmpty()) {
                ++unreadLines_;
                continue;
            }
            entries_.push_back(std::move(call));
        }
        file.close();
    }
    linesInFile_ = static_cast<int>(entries_.size()) + unreadLines_;
    if (entries_.size() > kKeptEntries) entries_.remove(0, entries_.size() - kKeptEntries);
    changed();
    if (readable && unreadLines_ == 0) return LoadResult::Read;
    // The unreadable lines go with the next write, which rewrites the whole file.
    needsRewrite_ = true;

    // Keep the damaged file as it is before anything rewrites it.
    const QString copy =
        path_ + QStringLiteral(".damaged-") + now.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (QFile::copy(path_, copy)) {
        damagedCopy_ = copy;
        return LoadResult::Damaged;
    }
    locked_ = true;
    return LoadResult::Locked;
}

bool MissedCallBook::add(int port, const QString& text, const QDateTime& at) {
    entries_.push_back({text, port, at, {}, {}});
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
