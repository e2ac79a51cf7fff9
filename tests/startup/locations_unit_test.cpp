// Where the data files go and where the sounds and the background picture are found.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "startup/locations.h"

namespace startup {
namespace {

TEST(DataDirectory, GivenThenWritableProgramDirectoryThenPerUser) {
    const QString program = QStringLiteral("/opt/console");
    const QString perUser = QStringLiteral("/home/op/.local/share/dispatch-console");
    auto yes = [](const QString&) { return true; };
    auto no = [](const QString&) { return false; };
    EXPECT_EQ(chooseDataDirectory(QStringLiteral("/srv/data"), program, perUser, no),
              QStringLiteral("/srv/data"));
    EXPECT_EQ(chooseDataDirectory({}, program, perUser, yes), program);
    EXPECT_EQ(chooseDataDirectory({}, program, perUser, no), perUser);
    EXPECT_EQ(chooseDataDirectory(QStringLiteral("rel"), program, perUser, no),
              QDir::current().absoluteFilePath(QStringLiteral("rel")))
        << "a relative --data-dir is taken against the working directory";
}

TEST(DataDirectory, WritableMeansAnExistingDirectoryThisUserCanWrite) {
    QTemporaryDir dir;
    EXPECT_TRUE(directoryWritable(dir.path()));
    EXPECT_FALSE(directoryWritable(dir.filePath(QStringLiteral("missing"))));
    QFile file(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_FALSE(directoryWritable(file.fileName())) << "a file is no directory";
}

class FileLookupOrder : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"work", "data", "share", "program"}) QDir(root.path()).mkdir(name);
    }
    QString dir(const char* name) const { return root.filePath(QString::fromLatin1(name)); }
    void put(const char* where, const char* name) {
        QFile file(QDir(dir(where)).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    platform::FileLookup lookup() const {
        return consoleFileLookup(dir("work"), dir("data"), dir("share"), dir("program"));
    }
    QTemporaryDir root;
};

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

TEST_F(FileLookupOrder, AMissingNameOrADirectoryOfThatNameIsNotFound) {
    EXPECT_TRUE(lookup().find(QStringLiteral("pic.jpg")).isEmpty());
    QDir(dir("share")).mkdir(QStringLiteral("pic.jpg"));
    EXPECT_TRUE(lookup().find(QStringLiteral("pic.jpg")).isEmpty());
}

TEST_F(FileLookupOrder, EachDirectoryIsListedOnceInItsFirstPlace) {
    const platform::FileLookup files =
        consoleFileLookup(dir("work"), dir("work") + QStringLiteral("/"), {}, dir("program"));
    EXPECT_EQ(files.directories(), (QStringList{dir("work"), dir("program")}));
}

TEST(FileLookupDefault, LooksInTheWorkingDirectory) {
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QFile file(QStringLiteral("ring1.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(platform::FileLookup().find(QStringLiteral("ring1.wav")),
              QDir(dir.path()).filePath(QStringLiteral("ring1.wav")));
    QDir::setCurrent(before);
}

}  // namespace
}  // namespace startup
