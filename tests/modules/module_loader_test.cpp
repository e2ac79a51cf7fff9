/*
 * Loads the program's real sound, archive and statistics modules and makes one small call on each,
 * which shows that the interface works across the library boundary and not just that a file was
 * opened. The failure cases then go through the three ways a load can end badly: no such file, a
 * file that is not a library, and a sound library that lacks the interface asked for. Each must
 * give a null instance and a message that says which it was.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "backup/archive_module.h"
#include "modules/module_loader.h"
#include "platform/sound_module.h"
#include "stats/stats_module.h"

namespace modules {
namespace {

// An interface used solely to be refused: the sound module does not provide it.
class NotAModule {
  public:
    virtual ~NotAModule() = default;
};

}  // namespace
}  // namespace modules

// The macro specialises Qt's cast templates, so it must stand outside any namespace; that is why
// the namespaces are closed above and opened again below.
Q_DECLARE_INTERFACE(modules::NotAModule, "dispatch-console.test.NotAModule/1")

namespace modules {
namespace {

TEST(ModuleLoader, FindsTheModulesBesideTheProgram) {
    // The tests run from build/bin as the console does; its modules are in
    // build/lib/<triplet>/dispatch-console.
    EXPECT_EQ(QDir(moduleDirectory()).dirName(), QStringLiteral("dispatch-console"));
    QString error;
    auto* sound = loadModuleAs<platform::SoundModule>(platform::kSoundModuleName, &error);
    ASSERT_NE(sound, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    const platform::FileLookup nowhere;
    EXPECT_NE(sound->createPlayer(nowhere), nullptr);
    // Loaded once: a second load gives the same entry point.
    EXPECT_EQ(loadModuleAs<platform::SoundModule>(platform::kSoundModuleName, nullptr), sound);

    backup::ArchiveModule* archive = backup::archiveModule(&error);
    ASSERT_NE(archive, nullptr) << error.toStdString();
    QTemporaryDir data;
    // The archive does not exist, so the call returns a known problem without restoring anything.
    const backup::RestoreResult notThere = archive->restoreBackup(
        data.filePath(QStringLiteral("none.tar")), data.path(), QDateTime::currentDateTime());
    EXPECT_EQ(notThere.problem, backup::RestoreProblem::Unreadable);

    stats::StatsModule* statistics = stats::statsModule(&error);
    ASSERT_NE(statistics, nullptr) << error.toStdString();
    // The screen has no parent to delete it, so the test owns it. The data file named here does
    // not exist either, and a window must still be made.
    std::unique_ptr<QWidget> window(
        statistics->createScreen(data.filePath(QStringLiteral("huadan.dat")), QDate(2026, 12, 16),
                                 shell::Scale{}, {}, nullptr, nullptr));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("huawutongji"));
}

TEST(ModuleLoader, SaysWhyAModuleCannotBeUsed) {
    QTemporaryDir dir;
    QFile junk(dir.filePath(QStringLiteral("dispatch-console-junk.so")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The literal is split because a hex escape takes in every hex digit that follows: joined,
    // "\x7fE" would be read as one escape and the file would lose its ELF signature.
    junk.write(
        "\x7f"
        "ELF but not really, a file cut short by a full disk");
    // Closing writes out the buffered bytes before the loader opens the file.
    junk.close();

    const LoadedModule missing =
        loadModuleFrom(dir.path(), QStringLiteral("dispatch-console-none"));
    EXPECT_EQ(missing.instance, nullptr);
    EXPECT_TRUE(missing.error.contains(QStringLiteral("找不到模块")))
        << missing.error.toStdString();
    EXPECT_TRUE(missing.error.contains(dir.path()));

    const LoadedModule damaged =
        loadModuleFrom(dir.path(), QStringLiteral("dispatch-console-junk"));
    EXPECT_EQ(damaged.instance, nullptr);
    EXPECT_TRUE(damaged.error.contains(QStringLiteral("无法加载"))) << damaged.error.toStdString();

    QString error;
    // The library itself loads well here; the failure comes from the cast to an interface it does
    // not declare, and so has a message of its own.
    EXPECT_EQ(loadModuleAs<NotAModule>(platform::kSoundModuleName, &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("不是所需的模块"))) << error.toStdString();
}

}  // namespace
}  // namespace modules
