// Where the data files go and where the sounds and the background picture are found.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "startup/locations.h"

namespace startup {
namespace {

// Walks down the order of precedence. chooseDataDirectory gets its writability check as a
// function, so the rows can claim any answer and paths such as /opt/console need not exist.
TEST(DataDirectory, GivenThenSystemWideThenWritableProgramDirectoryThenPerUser) {
    const QString perUser = QStringLiteral("/home/op/.local/share/dispatch-console");
    // Neither lambda captures anything, so both convert to the same function pointer type and the
    // ?: in the loop can choose between them. A capture would stop that line from compiling.
    auto yes = [](const QString&) { return true; };
    auto no = [](const QString&) { return false; };
    struct Case {
        const char* what;
        // The rows fill this by position: the directory given on the command line, the system-wide
        // one, the program's directory, whether the program is installed, and the per-user
        // directory.
        DataDirectoryChoice choice;
        bool programWritable;
        QString expected;
    };
    const QString program = QStringLiteral("/opt/console");
    // The first two rows keep the program directory writable, so they show that a higher source
    // beats a usable lower one. The installed row differs from the third in its directory and its
    // flag, and falls to the per-user directory although writing is allowed. In the last row, with
    // /w as working directory, "rel" must become /w/rel.
    const Case cases[] = {
        {"--data-dir wins over everything",
         {QStringLiteral("/srv/data"), QStringLiteral("/srv/shared"), program, false, perUser},
         true,
         QStringLiteral("/srv/data")},
        {"the system-wide key wins over the program's directory",
         {{}, QStringLiteral("/srv/shared"), program, false, perUser},
         true,
         QStringLiteral("/srv/shared")},
        {"a writable program directory outside an installation",
         {{}, {}, program, false, perUser},
         true,
         program},
        {"a program directory this user cannot write",
         {{}, {}, program, false, perUser},
         false,
         perUser},
        {"an installed program's directory, even writable (root)",
         {{}, {}, QStringLiteral("/usr/bin"), true, perUser},
         true,
         perUser},
        {"a relative --data-dir is taken against the working directory",
         {QStringLiteral("rel"), {}, program, false, perUser},
         false,
         QDir::current().absoluteFilePath(QStringLiteral("rel"))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseDataDirectory(c.choice, c.programWritable ? yes : no), c.expected)
            << c.what;
}

// Two separate signs make a program installed: its path lies under /usr, or the share directory
// passed with it exists.
TEST(DataDirectory, AProgramUnderUsrOrBesideItsShareDirectoryIsInstalled) {
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    const QString share = root.filePath(QStringLiteral("usr/share/dispatch-console"));
    ASSERT_TRUE(QDir().mkpath(bin));
    // With an empty share path only the place of the program can decide.
    EXPECT_TRUE(isInstalledProgramDirectory(QStringLiteral("/usr/bin"), {}));
    EXPECT_TRUE(isInstalledProgramDirectory(QStringLiteral("/usr/local/bin"), {}));
    // The prefix has to end at a path separator; a plain comparison with "/usr" would accept this
    // one.
    EXPECT_FALSE(isInstalledProgramDirectory(QStringLiteral("/usrlocal/bin"), {}));
    // The same call is made before and after the share directory is created, so that directory
    // alone turns the answer from false to true.
    EXPECT_FALSE(isInstalledProgramDirectory(bin, share)) << "a build tree has no share directory";
    ASSERT_TRUE(QDir().mkpath(share));
    EXPECT_TRUE(isInstalledProgramDirectory(bin, share)) << "an unpacked package";
}

// The same path is asked three times while its content changes, so an answer remembered from an
// earlier call would fail.
TEST(DataDirectory, SystemWideIniNamesTheDirectoryUnderPaths) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("console.ini"));
    EXPECT_TRUE(configuredDataDirectory(ini).isEmpty()) << "no file";
    // Truncate makes each text replace the one before. The QFile is closed when the lambda
    // returns, which puts the bytes on disk before the next lookup. ASSERT_TRUE contains a plain
    // return, so the lambda has to return void.
    const auto write = [&](const QByteArray& text) {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    write("[paths]\n;dataDir=/srv/dispatch\n");
    EXPECT_TRUE(configuredDataDirectory(ini).isEmpty()) << "the shipped file has the key commented";
    // The spaces around the equals sign and after the value must not become part of the path.
    write("[paths]\ndataDir = /srv/dispatch \n");
    EXPECT_EQ(configuredDataDirectory(ini), QStringLiteral("/srv/dispatch"));
}

// Permissions are set outright and not left to the umask. The two states, 0700 and 0770, differ
// only in the group bits, so those decide the answer.
TEST(DataDirectory, AGroupWritableDirectoryIsShared) {
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::setPermissions(
        dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_FALSE(sharedByGroup(dir.path()));
    ASSERT_TRUE(QFile::setPermissions(
        dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup));
    EXPECT_TRUE(sharedByGroup(dir.path()));
}

TEST(DataDirectory, WritableMeansAnExistingDirectoryThisUserCanWrite) {
    QTemporaryDir dir;
    EXPECT_TRUE(directoryWritable(dir.path()));
    // Missing counts as not writable even though the parent would allow creating it, so a caller
    // has to create the directory before asking.
    EXPECT_FALSE(directoryWritable(dir.filePath(QStringLiteral("missing"))));
    QFile file(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_FALSE(directoryWritable(file.fileName())) << "a file is no directory";
}

// Four sibling directories under a temporary root stand for the four places searched. put() drops
// files into them and lookup() searches them; googletest builds a new fixture for each test, so no
// file carries over to the next one.
class FileLookupOrder : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"work", "data", "share", "program"}) QDir(root.path()).mkdir(name);
    }
    QString dir(const char* name) const { return root.filePath(QString::fromLatin1(name)); }
    // Creates an empty file, which is enough because the tests compare only the path found. The
    // assertion leaves just this helper, not the test that called it.
    void put(const char* where, const char* name) {
        QFile file(QDir(dir(where)).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Built anew on each call. The order of the arguments is the order of the search, first match
    // first.
    platform::FileLookup lookup() const {
        return consoleFileLookup(dir("work"), dir("data"), dir("share"), dir("program"));
    }
    QTemporaryDir root;
};

// Files are added from the last place searched to the first and none is removed, so each step
// shows the new directory winning over all those below it. Added the other way round, the answer
// would stay the same after the first step.
TEST_F(FileLookupOrder, TheFirstDirectoryHoldingTheNameWins) {
    put("program", "alm.wav");
    EXPECT_EQ(lookup().find(QStringLiteral("alm.wav")), QDir(dir("program")).filePath("alm.wav"));
    put("share", "alm.wav");
    EXPECT_EQ(lookup().find(QStringLiteral("alm.wav")), QDir(dir("share")).filePath("alm.wav"));
    put("data", "alm.wav");
    EXPECT_EQ(lookup().find(QStringLiteral("alm.wav")), QDir(dir("data")).filePath("alm.wav"));
    put("work", "alm.wav");
    EXPECT_EQ(lookup().find(QStringLiteral("alm.wav")), QDir(dir("work")).filePath("alm.wav"))
        << "an installation's own sounds in the working directory win";
}

// A bare check for existence would return the directory made here, so the lookup has to ask for a
// file.
TEST_F(FileLookupOrder, AMissingNameOrADirectoryOfThatNameIsNotFound) {
    EXPECT_TRUE(lookup().find(QStringLiteral("pic.jpg")).isEmpty());
    QDir(dir("share")).mkdir(QStringLiteral("pic.jpg"));
    EXPECT_TRUE(lookup().find(QStringLiteral("pic.jpg")).isEmpty());
}

// The data directory is the working directory with a slash at the end, and the share directory is
// empty. Four arguments therefore leave two entries: paths are compared without the trailing
// slash, and an empty one is dropped.
TEST_F(FileLookupOrder, EachDirectoryIsListedOnceInItsFirstPlace) {
    const platform::FileLookup files =
        consoleFileLookup(dir("work"), dir("work") + QStringLiteral("/"), {}, dir("program"));
    EXPECT_EQ(files.directories(), (QStringList{dir("work"), dir("program")}));
}

// A FileLookup built without directories still searches the current one.
TEST(FileLookupDefault, LooksInTheWorkingDirectory) {
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QFile file(QStringLiteral("ring1.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(platform::FileLookup().find(QStringLiteral("ring1.wav")),
              QDir(dir.path()).filePath(QStringLiteral("ring1.wav")));
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow and before the temporary directory is deleted.
    QDir::setCurrent(before);
}

}  // namespace
}  // namespace startup
