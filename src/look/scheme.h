// The display schemes: every named colour the screens draw with and the marks that tell states
// apart without colour vision, as tables of data; the text sizes; contrast as WCAG 2 measures it.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace look {

// 0xRRGGBB, as the switch state and the screens' design give colours.
using Rgb = std::uint32_t;
// Not a colour: the widget keeps the style's own (the system palette's text, for example).
constexpr Rgb kStyleOwn = 0xFF000000;

enum class SchemeId { Standard, Night, Contrast };
constexpr int kSchemeCount = 3;
constexpr std::array<SchemeId, kSchemeCount> kSchemes = {SchemeId::Standard, SchemeId::Night,
                                                         SchemeId::Contrast};

// What is drawn on a control beside its colour, so that its state is seen without colour vision.
// Drawn small, in a corner, in the control's text colour; Frame is a border inside the edge and
// Hatch a pattern over the fill.
enum class Mark : std::uint8_t { None, Dot, Ring, Square, Triangle, Diamond, Cross, Frame, Hatch };

// The named colours. A "...Back" role is a fill, and its paint says which text goes on it; the
// others are colours of text or lines.
enum class Role : int {
    // Grounds and the text on them.
    ScreenBack,       // the blue ground of most screens
    ScreenText,       // titles and labels on it, frame captions
    ScreenNote,       // yellow notes on it (messages of the statistics and name screens)
    FrameLine,        // the line around a captioned frame
    ClientBack,       // the main window behind the screens
    PlaceholderBack,  // a screen that has no form yet
    ButtonBack,       // grey buttons
    ButtonEdge,       // the raised edge of every button
    BoxLine,          // the single border of a label or panel
    FieldBack,        // white boxes: call-display lines, page and progress labels, entries
    FieldText,        // black text in them and on light grounds
    ProgressText,     // the read progress
    LightPanelBack,   // the cyan panels of the settings hub
    // The overview screen.
    OverviewBack,
    OverviewPanelBack,
    PortButtonBack,
    KeyboardButtonBack,
    RingButtonBack,
    ChoiceBack,  // the pale yellow labels under the choices
    // Port keys by state, and the legend that explains them.
    KeyIdle,
    KeyBusy,
    KeyAlarm,
    KeyDispatcher,
    KeyListening,
    KeySpeaking,
    KeyAsking,
    LegendIdle,
    LegendDispatcher,
    // Lamps and switches of the keyboard.
    LampOn,
    LampOff,
    PageSelected,
    PageOther,
    FirstPageDesign,
    RingOn,
    RingOff,
    RingDesign,
    LogoLine,
    LogoCentre,
    // The call display.
    CallLineBack,
    CallAlarmLineBack,  // a call-display line of an alarm call
    CallText,
    CallAlarmText,
    CallDesignText,
    WaitingBlink,
    WaitingOutline,
    MatchOutline,
    SelectedOutline,  // inside the key the quick entry would call
    FocusDark,        // the keyboard focus ring, whichever stands out more from what it covers
    FocusLight,
    MissedPendingBack,
    MissedPendingText,
    // The missed-call list.
    ListBack,
    ListText,
    EntryBack,
    EntryText,
    EntryChosenBack,
    EntryChosenText,
    HandledText,
    HandledChosenBack,
    AlarmEntryText,
    NoteBack,
    NoteText,
    // The quick entry and the key map.
    ErrorText,
    KeyMapBack,
    // The status bar.
    StripBack,
    StripText,
    LinkNormal,
    LinkLost,
    WarningText,
    SundayText,
    SaturdayText,
    CircleEdge,
    CircleIdle,
    CircleRead,
    CircleUnread,
    // Dialogs.
    ExitBack,
    ExitText,
    ExitMessage,
    QueryHeadingBack,
    PrintHeadingBack,
    DeleteHeadingBack,
    HeadingText,
    RefusedRowBack,
    WarnedRowBack,
    // Port grids and the extension test.
    CellBack,
    CellSelected,
    TestUntested,
    TestPassed,
    TestFault,
    TestBlue,
    BarBack,
    ChartBack,
    Count
};
constexpr int kRoleCount = static_cast<int>(Role::Count);

struct Paint {
    Rgb colour = kStyleOwn;
    // For a fill: the text drawn on it where the control names no text colour of its own.
    Rgb text = kStyleOwn;
    Mark mark = Mark::None;
    // The fill's text even where the control names a text colour (a blink that comes and goes
    // over texts of any colour).
    bool ownsText = false;
};

// The colours of Qt's own controls (entry boxes, lists, tables, message boxes), which no role
// names; a scheme without them leaves the system's palette alone.
struct WidgetColours {
    bool own = false;
    Rgb window = 0;
    Rgb windowText = 0;
    Rgb base = 0;
    Rgb alternateBase = 0;
    Rgb text = 0;
    Rgb button = 0;
    Rgb buttonText = 0;
    Rgb highlight = 0;
    Rgb highlightedText = 0;
    Rgb disabledText = 0;
    Rgb placeholderText = 0;
    Rgb light = 0;
    Rgb mid = 0;
    Rgb dark = 0;
};

// How the statistics screen's charts are themed.
enum class ChartLook { Light, Dark, HighContrast };

struct Scheme {
    SchemeId id = SchemeId::Standard;
    std::array<Paint, kRoleCount> paints{};
    WidgetColours widgets;
    ChartLook charts = ChartLook::Light;
    // Buttons keep a flat edge of ButtonEdge instead of the raised one.
    bool flatEdges = false;

    const Paint& paint(Role role) const { return paints[static_cast<int>(role)]; }
    Rgb colour(Role role) const { return paint(role).colour; }
};

const Scheme& scheme(SchemeId id);
// 标准, 夜间, 高对比度: what the dispatcher chooses from.
QString schemeName(SchemeId id);
// standard, night, contrast: how console.ini keeps it.
QString schemeKey(SchemeId id);
// Reads a key or a name; nullopt for anything else.
std::optional<SchemeId> schemeFromText(const QString& text);
// The role's name in the code ("KeyBusy"), for reports.
const char* roleName(Role role);

// The standard scheme's colour of a role, for the core's models, which speak in these colours.
Rgb standardColour(Role role);
// The role among `among` whose standard colour is `colour`; how a screen shows a colour the core
// hands it (a key's state colour, a call line's text) in the scheme it draws in.
std::optional<Role> standardRole(Rgb colour, std::span<const Role> among);

// Text sizes the dispatcher can choose, in per cent of the design's.
constexpr std::array<int, 4> kTextSizes = {100, 125, 150, 200};
std::optional<int> textSizeFromText(const QString& text);

// Relative luminance (0 black .. 1 white) and the contrast ratio of two colours (1 .. 21).
double luminance(Rgb colour);
double contrast(Rgb a, Rgb b);

}  // namespace look
