// Configuration backup as a tar archive: a byte-identical round trip that tar itself can list,
// and bad archives (truncated, a member of the wrong size, other archives) that change nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "backup/config_backup.h"
#include "store/data_file_check.h"
#include "store/settings_file.h"

using namespace backup;

namespace {

// A file that cannot be opened reads as empty, so comparing bytes alone does not tell a missing
// file from an empty one; tests that care also ask QFile::exists().
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Every file under a directory with its bytes, paths relative to it.
QMap<QString, QByteArray> snapshot(const QString& dir) {
    // Subdirectories are walked recursively and their files keyed as "sub/name", so a new folder
    // with files in it changes the snapshot too. An empty folder leaves no entry.
    QMap<QString, QByteArray> files;
    QDir root(dir);
    for (const QString& name :
         root.entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QFileInfo info(root.filePath(name));
        if (info.isDir())
            for (auto [sub, bytes] : snapshot(info.filePath()).asKeyValueRange())
                files.insert(name + "/" + sub, bytes);
        else
            files.insert(name, readBytes(info.filePath()));
    }
    return files;
}

QByteArray names(int records, char fill) { return QByteArray(10 * records, fill); }

class ConfigBackup : public ::testing::Test {
  protected:
    void SetUp() override {
        // Four GBK bytes take the place of the first four spaces, so the file keeps its 4500 bytes
        // and port 0 has a name.
        ASSERT_TRUE(writeBytes(source.filePath("tamsor.dat"),
                               names(450, ' ').replace(0, 4, "\xD7\xDC\xBB\xFA")));  // 总机
        // Two whole text records, 20 bytes: the file stops before the ring number and the
        // numbering values, which a backup must accept.
        ASSERT_TRUE(writeBytes(source.filePath("jianhao.dat"), QByteArray("1         3         ")));
        ASSERT_TRUE(
            writeBytes(source.filePath("console.ini"), "[access]\nidentServiceCode=salt$hash\n"));
        // The archive lies in a third directory, so it never shows up in a snapshot of the target.
        archive = work.filePath("backup.tar");
        ASSERT_EQ(writeBackup(source.path(), archive), BackupStatus::Ok);
    }
    void fillTarget() {
        // All three files differ from those in the source, so a restored file can be told from one
        // left alone, and the kept copy from the new data.
        ASSERT_TRUE(writeBytes(target.filePath("tamsor.dat"), names(450, 'x')));
        ASSERT_TRUE(writeBytes(target.filePath("jianhao.dat"), QByteArray(30, '2')));
        ASSERT_TRUE(writeBytes(target.filePath("console.ini"), "[install]\nbanner=old\n"));
    }
    // Builds a tar archive with the system's tar from files written into a scratch folder.
    QString tarOf(const QMap<QString, QByteArray>& members) {
        const QString folder = work.filePath("members");
        // The folder is shared by all calls within a test; without clearing it, members of an
        // earlier archive would stay behind.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QStringList list;
        // QMap iterates in key order, so the members go into the archive alphabetically, whatever
        // order the caller lists them in.
        for (auto [name, bytes] : members.asKeyValueRange()) {
            // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
            // returning QString does not allow.
            EXPECT_TRUE(writeBytes(folder + "/" + name, bytes));
            list << name;
        }
        const QString path = work.filePath("made.tar");
        QFile::remove(path);
        EXPECT_EQ(QProcess::execute("tar", QStringList{"-cf", path, "-C", folder} + list), 0);
        return path;
    }

