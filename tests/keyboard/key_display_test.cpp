// The keyboard's display rules and its tick over the shared state, without widgets.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QVector>
#include <optional>

#include "keyboard/key_display.h"

namespace keyboard {
namespace {

// Records every write the model makes, so tests see exactly what would reach the widgets.
class RecordingView final : public KeyboardView {
  public:
    void showKeyColour(int key, Rgb colour) override { keyColours.push_back({key, colour}); }
    void showKeyCaption(int key, const QString& caption) override {
        keyCaptions.push_back({key, caption});
    }
    void showPageCaption(const QString& caption) override { pageCaptions << caption; }
    void showPageButtonColour(int page, Rgb colour) override {
        pageButtons.push_back({page, colour});
    }
    void showLamp(int key, Rgb colour) override { lamps.push_back({key, colour}); }
    void showProgress(const QString& text) override { progress << text; }
    // The colour is dropped, so these tests see only which line was written and with what text.
    void showCallLine(int line, const QString& text, Rgb) override {
        callLines.push_back({line, text});
    }
    void showRingButton(const QString& caption, Rgb colour) override {
        ring.push_back({caption, colour});
    }

    // Adds up the calls of each kind; 0 means that nothing would have reached a widget. A new list
    // in this class has to be added here too, or its writes go uncounted.
    int writes() const {
        return keyColours.size() + keyCaptions.size() + pageCaptions.size() + pageButtons.size() +
               lamps.size() + progress.size() + callLines.size() + ring.size();
    }
    // Assigning a fresh object empties all lists at once, including ones added later.
    void clear() { *this = RecordingView(); }

    QVector<std::pair<int, Rgb>> keyColours;
    QVector<std::pair<int, QString>> keyCaptions;
    QStringList pageCaptions;
    QVector<std::pair<int, Rgb>> pageButtons;
    QVector<std::pair<int, Rgb>> lamps;
    QStringList progress;
    QVector<std::pair<int, QString>> callLines;
    QVector<std::pair<QString, Rgb>> ring;
};

// Supplies a model over a real name file, a plain switch state and the recording view. Tests set
// the state first and load afterwards, which is why SetUp() does not load the model itself.
class KeyboardModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(names.open() == store::StoreStatus::Ok);
        // Port p gets the number 8000 + p, so a caption tells which port a key shows: 8245 is port
        // 245. Only port 3 also has a name.
        for (int port = 0; port < 480; ++port)
            state.portNumberText[port] = QString::number(8000 + port);
        names.writeName(3, QStringLiteral("调度室"));
    }
    // Forgets what loading wrote, so that the view afterwards holds only the effects of the ticks
    // and page changes under test.
    void loadModel() {
        model.load();
        view.clear();
    }

    // The model refers to state, names and view, and names works in dir, so the order of these
    // members must keep each one after what it uses.
    QTemporaryDir dir;
    switchlink::SwitchState state;
    store::NameFile names{dir.path()};
    RecordingView view;
    KeyboardModel model{state, names, view};
};

struct StateCase {
    const char* name;
    int state;
    std::optional<Rgb> colour;  // nullopt: the key keeps its colour
    CaptionMode mode;
};

