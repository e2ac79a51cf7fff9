// Deletes one month of call records by rewriting huadan.dat so that no failure or crash loses a
// record.
#pragma once

#include <QByteArray>
#include <QString>

#include "store/call_record_file.h"

namespace records {

// The file system steps of a deletion; a test double makes any of them fail or stop the process.
class DeletionFileOps {
  public:
    virtual ~DeletionFileOps() = default;
    virtual bool exists(const QString& path) = 0;
    // Ok when the file is gone (or was never there).
    virtual bool remove(const QString& path) = 0;
    // Creates or truncates the file, writes the bytes and forces them onto the disk.
    virtual bool writeDurably(const QString& path, const QByteArray& bytes) = 0;
    // Makes backup a second name of the file (or, where that is impossible, a copy forced onto
    // the disk).
    virtual bool keepBackup(const QString& file, const QString& backup) = 0;
    // Atomically puts from in place of to.
    virtual bool replace(const QString& from, const QString& to) = 0;
    // Forces the directory's entries (new names, renames) onto the disk.
    virtual bool syncDirectory(const QString& dir) = 0;
};

// The real file system, through POSIX calls.
class PosixDeletionFileOps final : public DeletionFileOps {
  public:
    bool exists(const QString& path) override;
    bool remove(const QString& path) override;
    bool writeDurably(const QString& path, const QByteArray& bytes) override;
    bool keepBackup(const QString& file, const QString& backup) override;
    bool replace(const QString& from, const QString& to) override;
    bool syncDirectory(const QString& dir) override;
};

enum class DeletionStep {
    None,
    ReadRecords,
    ClearTemporary,
    WriteTemporary,
    ClearBackup,
    KeepBackup,
    ReplaceBackup,
    SyncBackup,
    Replace,
};

struct DeletionResult {
    // The step that failed; None when the month is deleted.
    DeletionStep failedAt = DeletionStep::None;
    int deleted = 0;
    int kept = 0;
    bool done() const { return failedAt == DeletionStep::None; }
};

// Rewrites huadan.dat without the records of the month: the kept records, in order, go to
// huadan.tmp, the old file becomes huadan.bak (linked under a new name that one rename puts over
// the older backup, so a backup exists at every moment), huadan.tmp replaces huadan.dat in one
// rename.
// Records appended meanwhile wait in the file's queue and follow the kept ones. On any failure
// huadan.dat is the old file (or, past the rename, the complete new one) and is open again.
DeletionResult deleteMonth(store::CallRecordFile& file, const QString& year, const QString& month,
                           DeletionFileOps& ops);

}  // namespace records