    QTemporaryDir source;
    QTemporaryDir target;
    QTemporaryDir work;
    QString archive;
    // A fixed time makes the name of the kept copy's folder predictable: it ends in
    // 20240305-143000.
    const QDateTime now{QDate(2024, 3, 5), QTime(14, 30, 0)};
};

TEST_F(ConfigBackup, RoundTripIsByteIdenticalAndKeepsTheOldFiles) {
    QProcess tar;
    tar.start("tar", {"-tf", archive});
    ASSERT_TRUE(tar.waitForFinished(10000));
    // The listing is compared as a whole, so the names, their number and their order must all
    // match kMemberNames.
    EXPECT_EQ(QString::fromUtf8(tar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              kMemberNames);

    fillTarget();
    // Taken before the restore, since afterwards the old bytes exist only in the kept copy.
    const auto before = snapshot(target.path());
    const RestoreResult result = restoreBackup(archive, target.path(), now);
    ASSERT_TRUE(result.ok()) << restoreResultText(result).toStdString();
    for (const QString& name : kMemberNames)
        EXPECT_EQ(readBytes(target.filePath(name)), readBytes(source.filePath(name)))
            << name.toStdString();
    EXPECT_EQ(result.keptCopy, target.filePath("恢复前备份-20240305-143000"));
    for (const QString& name : kMemberNames)
        EXPECT_EQ(readBytes(result.keptCopy + "/" + name), before.value(name))
            << name.toStdString();
    // No temporary file is left beside the restored ones.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST_F(ConfigBackup, RestoresIntoAFreshDataDirectory) {
    // The target is still empty here, so the restore has no old files to keep or replace.
    const RestoreResult result = restoreBackup(archive, target.path(), now);
    ASSERT_TRUE(result.ok()) << restoreResultText(result).toStdString();
    for (const QString& name : kMemberNames)
        EXPECT_EQ(readBytes(target.filePath(name)), readBytes(source.filePath(name)));
}

// jianhao.dat as the console's own writer leaves it after the steps a site takes, each on a fresh
// data directory: the file backed up must come back byte for byte, and the start-up check must
// take it as it is.
TEST_F(ConfigBackup, EverySettingsFileTheConsoleWritesRestores) {
    using store::SettingsFile;
    // One way a site may come to its settings file: the writes in order, and the length the file
    // must have afterwards.
    struct Steps {
        const char* name;
        std::function<void(SettingsFile&)> run;
        qint64 size;
    };
    // The sizes follow from the last record written. Numbering values end two bytes into record 7,
    // at 6 * 10 + 2 = 62; a ring number fills record 3 and ends at 30. Gaps are filled with zero
    // bytes, so on a fresh file the first numbering write puts 40 of them before record 5.
    const Steps steps[] = {
        {"read of the switch only", [](SettingsFile& f) { f.writeNumberingDigits(0, 8, 10); }, 62},
        {"keyboard chosen, then a read",
         [](SettingsFile& f) {
             f.writeNumber(SettingsFile::KeyboardNo, 3);
             f.writeNumberingDigits(1, 8, 10);
         },
         62},
        {"read, then port and ring chosen",
         [](SettingsFile& f) {
             // In this order the text records land inside a file that already has 62 bytes, over
             // zero bytes from the gap, and its length must not change.
             f.writeNumberingDigits(0, 8, 10);
             f.writeNumber(SettingsFile::CommPort, 2);
             f.writeNumber(SettingsFile::RingNo, 5);
         },
         62},
        {"ring chosen only", [](SettingsFile& f) { f.writeNumber(SettingsFile::RingNo, 4); }, 30},
    };
    for (const Steps& s : steps) {
        SCOPED_TRACE(s.name);
        QTemporaryDir fresh;
        // The name file has to be there for writeBackup() to succeed; jianhao.dat comes from the
        // steps, and console.ini is left out on purpose.
        ASSERT_TRUE(writeBytes(fresh.filePath("tamsor.dat"), names(450, ' ')));
        SettingsFile settings(fresh.path());
        s.run(settings);
        const QByteArray written = readBytes(settings.path());
        // Checked before the backup, so that a change in the writer shows up here and not as a
        // failed restore.
        ASSERT_EQ(written.size(), s.size);
        EXPECT_EQ(store::checkSettingsFile(settings.path()), store::FileCheck::Fine);

        const QString backup = work.filePath("fresh.tar");
        ASSERT_EQ(writeBackup(fresh.path(), backup), BackupStatus::Ok);
        // Each round needs the full set of old files again, because the restore before it replaced
        // two and removed console.ini.
        fillTarget();
        const RestoreResult result = restoreBackup(backup, target.path(), now);
        ASSERT_TRUE(result.ok()) << restoreResultText(result).toStdString();
        for (const QString& name : {QStringLiteral("tamsor.dat"), QStringLiteral("jianhao.dat")})
            EXPECT_EQ(readBytes(target.filePath(name)), readBytes(fresh.filePath(name)))
                << name.toStdString();
        // The fresh directory had no console.ini, so the target's old one must be gone and not
        // mixed with the restored files.
        EXPECT_FALSE(QFile::exists(target.filePath("console.ini")));
        // The folder is named after the fixed time, so each round would meet the one left by the
        // round before.
        QDir(result.keptCopy).removeRecursively();
    }
}

TEST_F(ConfigBackup, BadArchivesChangeNothingAndSayWhy) {
    const QByteArray good = readBytes(archive);
    struct Case {
        const char* name;
        // Called only when its case runs, because tarOf() reuses one folder and one archive name:
        // archives built in advance would overwrite each other.
        std::function<QString()> make;
        RestoreProblem problem;
        // A null text means that only the kind of problem is checked, not its wording.
        const char* text;
    };
    const QByteArray tamsor = readBytes(source.filePath("tamsor.dat"));
    const QByteArray jianhao = readBytes(source.filePath("jianhao.dat"));
    const QByteArray ini = readBytes(source.filePath("console.ini"));
    const Case cases[] = {
        {"truncated",
         [&] {
             // A tar header takes 512 bytes, so a cut at 1500 leaves at most 988 of the 4500 bytes
             // of names.
             writeBytes(work.filePath("cut.tar"), good.left(1500));
             return work.filePath("cut.tar");
         },
         RestoreProblem::Damaged, "备份文件不完整或已损坏（tamsor.dat），没有恢复。"},
        {"name file of 45.5 records",
         [&] {
             // 455 bytes are 45 records and a half; the other two members are good, so only the
             // size can be the reason.
             return tarOf({{"tamsor.dat", tamsor.left(455)},
                           {"jianhao.dat", jianhao},
                           {"console.ini", ini}});
         },
         RestoreProblem::WrongSize, "备份文件中tamsor.dat的大小不对，没有恢复。"},
        {"settings file of 1.5 records",
         [&] {
             return tarOf(
                 {{"tamsor.dat", tamsor}, {"jianhao.dat", jianhao.left(15)}, {"console.ini", ini}});
         },
         RestoreProblem::WrongSize, nullptr},
        {"settings file one byte past a numbering value",
         [&] {
             // 62 bytes is a length the console itself writes, and one more byte fits neither that
             // nor a whole number of records.
             return tarOf({{"tamsor.dat", tamsor},
                           {"jianhao.dat", QByteArray(62, '\0') + "x"},
                           {"console.ini", ini}});
         },
         RestoreProblem::WrongSize, nullptr},
        {"settings file with words where numbers belong",
         [&] {
             // 10 + 52 bytes give the valid length of 62, so the size check passes and the content
             // must be what is refused. That is why Damaged is expected and not WrongSize.
             return tarOf({{"tamsor.dat", tamsor},
                           {"jianhao.dat", QByteArray("keyboard  ") + QByteArray(52, '\0')},
                           {"console.ini", ini}});
         },
         RestoreProblem::Damaged, "备份文件不完整或已损坏（jianhao.dat），没有恢复。"},
        {"empty name file",
         [&] {
             // Zero is a multiple of the record length, so an empty name file needs a refusal of
             // its own.
             return tarOf({{"tamsor.dat", {}}, {"jianhao.dat", jianhao}, {"console.ini", ini}});
         },
         RestoreProblem::WrongSize, nullptr},
        {"member missing",
         [&] {
             // An archive built by tar without console.ini is refused, while one from
             // writeBackup() made when that file did not exist restores, as
             // FilesNotYetWrittenComeBackAsNoFile shows.
             return tarOf({{"tamsor.dat", tamsor}, {"jianhao.dat", jianhao}});
         },
         RestoreProblem::MissingMember, "备份文件缺少文件（console.ini），没有恢复。"},
        {"a tar of something else",
         [&] {
             return tarOf({{"notes.txt", "hello"}});
         },
         RestoreProblem::UnknownMember, nullptr},
        {"not an archive at all",
         [&] {
             // With 2008 bytes the picture is longer than a tar header, so it must be refused for
             // its content and not for being short.
             writeBytes(work.filePath("picture.png"),
                        QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(2000, 'p'));
             return work.filePath("picture.png");
         },
         RestoreProblem::NotATarArchive, "这不是配置备份文件，没有恢复。"},
        {"a zip archive",
         [&] {
             // An empty zip archive is just its 22-byte end record, which is shorter than a single
             // tar header.
             writeBytes(work.filePath("a.zip"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
             return work.filePath("a.zip");
         },
         RestoreProblem::NotATarArchive, nullptr},
        {"missing file", [&] { return work.filePath("none.tar"); }, RestoreProblem::Unreadable,
         nullptr},
    };
    // Filled once for all cases: a case that changed anything would fail its own comparison and
    // those after it.
    fillTarget();
    const auto before = snapshot(target.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RestoreResult result = restoreBackup(c.make(), target.path(), now);
        EXPECT_EQ(result.problem, c.problem) << restoreResultText(result).toStdString();
        if (c.text) {
            EXPECT_EQ(restoreResultText(result), QString::fromUtf8(c.text));
        }
        // The snapshot covers subfolders, so a refused restore may not leave a kept copy with
        // files behind either.
        EXPECT_EQ(snapshot(target.path()), before);
    }
}

TEST_F(ConfigBackup, MemberPathsNeverLeaveTheDataDirectory) {
    const QString folder = work.filePath("members");
    QDir().mkpath(folder + "/sub");
    // The bytes are those of a valid name file, so the folder in the member's path is the only
    // thing to object to.
    writeBytes(folder + "/sub/tamsor.dat", readBytes(source.filePath("tamsor.dat")));
    const QString path = work.filePath("paths.tar");
    ASSERT_EQ(QProcess::execute("tar", {"-cf", path, "-C", folder, "sub/tamsor.dat"}), 0);
    fillTarget();
    const auto before = snapshot(target.path());
    EXPECT_EQ(restoreBackup(path, target.path(), now).problem, RestoreProblem::UnknownMember);
    EXPECT_EQ(snapshot(target.path()), before);
}

TEST_F(ConfigBackup, FilesNotYetWrittenComeBackAsNoFile) {
    ASSERT_TRUE(QFile::remove(source.filePath("jianhao.dat")));
    ASSERT_TRUE(QFile::remove(source.filePath("console.ini")));
    // Written over the archive from SetUp(), this time from a source that has only the name file.
    ASSERT_EQ(writeBackup(source.path(), archive), BackupStatus::Ok);
    fillTarget();
    const RestoreResult result = restoreBackup(archive, target.path(), now);
    ASSERT_TRUE(result.ok()) << restoreResultText(result).toStdString();
    EXPECT_EQ(readBytes(target.filePath("tamsor.dat")), readBytes(source.filePath("tamsor.dat")));
    // A file absent at backup time is removed from the target, so the restored directory matches
    // the source and does not mix old and new.
    EXPECT_FALSE(QFile::exists(target.filePath("jianhao.dat")));
    EXPECT_FALSE(QFile::exists(target.filePath("console.ini")));
    // The removed file is still in the kept copy with the 30 bytes that fillTarget() gave it.
    EXPECT_EQ(readBytes(result.keptCopy + "/jianhao.dat"), QByteArray(30, '2'));
}

TEST_F(ConfigBackup, UnreadableSourceOrUnwritableTargetFailsCleanly) {
    EXPECT_EQ(writeBackup(work.filePath("nowhere"), work.filePath("b.tar")),  // no tamsor.dat
              BackupStatus::SourceUnreadable);
    // A backup that fails may not leave an archive behind that could be taken for a good one.
    EXPECT_FALSE(QFile::exists(work.filePath("b.tar")));
    EXPECT_EQ(writeBackup(source.path(), work.filePath("no/dir/b.tar")), BackupStatus::WriteFailed);
}

}  // namespace
