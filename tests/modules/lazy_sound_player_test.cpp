/*
 * Checks a sound player that can be called before its sound module has been loaded. Requests made
 * early are held back, and load() fetches the module through the function given to the
 * constructor, creates the real player and hands it what is still wanted. After that, calls pass
 * straight through. A recording module stands in for real sound, and its players write into the
 * module's own list, so the tests can compare the exact order of calls. The last test uses the
 * real module instead.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "modules/lazy_sound_player.h"

namespace modules {
namespace {

// Writes down what the player it makes is asked to do.
class RecordingModule final : public platform::SoundModule {
  public:
    std::unique_ptr<platform::SoundPlayer> createPlayer(const platform::FileLookup&) override {
        // The player keeps a reference to the module's list, so the module must outlive it. The
        // tests ensure this by declaring the module before the LazySoundPlayer.
        class Player final : public platform::SoundPlayer {
          public:
            explicit Player(QStringList& calls) : calls_(calls) {}
            void playLoop(const QString& file) override {
                calls_ << QStringLiteral("loop ") + file;
            }
            void stopSound(const QString& file) override {
                // Written as "once" because the call names a file to be played a single time, in
                // contrast to the loop.
                calls_ << QStringLiteral("once ") + file;
            }
            void beep() override { calls_ << QStringLiteral("beep"); }
            // Never empty, so a test can tell this player's answer from that of a LazySoundPlayer
            // still waiting.
            QString problem() const override { return QStringLiteral("没有声音设备"); }

          private:
            QStringList& calls_;
        };
        return std::make_unique<Player>(calls);
    }
    QStringList outputDevices() const override { return {}; }
    QStringList calls;
};

// `beforeLoad` makes the early calls, and `playedOnLoad` is everything the real player should
// receive during load().
struct Case {
    const char* name;
    std::function<void(LazySoundPlayer&)> beforeLoad;
    QStringList playedOnLoad;
};

class WaitingSounds : public testing::TestWithParam<Case> {};

TEST_P(WaitingSounds, TheLastSoundAskedForPlaysOnceTheModuleIsLoaded) {
    RecordingModule module;
    const platform::FileLookup files;
    // The function returns a plain pointer to a module owned by the test; its argument is where a
    // failure would be described.
    LazySoundPlayer player(files, [&](QString*) { return &module; });
    GetParam().beforeLoad(player);
    EXPECT_TRUE(module.calls.isEmpty());
    EXPECT_TRUE(player.problem().isEmpty()) << "nothing is wrong before the module is tried";

    player.load();
    EXPECT_EQ(module.calls, GetParam().playedOnLoad);
    // From now on every call goes straight through, and so does the player's own problem.
    player.playLoop(QStringLiteral("ring3.wav"));
    EXPECT_EQ(module.calls.last(), QStringLiteral("loop ring3.wav"));
    EXPECT_EQ(player.problem(), QStringLiteral("没有声音设备"));
}

// A loop and a stop sound share one waiting place, and the later replaces the earlier: after
// alm.wav and then STOP.WAV, only STOP.WAV is played. A beep waits separately, so it does not push
// out the sound before it and follows it on load.
INSTANTIATE_TEST_SUITE_P(
    LazySoundPlayer, WaitingSounds,
    testing::Values(Case{"Nothing", [](LazySoundPlayer&) {}, {}},
                    Case{"StopSoundOfTheStart",
                         [](LazySoundPlayer& p) { p.stopSound(QStringLiteral("STOP.WAV")); },
                         {QStringLiteral("once STOP.WAV")}},
                    Case{"ARingAfterTheStopSound",
                         [](LazySoundPlayer& p) {
                             p.stopSound(QStringLiteral("STOP.WAV"));
                             p.playLoop(QStringLiteral("ring1.wav"));
                         },
                         {QStringLiteral("loop ring1.wav")}},
                    Case{"ARingEndedBeforeTheModuleCame",
                         [](LazySoundPlayer& p) {
                             p.playLoop(QStringLiteral("alm.wav"));
                             p.stopSound(QStringLiteral("STOP.WAV"));
                             p.beep();
                         },
                         {QStringLiteral("once STOP.WAV"), QStringLiteral("beep")}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(LazySoundPlayer, AModuleThatCannotBeLoadedIsSaidOnceAndSilencesTheCalls) {
    const platform::FileLookup files;
    // Counts the attempts, since a second load() after a failure must return without trying again
    // or replacing the message.
    int tries = 0;
    LazySoundPlayer player(files, [&](QString* error) -> platform::SoundModule* {
        ++tries;
        *error = QStringLiteral("找不到模块 /usr/lib/x86_64-linux-gnu/dispatch-console/dispatch-console-sound.so");
        return nullptr;
    });
    player.playLoop(QStringLiteral("ring1.wav"));
    player.load();
    player.load();
    EXPECT_EQ(tries, 1);
    EXPECT_TRUE(player.problem().contains(QStringLiteral("找不到模块")));
    // With no player behind it, each call must simply do nothing; this part passes by not
    // crashing.
    player.playLoop(QStringLiteral("ring1.wav"));
    player.beep();
    EXPECT_FALSE(player.loaded());
}

TEST(LazySoundPlayer, TheRealModuleLoadsFromTheProgramsModuleDirectory) {
    const platform::FileLookup files;
    // Without a function of its own the player uses the default way of finding the module, so this
    // needs the built module in place.
    LazySoundPlayer player(files);
    player.stopSound(QStringLiteral("STOP.WAV"));
    player.load();
    EXPECT_TRUE(player.loaded()) << player.problem().toStdString();
}

}  // namespace
}  // namespace modules
