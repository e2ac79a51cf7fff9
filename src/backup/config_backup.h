// The console's configuration (tamsor.dat, jianhao.dat, console.ini) saved as one tar archive
// and restored from it: every member is checked before any file is replaced.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace backup {

// The members of a backup, in the order they are written.
inline const QStringList kMemberNames = {
    QStringLiteral("tamsor.dat"), QStringLiteral("jianhao.dat"), QStringLiteral("console.ini")};

enum class BackupStatus { Ok, SourceUnreadable, WriteFailed };

// Writes the archive through a temporary file renamed into place. console.ini holds only salted
// hashes of the service codes, so the archive carries no plain code. A missing jianhao.dat or
// console.ini (nothing set yet) is saved as an empty member and restored as no file: the
// console's defaults.
BackupStatus writeBackup(const QString& dataDir, const QString& archivePath);

enum class RestoreProblem {
    None,
    Unreadable,      // the archive cannot be opened
    NotATarArchive,  // some other kind of file
    Damaged,         // truncated or corrupt
    UnknownMember,   // a member that is not one of the three files
    DuplicateMember,
    MissingMember,
    NotAFile,     // a directory, link or device in place of a file
    WrongSize,    // not a length the console writes, or larger than any such file
    WriteFailed,  // the data directory could not take the files; nothing was replaced
};

struct RestoreResult {
    RestoreProblem problem = RestoreProblem::None;
    QString member;    // the member the problem is about, when there is one
    QString keptCopy;  // the folder holding the files as they were before the restore
    bool ok() const { return problem == RestoreProblem::None; }
};

// Checks the whole archive, copies the current files into a folder named after now
// ("恢复前备份-yyyyMMdd-hhmmss"), then replaces each file by renaming a fully written temporary
// file over it. On any problem found before the first rename nothing in dataDir changes.
RestoreResult restoreBackup(const QString& archivePath, const QString& dataDir,
                            const QDateTime& now);

// What the console says about a restore.
QString restoreResultText(const RestoreResult& result);

}  // namespace backup
