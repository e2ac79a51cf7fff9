// Writing files so that they survive a crash or a power loss: the one place that knows how (write
// whole, force onto the disk, rename, sync the folder). Used by the call records, their monthly
// rewrite and the pending files kept for the next start.
#pragma once

#include <QByteArray>
#include <QString>

namespace store {

// Appends the bytes to the file at path (created when missing) and forces them onto the disk; on
// failure the file keeps its old length.
bool appendDurably(const QString& path, const QByteArray& bytes);
// Writes the file whole (created, or emptied first) and forces it onto the disk.
bool writeDurably(const QString& path, const QByteArray& bytes);
// Copies the file and forces the copy onto the disk; a half-made copy is removed.
bool copyDurably(const QString& from, const QString& to);
// Forces an existing file's contents onto the disk.
bool syncFile(const QString& path);
// Makes an empty file for SQLite to open when there is none: SQLite makes a new database (and its
// -wal and -shm after it) readable only by others whatever the umask allows, while a file made
// here gets the process's mode, group-writable in a data directory a group shares.
void prepareDatabaseFile(const QString& path);
// Forces a folder's entries (files created, renamed, removed) onto the disk.
bool syncDirectory(const QString& dir);
// rename(2): a reader sees the old file or the new one, never a mix.
bool renameFile(const QString& from, const QString& to);
// Whether the two paths name the same file (device and inode).
bool sameFile(const QString& a, const QString& b);
// Moves a file that could not be used aside as "<path>.damaged-yyyyMMdd-HHmmss" (a number added
// when that exists) and returns the new path; empty when it could not be moved.
QString moveAsideDamaged(const QString& path, const QString& stamp);

}  // namespace store
