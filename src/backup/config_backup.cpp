/*
 * Packs the three configuration files into one uncompressed tar through libarchive, and puts such
 * a tar back in their place. A restore runs in stages whose order matters: the whole archive is
 * read and checked in memory, the current files are copied aside, the new contents go to temporary
 * files, and only then do renames and removals touch the live files. An empty member stands for an
 * absent file, so zero length is handled separately at each stage.
 */
#include "config_backup.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <cstdio>
#include <memory>

#include "store/data_file_check.h"
#include "store/name_file.h"

namespace backup {

namespace {

// None of the three files is anywhere near this large.
constexpr qint64 kLargestMember = 1 << 20;

// Reading and writing handles share the type archive, so each kind needs its own deleter to reach
// the matching free function.
struct ArchiveReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct ArchiveWriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};

// The name file always exists once the console has run; the settings file and console.ini only
// once something was set, so they may be empty members, which stand for "no such file".
bool mayBeAbsent(const QString& member) { return member != QLatin1String("tamsor.dat"); }

// The limit also bounds the buffer readMembers allocates, so it is tested first. Exactly 1 << 20,
// or 1048576 bytes, still passes; one byte more is refused.
bool sizeFits(const QString& member, qint64 size) {
    if (size > kLargestMember) return false;
    if (member == QLatin1String("console.ini")) return true;
    // Zero must be settled before the remainder test below: 0 % kRecordLength is 0, so an empty
    // tamsor.dat would pass there instead of being refused here.
    if (size == 0) return mayBeAbsent(member);
    // The same rules the start-up check applies: whatever the console writes comes back.
    if (member == QLatin1String("jianhao.dat")) return store::settingsSizeAsWritten(size);
    return size % store::NameFile::kRecordLength == 0;
}

bool contentFits(const QString& member, const QByteArray& data) {
    if (member == QLatin1String("jianhao.dat") && !data.isEmpty())
        return store::settingsBytesAsWritten(data);
    return true;
}

}  // namespace

BackupStatus writeBackup(const QString& dataDir, const QString& archivePath) {
    const QDir dir(dataDir);
    QList<QByteArray> contents;
    for (const QString& name : kMemberNames) {
        QFile file(dir.filePath(name));
        // A missing tamsor.dat is not excused: it goes on to open(), fails there and gives
        // SourceUnreadable. An absent optional file still adds an entry, because contents is later
        // indexed in step with kMemberNames.
        if (!file.exists() && mayBeAbsent(name)) {
            contents << QByteArray();
            continue;
        }
        if (!file.open(QIODevice::ReadOnly)) return BackupStatus::SourceUnreadable;
        contents << file.readAll();
    }
    QSaveFile out(archivePath);
    if (!out.open(QIODevice::WriteOnly)) return BackupStatus::WriteFailed;
    // Declared after out so that it is freed first: libarchive may still use the descriptor while
    // freeing the handle. A return before commit() drops the temporary file and leaves an earlier
    // archive at archivePath as it was.
    std::unique_ptr<archive, ArchiveWriteDeleter> writer(archive_write_new());
    archive_write_set_format_pax_restricted(writer.get());
    if (archive_write_open_fd(writer.get(), out.handle()) != ARCHIVE_OK)
        return BackupStatus::WriteFailed;
    const time_t now = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < kMemberNames.size(); ++i) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        archive_entry_set_pathname_utf8(entry.get(), kMemberNames[i].toUtf8().constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), contents[i].size());
        archive_entry_set_mtime(entry.get(), now, 0);
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
            return BackupStatus::WriteFailed;
        if (!contents[i].isEmpty() && archive_write_data(writer.get(), contents[i].constData(),
                                                         contents[i].size()) != contents[i].size())
            return BackupStatus::WriteFailed;
    }
    // Closing writes the end of the archive and anything still buffered, so it must precede
    // commit(). The bytes bypass QSaveFile's own write(), so write errors have to be caught from
    // libarchive's return values.
    if (archive_write_close(writer.get()) != ARCHIVE_OK) return BackupStatus::WriteFailed;
    return out.commit() ? BackupStatus::Ok : BackupStatus::WriteFailed;
}

