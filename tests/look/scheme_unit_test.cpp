// The schemes as data: the standard one is the original design's, the others meet their contrast
// and colour-vision thresholds by their tables alone (the screens are measured in the GUI tests).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "colour_vision.h"
#include "keyboard/key_display.h"
#include "look/scheme.h"
#include "shell/supervision.h"

namespace {

using colour_vision::Vision;
using look::Mark;
using look::Rgb;
using look::Role;
using look::SchemeId;

// Two colours a person tells apart at a glance, not only when looking for the difference: about
// six just-noticeable differences of CIEDE2000 (2.3 each).
constexpr double kApartDeltaE = 15.0;

// The idle state belongs here because its colour must stay apart from the others too; the tests
// that look for a mark or for contrast with the idle key skip it themselves.
constexpr Role kKeyStates[] = {Role::KeyIdle,       Role::KeyBusy,      Role::KeyAlarm,
                               Role::KeyDispatcher, Role::KeyListening, Role::KeySpeaking,
                               Role::KeyAsking};

// Gives the caption of a key state for failure messages and the printed report. Key and legend
// roles of the same state share a caption, and a role that is no key state falls back to its name
// in the scheme.
const char* stateName(Role role) {
    switch (role) {
        case Role::KeyIdle:
        case Role::LegendIdle:
            return "空闲";
        case Role::KeyBusy:
            return "分机忙";
        case Role::KeyAlarm:
            return "警报";
        case Role::KeyDispatcher:
        case Role::LegendDispatcher:
            return "通调度";
        case Role::KeyListening:
            return "会议收听";
        case Role::KeySpeaking:
            return "会议发言";
        case Role::KeyAsking:
            return "申请发言";
        default:
            return look::roleName(role);
    }
}

// Checks the distance formula against known results, since the colour-vision thresholds in these
// tests rest on it.
TEST(ColourVision, DeltaE2000MatchesThePublishedTestPairs) {
    struct Pair {
        colour_vision::Lab a, b;
        double expected;
    };
    // Sharma, Wu and Dalal (2005), pairs 1, 7, 17, 25 and 33.
    const Pair pairs[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    // The expected values have four decimals, hence the tolerance. The pairs reach the special
    // branches: the second has a grey without hue, and the third has hues of 0 and about 332
    // degrees, so the difference wraps to about -28 and the mean becomes about 346.
    for (const Pair& p : pairs) EXPECT_NEAR(colour_vision::deltaE2000(p.a, p.b), p.expected, 1e-4);
}

TEST(ColourVision, GreysStayGreyAndRedDarkensMostForProtanopes) {
    // A colour compared with itself must come out at zero under each vision; the tiny bound leaves
    // room for rounding only.
    for (Vision v : colour_vision::kVisions)
        EXPECT_LT(colour_vision::distance(0x808080, 0x808080, v), 1e-9);
    // Each row of the simulation matrices sums to about 1, so three equal channels stay nearly
    // equal and a grey gains almost no chroma. A mistyped coefficient would tint it and exceed the
    // bound.
    for (Vision v : {Vision::Protanopia, Vision::Deuteranopia}) {
        const colour_vision::Lab grey = colour_vision::seenAs(0x808080, v);
        EXPECT_LT(std::hypot(grey.a, grey.b), 2.0) << colour_vision::visionName(v);
    }
    // Pure red leaves only the first column of the matrix, with its negative entry clamped to 0.
    // The relative luminance is then about 0.11 for protanopia and 0.28 for deuteranopia, so
    // swapped matrices would fail here.
    EXPECT_LT(colour_vision::seenAs(0xFF0000, Vision::Protanopia).l,
              colour_vision::seenAs(0xFF0000, Vision::Deuteranopia).l);
}

// The expected colours are written out as literals rather than taken from the table, so an edit to
// the standard table for one of these roles shows up as a failure.
TEST(Schemes, StandardIsTheOriginalColours) {
    const look::Scheme& s = look::scheme(SchemeId::Standard);
    const std::pair<Role, Rgb> expected[] = {
        {Role::ScreenBack, 0x0F5A9F},    {Role::KeyIdle, 0x9FADBD},
        {Role::KeyBusy, 0x80FF80},       {Role::KeyAlarm, 0xFFFFFF},
        {Role::KeyDispatcher, 0x80FFFF}, {Role::KeyListening, 0xFFFF00},
        {Role::KeySpeaking, 0xFF8000},   {Role::KeyAsking, 0xFF0000},
        {Role::LegendIdle, 0xC0C0C0},    {Role::LegendDispatcher, 0x00FFFF},
        {Role::LampOn, 0x00FF00},        {Role::LinkNormal, 0x00C000},
        {Role::OverviewBack, 0x72BFFE},  {Role::LightPanelBack, 0x80FFFF},
        {Role::ExitBack, 0xC04000},      {Role::CellBack, 0xE0E0E0},
        {Role::TestPassed, 0x00C000},    {Role::ClientBack, 0x0000FF},
    };
    // The role's name goes into the message because the bare numbers would not tell which entry
    // differs.
    for (const auto& [role, rgb] : expected) EXPECT_EQ(s.colour(role), rgb) << look::roleName(role);
    // Nothing is added to the original look: no marks, no widget palette, raised edges.
    for (const look::Paint& p : s.paints) EXPECT_EQ(p.mark, Mark::None);
    EXPECT_FALSE(s.widgets.own);
    EXPECT_FALSE(s.flatEdges);
}

// Covers both ways to name a scheme, the key and the displayed name. Surrounding spaces and
// capitals are ignored, and an unknown word such as "dark" yields no scheme rather than a default
// one.
TEST(Schemes, ReadTheirNamesAndKeysAndTheOfferedTextSizes) {
    const std::pair<const char*, std::optional<SchemeId>> schemes[] = {
        {"standard", SchemeId::Standard},
        {"night", SchemeId::Night},
        {" Contrast ", SchemeId::Contrast},
        {"标准", SchemeId::Standard},
        {"夜间", SchemeId::Night},
        {"高对比度", SchemeId::Contrast},
        {"dark", std::nullopt},
        {"", std::nullopt}};
    for (const auto& [text, id] : schemes)
        EXPECT_EQ(look::schemeFromText(QString::fromUtf8(text)), id) << text;
    // What schemeKey and schemeName give out must read back as the same scheme, so a scheme added
    // to kSchemes is covered here without a new row above.
    for (SchemeId id : look::kSchemes) {
        EXPECT_EQ(look::schemeFromText(look::schemeKey(id)), id);
        EXPECT_EQ(look::schemeFromText(look::schemeName(id)), id);
    }
    // A percent sign and surrounding spaces are accepted. 120 is a well-formed number but not an
    // offered size, and "1e2" is refused although it equals 100 as a floating-point number.
    const std::pair<const char*, std::optional<int>> sizes[] = {
        {"100", 100},          {"125", 125},          {"150%", 150},     {" 200 ", 200},
        {"120", std::nullopt}, {"1e2", std::nullopt}, {"", std::nullopt}};
    for (const auto& [text, size] : sizes)
        EXPECT_EQ(look::textSizeFromText(QString::fromUtf8(text)), size) << text;
}

// Looks up a role from a colour, the reverse of the scheme tables. The search is limited to the
// candidates passed in, and a colour that none of them has in the standard scheme gives an empty
// result.
TEST(Schemes, FindTheRoleOfAColourTheCoreHandsOver) {
    const Role lamps[] = {Role::LampOn, Role::LampOff};
    EXPECT_EQ(look::standardRole(0x00FF00, lamps), Role::LampOn);
    EXPECT_EQ(look::standardRole(0xC0C0C0, lamps), Role::LampOff);
    EXPECT_EQ(look::standardRole(0x123456, lamps), std::nullopt);
    // The same colour stands for different things; the candidates decide.
    const Role keys[] = {Role::KeyListening};
    EXPECT_EQ(look::standardRole(0xFFFF00, keys), Role::KeyListening);
}

// Names a text and its ground by role instead of by colour, so that one list can be measured in
// each scheme under test.
struct Readable {
    Role text;
    Role ground;
};

// Every text the screens put on a ground of the scheme.
constexpr Readable kTexts[] = {
    {Role::ScreenText, Role::ScreenBack},
    {Role::ScreenNote, Role::ScreenBack},
    {Role::FieldText, Role::ScreenBack},
    {Role::FieldText, Role::FieldBack},
    {Role::FieldText, Role::OverviewBack},
    {Role::ProgressText, Role::FieldBack},
    {Role::CallText, Role::CallLineBack},
    {Role::CallDesignText, Role::CallLineBack},
    {Role::CallAlarmText, Role::CallAlarmLineBack},
    {Role::ListText, Role::ListBack},
    {Role::EntryText, Role::EntryBack},
    {Role::EntryChosenText, Role::EntryChosenBack},
    {Role::HandledText, Role::EntryBack},
    {Role::EntryChosenText, Role::HandledChosenBack},
    {Role::AlarmEntryText, Role::EntryBack},
    {Role::NoteText, Role::NoteBack},
    {Role::ErrorText, Role::FieldBack},
    {Role::StripText, Role::StripBack},
    {Role::LinkNormal, Role::StripBack},
    {Role::LinkLost, Role::StripBack},
    {Role::WarningText, Role::StripBack},
    {Role::SundayText, Role::StripBack},
    {Role::SaturdayText, Role::StripBack},
    {Role::ExitText, Role::ExitBack},
    {Role::ExitMessage, Role::ExitBack},
    {Role::HeadingText, Role::QueryHeadingBack},
    {Role::HeadingText, Role::PrintHeadingBack},
    {Role::HeadingText, Role::DeleteHeadingBack},
    {Role::MissedPendingText, Role::MissedPendingBack},
    {Role::TestUntested, Role::CellBack},
    {Role::TestPassed, Role::CellBack},
    {Role::TestFault, Role::CellBack},
    {Role::TestBlue, Role::CellBack},
};

// Runs the table checks once per scheme. The standard scheme is not among the parameters and could
// not pass: it has no marks and no widget palette of its own, as StandardIsTheOriginalColours
// requires.
class SchemeTables : public testing::TestWithParam<SchemeId> {};

// The contrast ratio a text must reach. Only the high-contrast scheme is held to 7:1; another
// scheme added to the suite would get 4.5:1.
double needed(SchemeId id) { return id == SchemeId::Contrast ? 7.0 : 4.5; }

// Measures text from three sources: the pairs listed in kTexts, the text colour a fill carries in
// its own paint, and the palette for Qt's controls. A new text role drawn on a separate ground
// needs a row in kTexts to be covered.
TEST_P(SchemeTables, EveryTextMeetsItsContrast) {
    const look::Scheme& s = look::scheme(GetParam());
    for (const Readable& r : kTexts)
        EXPECT_GE(look::contrast(s.colour(r.text), s.colour(r.ground)), needed(GetParam()))
            << look::roleName(r.text) << " on " << look::roleName(r.ground);
    // A fill brings the text written on it.
    for (int i = 0; i < look::kRoleCount; ++i) {
        const look::Paint& p = s.paints[i];
        // kStyleOwn means that the paint sets no text colour, so there is nothing to measure
        // against its fill.
        if (p.text == look::kStyleOwn) continue;
        EXPECT_GE(look::contrast(p.colour, p.text), needed(GetParam()))
            << look::roleName(static_cast<Role>(i));
    }
    // Qt's own controls.
    const look::WidgetColours& w = s.widgets;
    // An assertion rather than an expectation: without a palette of the scheme's own, the
    // comparisons below would measure colours that say nothing about it.
    ASSERT_TRUE(w.own);
    // Naming std::pair in the first element lets the compiler deduce the type for the braced ones
    // after it. Disabled and placeholder texts are held to the same ratio as ordinary text, and
    // text is checked on both row colours of a list.
    for (const auto& [text, ground] : {std::pair{w.text, w.base},
                                       {w.windowText, w.window},
                                       {w.buttonText, w.button},
                                       {w.highlightedText, w.highlight},
                                       {w.disabledText, w.base},
                                       {w.placeholderText, w.base},
                                       {w.text, w.alternateBase}})
        EXPECT_GE(look::contrast(text, ground), needed(GetParam()));
}

// Marks let the states be told apart without colour, so each state but idle needs one and no two
// may share it. Idle must have none, which makes a plain key a sign in itself.
TEST_P(SchemeTables, EveryKeyStateCarriesAMarkOfItsOwn) {
    const look::Scheme& s = look::scheme(GetParam());
    std::set<Mark> seen;
    for (Role state : kKeyStates) {
        const Mark mark = s.paint(state).mark;
        if (state == Role::KeyIdle) {
            EXPECT_EQ(mark, Mark::None);
            continue;
        }
        EXPECT_NE(mark, Mark::None) << stateName(state);
        // The insertion reports false when the mark is already in the set, so the message names
        // the later of the two states that share it.
        EXPECT_TRUE(seen.insert(mark).second) << stateName(state) << " shares its mark";
    }
    // The legend explains the keys: the same colours and marks.
    EXPECT_EQ(s.colour(Role::LegendIdle), s.colour(Role::KeyIdle));
    // The idle and dispatcher states have legend roles separate from their key roles, so the two
    // tables could drift apart; the remaining legend entries use the key roles themselves.
    EXPECT_EQ(s.colour(Role::LegendDispatcher), s.colour(Role::KeyDispatcher));
    EXPECT_EQ(s.paint(Role::LegendDispatcher).mark, s.paint(Role::KeyDispatcher).mark);
    // Lamps lit and unlit, the link circle's heartbeats and the test results differ by a mark too.
    EXPECT_NE(s.paint(Role::LampOn).mark, s.paint(Role::LampOff).mark);
    EXPECT_NE(s.paint(Role::PageSelected).mark, s.paint(Role::PageOther).mark);
    // A set drops duplicates, so a size of 3 proves that the three marks differ from one another.
    // One of them may still be Mark::None; the same holds for the four test results below.
    std::set<Mark> circle{s.paint(Role::CircleIdle).mark, s.paint(Role::CircleRead).mark,
                          s.paint(Role::CircleUnread).mark};
    EXPECT_EQ(circle.size(), 3u);
    std::set<Mark> results{s.paint(Role::TestUntested).mark, s.paint(Role::TestPassed).mark,
                           s.paint(Role::TestFault).mark, s.paint(Role::TestBlue).mark};
    EXPECT_EQ(results.size(), 4u);
    EXPECT_NE(s.paint(Role::CallAlarmLineBack).mark, Mark::None);
}

INSTANTIATE_TEST_SUITE_P(NightAndContrast, SchemeTables,
                         testing::Values(SchemeId::Night, SchemeId::Contrast),
                         [](const testing::TestParamInfo<SchemeId>& info) {
                             // GoogleTest allows only ASCII letters, digits and underscores in
                             // these names, so the key is used and not the Chinese display name.
                             return look::schemeKey(info.param).toStdString();
                         });

// Every pair of key states under each simulated vision; states stand side by side on any page.
// Prints the pairs that fall short, which for the standard scheme is the report asked for.
int pairsTooClose(SchemeId id, std::span<const Role> states, const char* what) {
    const look::Scheme& s = look::scheme(id);
    int close = 0;
    // Starting j after i visits each pair once: seven states make 21 pairs, or 42 comparisons over
    // the two visions. A pair that is too close under both visions adds 2 to the count.
    for (std::size_t i = 0; i < states.size(); ++i)
        for (std::size_t j = i + 1; j < states.size(); ++j)
            for (Vision v : {Vision::Protanopia, Vision::Deuteranopia}) {
                const double d =
                    colour_vision::distance(s.colour(states[i]), s.colour(states[j]), v);
                // A distance of exactly 15 is far enough.
                if (d >= kApartDeltaE) continue;
                ++close;
                // Only prints and counts, leaving it to the caller whether a close pair is a
                // failure. The rounding can mislead: 14.96 is reported as 15.0 although it fell
                // short.
                std::printf("%s %s: %s (#%06X) / %s (#%06X) under %s: ΔE2000 %.1f < %.0f\n",
                            qPrintable(look::schemeName(id)), what, stateName(states[i]),
                            s.colour(states[i]), stateName(states[j]), s.colour(states[j]),
                            colour_vision::visionName(v), d, kApartDeltaE);
            }
    return close;
}

TEST(Schemes, KeyStatesStayApartUnderRedGreenColourBlindness) {
    // Night and Contrast must have no close pair. Their legends need no run of their own, since
    // EveryKeyStateCarriesAMarkOfItsOwn holds the legend colours equal to those of the keys.
    EXPECT_EQ(pairsTooClose(SchemeId::Night, kKeyStates, "keys"), 0);
    EXPECT_EQ(pairsTooClose(SchemeId::Contrast, kKeyStates, "keys"), 0);
    // The standard scheme is the original design's and stays so: its pairs are reported only.
    const Role legend[] = {Role::LegendIdle,   Role::KeyBusy,     Role::LegendDispatcher,
                           Role::KeyListening, Role::KeySpeaking, Role::KeyAsking};
    const int keys = pairsTooClose(SchemeId::Standard, kKeyStates, "keys");
    // In the standard scheme the legend differs from the keys: its idle colour is 0xC0C0C0 against
    // 0x9FADBD, and its dispatcher colour 0x00FFFF against 0x80FFFF. It therefore gets its own
    // count.
    const int labels = pairsTooClose(SchemeId::Standard, legend, "legend");
    std::printf("标准: %d key pairs and %d legend pairs fall short (reported, not changed)\n", keys,
                labels);
}

// Brightness is measured as contrast with the dark screen ground. The weakest of the three loud
// fills sets the bar, and every other fill that brings its text must stay below it.
TEST(Schemes, NightKeepsTheAlarmAndTheWaitingCallTheBrightestFills) {
    const look::Scheme& s = look::scheme(SchemeId::Night);
    const Rgb ground = s.colour(Role::ScreenBack);
    const std::set<Role> loudest = {Role::KeyAlarm, Role::CallAlarmLineBack, Role::WaitingBlink};
    // Starts above 21, the highest contrast ratio there can be, so the first loud role replaces
    // it.
    double quietest = 99;
    for (Role r : loudest) quietest = std::min(quietest, look::contrast(s.colour(r), ground));
    for (int i = 0; i < look::kRoleCount; ++i) {
        const Role r = static_cast<Role>(i);
        const look::Paint& p = s.paint(r);
        // Fills are the roles that bring their text; texts are thin strokes, not fields.
        if (loudest.count(r) || p.text == look::kStyleOwn) continue;
        // The comparison is strict, so a fill that merely ties with the weakest loud one fails
        // too. Brightening an ordinary fill may mean raising the loud ones with it.
        EXPECT_LT(look::contrast(p.colour, ground), quietest) << look::roleName(r);
    }
    // A dark ground: nothing large is light.
    for (Role r : {Role::ScreenBack, Role::ClientBack, Role::OverviewBack, Role::StripBack,
                   Role::FieldBack, Role::ListBack, Role::ChartBack, Role::KeyIdle})
        EXPECT_LT(look::luminance(s.colour(r)), 0.05) << look::roleName(r);
}

TEST(Schemes, HighContrastKeysStandOutFromTheGroundAndTheIdleKeys) {
    const look::Scheme& s = look::scheme(SchemeId::Contrast);
    const Rgb ground = s.colour(Role::ScreenBack);
    const Rgb idle = s.colour(Role::KeyIdle);
    // An idle key is the ground's colour inside a white edge: the edge is what stands out.
    EXPECT_GE(look::contrast(s.colour(Role::ButtonEdge), ground), 3.0);
    // Each state is compared with the ground and with the idle key separately, so the test still
    // holds if those two colours are ever set apart. Idle is skipped because it would be compared
    // with itself, at a ratio of 1:1.
    for (Role state : kKeyStates) {
        if (state == Role::KeyIdle) continue;
        EXPECT_GE(look::contrast(s.colour(state), ground), 3.0) << stateName(state);
        EXPECT_GE(look::contrast(s.colour(state), idle), 3.0) << stateName(state);
    }
    // Lamps, page buttons and the ring switch lit stand out from the unlit ones the same way.
    for (const auto& [lit, unlit] : {std::pair{Role::LampOn, Role::LampOff},
                                     {Role::PageSelected, Role::PageOther},
                                     {Role::RingOn, Role::RingOff}})
        EXPECT_GE(look::contrast(s.colour(lit), s.colour(unlit)), 3.0) << look::roleName(lit);
}

}  // namespace

// The core's models speak in the console's original colours; the screens take each for the role
// whose standard colour it is. Those colours and the standard table are one and the same.
TEST(Schemes, TheCoresColoursAreTheStandardSchemes) {
    // The numbers are the state values handed to keyColour, which may return no colour. An empty
    // result does not equal a colour, so a state that lost its colour would fail here.
    const std::pair<std::optional<Rgb>, Role> keys[] = {
        {keyboard::keyColour(0), Role::KeyIdle},
        {keyboard::keyColour(1), Role::KeyBusy},
        {keyboard::keyColour(2), Role::KeyAlarm},
        {keyboard::keyColour(16), Role::KeyDispatcher},
        {keyboard::keyColour(32), Role::KeyListening},
        {keyboard::keyColour(96), Role::KeySpeaking},
        {keyboard::keyColour(160), Role::KeyAsking},
    };
    for (const auto& [colour, role] : keys) EXPECT_EQ(colour, look::standardColour(role));
    // The same check for constants declared outside the look tables. standardRole finds a role by
    // its exact standard colour, so a value changed on one side only would no longer lead to its
    // role.
    const std::pair<Rgb, Role> others[] = {
        {keyboard::kLampOn, Role::LampOn},
        {keyboard::kLampOff, Role::LampOff},
        {keyboard::kPageSelected, Role::PageSelected},
        {keyboard::kPageOther, Role::PageOther},
        {keyboard::kFirstPageDesign, Role::FirstPageDesign},
        {keyboard::kRingOnColour, Role::RingOn},
        {keyboard::kRingOffColour, Role::RingOff},
        {keyboard::kRingDesignColour, Role::RingDesign},
        {keyboard::kCallLineDesignColour, Role::CallDesignText},
        {switchlink::kCallLineBlue, Role::CallText},
        {switchlink::kCallLineRed, Role::CallAlarmText},
        {shell::kLinkNormalColour, Role::LinkNormal},
        {shell::kLinkLostColour, Role::LinkLost},
        {shell::kSundayColour, Role::SundayText},
        {shell::kSaturdayColour, Role::SaturdayText},
        {shell::kWeekdayColour, Role::StripText},
        {shell::kCircleIdle, Role::CircleIdle},
        {shell::kCircleRead, Role::CircleRead},
        {shell::kCircleUnread, Role::CircleUnread},
        {shell::kWarningColour, Role::WarningText},
    };
    for (const auto& [colour, role] : others)
        EXPECT_EQ(colour, look::standardColour(role)) << look::roleName(role);
}

// The focus ring takes, pixel by pixel, whichever of its two colours stands out more: from any
// ground at all that is 3:1 or more.
TEST(Schemes, TheFocusRingStandsOutThreeToOneFromAnyGround) {
    // The ring must work in the standard scheme as well, so this runs over all the schemes and not
    // just the parameters of SchemeTables.
    for (SchemeId id : look::kSchemes) {
        const look::Scheme& s = look::scheme(id);
        // Starts at the highest possible ratio and can only fall, ending at the least favourable
        // ground tried.
        double worst = 21;
        for (int r = 0; r < 256; r += 5)
            for (int g = 0; g < 256; g += 5)
                for (int b = 0; b < 256; b += 5) {
                    // Packs the channels with red highest, as in the scheme tables: 5, 10 and 255
                    // give 0x050AFF. Steps of 5 include both 0 and 255 and try 52 values a
                    // channel, or 140,608 grounds per scheme.
                    const Rgb ground = Rgb(r) << 16 | Rgb(g) << 8 | Rgb(b);
                    // The inner maximum picks the better ring colour for this ground, and the
                    // outer minimum keeps the worst ground. With pure black and white as the two
                    // colours, the worst case would be a mid grey at about 4.6:1; bringing them
                    // closer together lowers that figure.
                    worst = std::min(worst,
                                     std::max(look::contrast(s.colour(Role::FocusDark), ground),
                                              look::contrast(s.colour(Role::FocusLight), ground)));
                }
        EXPECT_GE(worst, 3.0) << qPrintable(look::schemeName(id));
    }
}