// Rows sit at both ends of the colour ranges. Where a word is expected, the low four bits choose
// it: 2 alarm, 5 in call, 7 line fault. So 37 = 32 + 5 has the listening colour with the in-call
// word, and 18 = 16 + 2 keeps the dispatcher colour although its word is the alarm.
const StateCase kStateCases[] = {
    {"Idle", 0, kIdleKey, CaptionMode::Plain},
    {"Busy", 1, kBusyKey, CaptionMode::Plain},
    {"Alarm", 2, kAlarmKey, CaptionMode::Alarm},
    {"BusyLowEnd", 3, kBusyKey, CaptionMode::Plain},
    {"InCall", 5, kBusyKey, CaptionMode::InCall},
    {"LineFault", 7, kBusyKey, CaptionMode::LineFault},
    {"BusyHighEnd", 15, kBusyKey, CaptionMode::Plain},
    {"DispatcherLowEnd", 16, kDispatcherKey, CaptionMode::Plain},
    {"DispatcherAlarm", 18, kDispatcherKey, CaptionMode::Alarm},
    {"DispatcherHighEnd", 31, kDispatcherKey, CaptionMode::Plain},
    {"ListeningLowEnd", 32, kListeningKey, CaptionMode::Plain},
    {"ListeningInCall", 37, kListeningKey, CaptionMode::InCall},
    {"ListeningHighEnd", 47, kListeningKey, CaptionMode::Plain},
    {"UnchangedLowEnd", 48, std::nullopt, CaptionMode::Plain},
    {"UnchangedFlag64", 64, std::nullopt, CaptionMode::Plain},
    {"UnchangedFlag80", 80, std::nullopt, CaptionMode::Plain},
    {"UnchangedHighEnd", 95, std::nullopt, CaptionMode::Plain},
    {"SpeakingLowEnd", 96, kSpeakingKey, CaptionMode::Plain},
    {"SpeakingInCall", 101, kSpeakingKey, CaptionMode::InCall},
    {"SpeakingHighEnd", 111, kSpeakingKey, CaptionMode::Plain},
    {"UnchangedSecondLowEnd", 112, std::nullopt, CaptionMode::Plain},
    {"UnchangedFlag144", 144, std::nullopt, CaptionMode::Plain},
    {"UnchangedSecondHighEnd", 159, std::nullopt, CaptionMode::Plain},
    {"AskingLowEnd", 160, kAskingKey, CaptionMode::Plain},
    {"AskingLineFault", 167, kAskingKey, CaptionMode::LineFault},
    {"AskingTop", 255, kAskingKey, CaptionMode::Plain},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its
// bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class KeyStateDisplay : public KeyboardModelTest,
                        public ::testing::WithParamInterface<StateCase> {};

TEST_P(KeyStateDisplay, ColoursAndCaptionsTheKeyOnTheNextTick) {
    const StateCase& c = GetParam();
    // The two pure functions are checked first, so a wrong rule is told apart from a tick that
    // applies a right rule badly.
    ASSERT_EQ(keyColour(c.state), c.colour);
    ASSERT_EQ(captionMode(c.state), c.mode);

    // Given port 3 shown in the busy colour, when its state becomes the case's value
    state.portState[3] = 1;
    loadModel();
    // This tick really puts the busy colour on the key; without it, a kept colour could not be
    // told from the idle one.
    model.tick();
    state.portState[3] = c.state;
    model.tick();

    // then the key has the case's colour, or kept the busy one where the table leaves it
    EXPECT_EQ(model.keyBackColour(3), c.colour.value_or(kBusyKey));
    EXPECT_EQ(model.keyCaptionMode(3), c.mode);
    // Plain keeps the number on the second line, the other modes replace it: state 37 gives 调度室
    // above 通话中.
    const QString second =
        c.mode == CaptionMode::Plain ? QStringLiteral("8003") : stateWord(c.mode);
    EXPECT_EQ(model.keyCaptionText(3), QStringLiteral("调度室\r") + second);
}

INSTANTIATE_TEST_SUITE_P(StateTable, KeyStateDisplay, ::testing::ValuesIn(kStateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected captions fix the trimming: the name loses spaces on both sides, the second line
// only those at its end, so " 通话中 " keeps its leading space. The break stays even with nothing
// around it.
TEST(KeyCaption, KeepsTheLineBreakWhenEitherLineIsEmpty) {
    const struct {
        const char* name;
        const char* second;
        const char* caption;
    } cases[] = {
        {"", "8001", "\r8001"},
        {"调度室", "", "调度室\r"},
        {"  值班  ", "8001", "值班\r8001"},
        {"", "", "\r"},
        {"甲", " 通话中 ", "甲\r 通话中"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(keyCaption(QString::fromUtf8(c.name), QString::fromUtf8(c.second)),
                  QString::fromUtf8(c.caption));
    }
}

TEST(KeyStateWords, AreTheSwitchStateNames) {
    EXPECT_EQ(stateWord(CaptionMode::InCall), QStringLiteral("通话中"));
    EXPECT_EQ(stateWord(CaptionMode::Alarm), QStringLiteral("警 报"));
    EXPECT_EQ(stateWord(CaptionMode::LineFault), QStringLiteral("线路故障"));
    EXPECT_TRUE(stateWord(CaptionMode::Plain).isEmpty());
}

// For key 5 only the lowest lamp bit counts: 33 = 32 + 1 opens the extension test, 32 alone sends
// a frame. Key 6 opens the overview whatever the lamps show.
TEST(FunctionKeyAction, OnlyManagementAndLitExtensionTestLeaveTheKeyboard) {
    const struct {
        int key;
        int lamps;
        FunctionKeyAction action;
    } cases[] = {
        {0, 0, FunctionKeyAction::SendFrame},          {3, 0xFF, FunctionKeyAction::SendFrame},
        {7, 1, FunctionKeyAction::SendFrame},          {5, 0, FunctionKeyAction::SendFrame},
        {5, 32, FunctionKeyAction::SendFrame},         {5, 1, FunctionKeyAction::OpenExtensionTest},
        {5, 33, FunctionKeyAction::OpenExtensionTest}, {6, 0, FunctionKeyAction::OpenOverview},
        {6, 1, FunctionKeyAction::OpenOverview},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " lamps " << c.lamps);
        EXPECT_EQ(functionKeyAction(c.key, c.lamps), c.action);
    }
}

TEST_F(KeyboardModelTest, LoadShowsPageOneWithNumberCaptionsAndRingState) {
    // Set before load() because loading is what paints the ring button from the shared text.
    state.ringSwitchText = switchlink::kRingOffText;
    model.load();

    EXPECT_EQ(model.currentPage(), 0);
    EXPECT_FALSE(model.refreshDone());
    // Only the selected page's button is written; the others are not touched on loading.
    EXPECT_EQ(view.pageButtons, (QVector<std::pair<int, Rgb>>{{0, kPageSelected}}));
    ASSERT_EQ(view.keyCaptions.size(), kKeysPerPage);
    EXPECT_EQ(view.keyCaptions[0].second, QStringLiteral("\r8000"));
    EXPECT_EQ(view.keyCaptions[3].second, QStringLiteral("调度室\r8003"));
    EXPECT_EQ(view.ring,
              (QVector<std::pair<QString, Rgb>>{{switchlink::kRingOffText, kRingOffColour}}));
}

TEST_F(KeyboardModelTest, PageChangeRenumbersKeysAndMovesTheGreenButton) {
    loadModel();
    model.selectPage(3);

    EXPECT_EQ(view.pageCaptions, QStringList{QStringLiteral("第 4 页")});
    // Pages count from 0 and hold 80 keys, so page 3 starts at port 3 * 80 = 240 and its last key,
    // 79, is port 319. The caption shows the page number plus one.
    EXPECT_EQ(model.portForKey(0), 240);
    EXPECT_EQ(model.keyCaptionText(0), QStringLiteral("\r8240"));
    EXPECT_EQ(model.keyCaptionText(79), QStringLiteral("\r8319"));
    EXPECT_EQ(view.pageButtons,
              (QVector<std::pair<int, Rgb>>{{0, kPageOther}, {3, kPageSelected}}));

    // Selecting the shown page again rereads every name but changes nothing on screen.
    view.clear();
    const int readsBefore = names.readCount();
    model.selectPage(3);
    EXPECT_EQ(names.readCount() - readsBefore, kKeysPerPage);
    EXPECT_EQ(view.writes(), 0);
}

TEST_F(KeyboardModelTest, PageChangeLetsTheNextTickPutStateWordsBack) {
    state.portState[245] = 5;
    loadModel();
    model.selectPage(3);
    // A page change writes number lines even for a port in a call; the state word comes with the
    // following tick. Port 245 is key 5 of page 3.
    EXPECT_EQ(model.keyCaptionText(5), QStringLiteral("\r8245"));
    model.tick();
    EXPECT_EQ(model.keyCaptionText(5), QStringLiteral("\r通话中"));
}

// Two pages whose ports stand alike: after the page change the keys still take their state words,
// although the states the tick looks at are the same as on the page before.
TEST_F(KeyboardModelTest, APageStandingLikeThePreviousOneStillGetsItsStateWords) {
    state.portState[5] = 5;
    state.portState[kKeysPerPage + 5] = 5;
    loadModel();
    model.tick();
    ASSERT_EQ(model.keyCaptionText(5), QStringLiteral("\r通话中"));
    model.selectPage(1);
    model.tick();
    EXPECT_EQ(model.keyCaptionText(5), QStringLiteral("\r通话中"));
    EXPECT_EQ(model.keyBackColour(5), *keyColour(5));
    // And a state that changes afterwards is followed as before.
    state.portState[kKeysPerPage + 5] = 0;
    // Port 85, key 5 of the second page, is idle again and falls back to its number.
    model.tick();
    EXPECT_EQ(model.keyCaptionText(5), QStringLiteral("\r8085"));
}

TEST_F(KeyboardModelTest, UnchangedStateWritesNothingAndReadsNoName) {
    state.portState[3] = 37;
    state.portState[10] = 167;
    state.functionKeyLamps = 5;
    state.readProgressText = QStringLiteral(">>>");
    state.callLines[2].text = QStringLiteral(" 01/01 09:05   8003");
    loadModel();
    model.tick();
    // Makes sure the first tick had something to write, since the zero checked below would
    // otherwise prove nothing.
    ASSERT_GT(view.writes(), 0);

    view.clear();
    const int readsBefore = names.readCount();
    // The model compares with what it showed last, so repeated ticks over the same state must cost
    // neither a widget write nor a name read.
    for (int i = 0; i < 5; ++i) model.tick();

    EXPECT_EQ(view.writes(), 0);
    EXPECT_EQ(names.readCount(), readsBefore);
}

TEST_F(KeyboardModelTest, OnlyKeysWhoseCaptionFormChangesReadTheNameFile) {
    loadModel();
    model.tick();
    const int readsBefore = names.readCount();

    state.portState[3] = 5;   // form changes
    state.portState[4] = 16;  // colour only
    state.portState[6] = 2;   // form changes
    model.tick();
    // Keys 3 and 6 change from number to word and read their names again. Key 4 goes from 0 to 16,
    // which is a new colour with the same Plain caption, so it reads nothing.
    EXPECT_EQ(names.readCount() - readsBefore, 2);

    state.portState[3] = 0;  // back to the number line
    model.tick();
    EXPECT_EQ(names.readCount() - readsBefore, 3);
    EXPECT_EQ(model.keyCaptionText(3), QStringLiteral("调度室\r8003"));
}

TEST_F(KeyboardModelTest, IdleKeyAlreadyShowingIdleColourIsNotTouched) {
    loadModel();
    model.tick();
    // The model counts the keys as idle-coloured from the start, so a first tick over idle ports
    // writes no colour.
    EXPECT_TRUE(view.keyColours.isEmpty());
}

TEST_F(KeyboardModelTest, FunctionLampsFollowTheirBits) {
    loadModel();
    // 129 = 128 + 1 lights keys 7 and 0. The expected order shows that the lamps are gone through
    // from the highest key down.
    state.functionKeyLamps = 129;
    model.tick();
    EXPECT_EQ(view.lamps, (QVector<std::pair<int, Rgb>>{{7, kLampOn}, {0, kLampOn}}));

    view.clear();
    state.functionKeyLamps = 1;
    model.tick();
    // Only bit 7 changed, so key 0, still lit, is not written again.
    EXPECT_EQ(view.lamps, (QVector<std::pair<int, Rgb>>{{7, kLampOff}}));
}

TEST_F(KeyboardModelTest, ReadCompletionRefreshesCaptionsOncePerLoad) {
    loadModel();
    // An active port is needed to show that the refresh puts the number line over a state word for
    // one tick.
    state.portState[3] = 5;
    model.tick();

    // The read numbers the ports anew and the main window reports completion.
    for (int port = 0; port < 480; ++port)
        state.portNumberText[port] = QString::number(6000 + port);
    state.readProgressText = QStringLiteral(">>>>>>>>>>>>") + switchlink::kReadDoneText;
    model.tick();
    EXPECT_FALSE(model.refreshDone());  // the text is not yet the bare completion text
    EXPECT_EQ(model.keyCaptionText(0), QStringLiteral("\r8000"));

    state.readProgressText = switchlink::kReadDoneText;
    int reads = names.readCount();
    model.tick();
    EXPECT_TRUE(model.refreshDone());
    // The refresh reads the name of each of the page's keys once, just as a page change does.
    EXPECT_EQ(names.readCount() - reads, kKeysPerPage);
    EXPECT_EQ(model.keyCaptionText(0), QStringLiteral("\r6000"));
    EXPECT_EQ(model.keyCaptionText(3),
              QStringLiteral("调度室\r6003"));  // state word until next tick

    reads = names.readCount();
    model.tick();
    EXPECT_EQ(names.readCount() - reads, 1);  // only key 3 gets its state word back
    EXPECT_EQ(model.keyCaptionText(3), QStringLiteral("调度室\r通话中"));

    // A later read during the same load does not refresh again; a new load does.
    state.portNumberText[0] = QStringLiteral("7000");
    model.tick();
    // The completion text is still in place and the port's state is the same, so the new number
    // 7000 stays unseen until load() allows another refresh.
    EXPECT_EQ(model.keyCaptionText(0), QStringLiteral("\r6000"));
    model.load();
    model.tick();
    EXPECT_TRUE(model.refreshDone());
    EXPECT_EQ(model.keyCaptionText(0), QStringLiteral("\r7000"));
}

TEST_F(KeyboardModelTest, ResetReturnsEveryKeyToIdleAndNumberLines) {
    loadModel();
    // 37 is odd, so the 80 keys get 80 different states: key 0 has 5, key 1 has 42, key 7 has 264
    // - 256 = 8. This mixes colours, words and states that leave the colour alone.
    for (int k = 0; k < kKeysPerPage; ++k) state.portState[k] = (k * 37 + 5) % 256;
    state.functionKeyLamps = 0xFF;
    model.tick();

    state.portState.fill(0);
    state.functionKeyLamps = 0;
    model.tick();

    for (int k = 0; k < kKeysPerPage; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(model.keyBackColour(k), kIdleKey);
        EXPECT_EQ(model.keyCaptionMode(k), CaptionMode::Plain);
        EXPECT_EQ(model.keyCaptionText(k), keyCaption(names.name(k), QString::number(8000 + k)));
    }
    // Eight lamps go on in the first tick and eight off in the second; key 0 comes last because of
    // the downward order.
    EXPECT_EQ(view.lamps.size(), 8 + 8);
    EXPECT_EQ(view.lamps.back(), (std::pair<int, Rgb>{0, kLampOff}));
}

TEST_F(KeyboardModelTest, MirrorsProgressAndCallDisplayLines) {
    loadModel();
    state.readProgressText = QStringLiteral(">>");
    state.callLines[0] = {QStringLiteral(" 01/01 09:05   8003"), switchlink::kCallLineRed, 3};
    state.callLines[6].text = QStringLiteral("never shown");
    model.tick();

    EXPECT_EQ(view.progress, QStringList{QStringLiteral(">>")});
    ASSERT_EQ(view.callLines.size(), switchlink::kVisibleCallDisplayLines);
    EXPECT_EQ(view.callLines[0],
              (std::pair<int, QString>{0, QStringLiteral(" 01/01 09:05   8003")}));
    // The first tick after loading writes the visible lines even when they are empty.
    EXPECT_EQ(view.callLines[5], (std::pair<int, QString>{5, QString()}));
}

TEST_F(KeyboardModelTest, RingSwitchTogglesSharedTextAndAsksToStopOnlyWhenTurnedOff) {
    loadModel();
    // The return value tells the caller to stop the sound: true when the ring has just been turned
    // off, false when it has been turned on.
    EXPECT_TRUE(model.toggleRing());
    EXPECT_EQ(state.ringSwitchText, switchlink::kRingOffText);
    EXPECT_FALSE(model.toggleRing());
    EXPECT_EQ(state.ringSwitchText, switchlink::kRingOnText);
    EXPECT_EQ(view.ring,
              (QVector<std::pair<QString, Rgb>>{{switchlink::kRingOffText, kRingOffColour},
                                                {switchlink::kRingOnText, kRingOnColour}}));
}

TEST_F(KeyboardModelTest, UnknownRingTextLeavesTheDesignButtonWhichTurnsRingOn) {
    state.ringSwitchText = QStringLiteral("?");
    model.load();
    // A text that is neither the on nor the off caption is not painted, and the button keeps its
    // look.
    EXPECT_TRUE(view.ring.isEmpty());
    // The toggle turns the ring on from an unknown text and so does not ask for the sound to stop.
    EXPECT_FALSE(model.toggleRing());
    EXPECT_EQ(state.ringSwitchText, switchlink::kRingOnText);
}

}  // namespace
}  // namespace keyboard