namespace {

struct ReadMembers {
    RestoreResult problem;
    QHash<QString, QByteArray> members;
};

ReadMembers readMembers(const QString& archivePath) {
    ReadMembers result;
    auto fail = [&](RestoreProblem p, const QString& member = {}) {
        result.problem = {p, member, {}};
        result.members.clear();
        return result;
    };
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly)) return fail(RestoreProblem::Unreadable);
    std::unique_ptr<archive, ArchiveReadDeleter> reader(archive_read_new());
    // Tar is the only format enabled and no decompression filter is, so a compressed tar is
    // refused as well.
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_fd(reader.get(), file.handle(), 10240) != ARCHIVE_OK)
        return fail(RestoreProblem::NotATarArchive);
    bool first = true;
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(reader.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        // Another format may be noticed only at the first header, so a failure there means no tar,
        // and one after a good header means damage. Warnings are refused too, as they differ from
        // ARCHIVE_OK.
        if (r != ARCHIVE_OK)
            return fail(first ? RestoreProblem::NotATarArchive : RestoreProblem::Damaged);
        first = false;
        const QString name = QString::fromUtf8(archive_entry_pathname(entry));
        if (!kMemberNames.contains(name)) return fail(RestoreProblem::UnknownMember, name);
        if (result.members.contains(name)) return fail(RestoreProblem::DuplicateMember, name);
        if (archive_entry_filetype(entry) != AE_IFREG) return fail(RestoreProblem::NotAFile, name);
        const qint64 size = archive_entry_size(entry);
        if (!archive_entry_size_is_set(entry) || !sizeFits(name, size))
            return fail(RestoreProblem::WrongSize, name);
        QByteArray data(size, '\0');
        qint64 got = 0;
        // One call may deliver fewer bytes than asked. Zero before size is reached means the data
        // ended early; a negative value is a libarchive error.
        while (got < size) {
            const la_ssize_t n = archive_read_data(reader.get(), data.data() + got, size - got);
            if (n <= 0) return fail(RestoreProblem::Damaged, name);
            got += n;
        }
        if (!contentFits(name, data)) return fail(RestoreProblem::Damaged, name);
        result.members.insert(name, data);
    }
    for (const QString& name : kMemberNames)
        if (!result.members.contains(name)) return fail(RestoreProblem::MissingMember, name);
    return result;
}

// For tamsor.dat this gives .tamsor.dat.restore, placed in the data directory itself so that the
// later rename stays within one file system.
QString temporaryName(const QString& name) {
    return QStringLiteral(".") + name + QStringLiteral(".restore");
}

}  // namespace

RestoreResult restoreBackup(const QString& archivePath, const QString& dataDir,
                            const QDateTime& now) {
    const ReadMembers read = readMembers(archivePath);
    if (!read.problem.ok()) return read.problem;
    QDir dir(dataDir);

    // Everything that can fail goes first: the kept copy and the new files beside the old ones.
    const QString keptName =
        QStringLiteral("恢复前备份-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    auto cleanUp = [&] {
        for (const QString& name : kMemberNames) dir.remove(temporaryName(name));
    };
    if (!dir.mkpath(keptName)) return {RestoreProblem::WriteFailed, {}, {}};
    const QDir kept(dir.filePath(keptName));
    for (const QString& name : kMemberNames) {
        if (!QFile::exists(dir.filePath(name))) continue;
        // mkpath also accepts an existing folder, as with two restores in the same second, and
        // QFile::copy does not overwrite, so a copy already there must go first.
        QFile::remove(kept.filePath(name));
        if (!QFile::copy(dir.filePath(name), kept.filePath(name))) {
            QDir(kept).removeRecursively();
            return {RestoreProblem::WriteFailed, name, {}};
        }
    }
    for (const QString& name : kMemberNames) {
        const QByteArray& data = read.members.value(name);
        if (data.isEmpty()) continue;
        QFile temp(dir.filePath(temporaryName(name)));
        // flush() hands Qt's buffer to the system, so an error such as a full disk can show here,
        // while the old files are still in place.
        if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            temp.write(data) != data.size() || !temp.flush()) {
            cleanUp();
            return {RestoreProblem::WriteFailed, name, {}};
        }
        temp.close();
    }
    // Reached only once each non-empty member has its complete temporary file.
    for (const QString& name : kMemberNames) {
        if (read.members.value(name).isEmpty()) {
            // Saved while the file did not exist: the console's defaults come back.
            QFile::remove(dir.filePath(name));
            continue;
        }
        // rename(2) replaces the old file in one step: a reader sees the old file or the new one.
        if (std::rename(QFile::encodeName(dir.filePath(temporaryName(name))).constData(),
                        QFile::encodeName(dir.filePath(name)).constData()) != 0) {
            cleanUp();
            return {RestoreProblem::WriteFailed, name, kept.path()};
        }
    }
    return {RestoreProblem::None, {}, kept.path()};
}

}  // namespace backup
