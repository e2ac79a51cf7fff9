/*
 * Keeps three colour schemes as constant tables and serves them by scheme id, together with their
 * names, the parsing of text and some colour measurements. Each table row ties one role to its
 * paint, and assertions check at compile time that the rows are complete and in role order,
 * because lookups turn a role straight into an index. The first call of scheme() builds the Scheme
 * objects through made(); later calls only return references to them. standardColour and
 * standardRole read the standard table directly, without building a Scheme. luminance and contrast
 * work on plain colour values.
 */
#include "scheme.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace look {

namespace {

// One table row. Paints are written by position: colour, text colour on it, mark, and a last flag;
// values left out keep the defaults of Paint.
struct Entry {
    // Not used to search: inRoleOrder compares it with the row's index, and made() stores the
    // paint under it.
    Role role;
    Paint paint;
};

// Stands where a colour would but leaves the choice to the widget style, so test for it before
// painting or measuring: luminance would take its low 24 bits for a real colour.
constexpr Rgb kOwn = kStyleOwn;

// The console's original colours; controls whose text the design leaves to the style keep it.
constexpr Entry kStandard[] = {
    {Role::ScreenBack, {0x0F5A9F}},
    {Role::ScreenText, {0xFFFFFF}},
    {Role::ScreenNote, {0xFFFF00}},
    {Role::FrameLine, {0xC0C0C0}},
    {Role::ClientBack, {0x0000FF}},
    {Role::PlaceholderBack, {0xC0C0C0}},
    {Role::ButtonBack, {0xC0C0C0}},
    {Role::ButtonEdge, {0x808080}},
    {Role::BoxLine, {0x000000}},
    {Role::FieldBack, {0xFFFFFF}},
    {Role::FieldText, {0x000000}},
    {Role::ProgressText, {0x0000FF}},
    {Role::LightPanelBack, {0x80FFFF}},
    {Role::OverviewBack, {0x72BFFE}},
    {Role::OverviewPanelBack, {0x0F5A9F}},
    {Role::PortButtonBack, {0x00C0C0}},
    {Role::KeyboardButtonBack, {0x00FFFF}},
    {Role::RingButtonBack, {0x8080FF}},
    {Role::ChoiceBack, {0xFFFFC0}},
    // Keys and the legend write their captions black.
    {Role::KeyIdle, {0x9FADBD, 0x000000}},
    {Role::KeyBusy, {0x80FF80, 0x000000}},
    {Role::KeyAlarm, {0xFFFFFF, 0x000000}},
    {Role::KeyDispatcher, {0x80FFFF, 0x000000}},
    {Role::KeyListening, {0xFFFF00, 0x000000}},
    {Role::KeySpeaking, {0xFF8000, 0x000000}},
    {Role::KeyAsking, {0xFF0000, 0x000000}},
    {Role::LegendIdle, {0xC0C0C0, 0x000000}},
    {Role::LegendDispatcher, {0x00FFFF, 0x000000}},
    {Role::LampOn, {0x00FF00}},
    {Role::LampOff, {0xC0C0C0}},
    {Role::PageSelected, {0x00FF00}},
    {Role::PageOther, {0xC0C0C0}},
    {Role::FirstPageDesign, {0x9FADBD}},
    {Role::RingOn, {0x00FF00}},
    {Role::RingOff, {0xFF0000}},
    {Role::RingDesign, {0xE0E0E0}},
    {Role::LogoLine, {0xFFFFFF}},
    {Role::LogoCentre, {0x00FF00}},
    {Role::CallLineBack, {0xFFFFFF}},
    {Role::CallAlarmLineBack, {0xFFFFFF}},
    {Role::CallText, {0x0000FF}},
    {Role::CallAlarmText, {0xFF0000}},
    {Role::CallDesignText, {0x000000}},
    {Role::WaitingBlink, {0xFFFF00}},
    {Role::WaitingOutline, {0x000000}},
    {Role::MatchOutline, {0xFF00FF}},
    {Role::SelectedOutline, {0x000000}},
    {Role::FocusDark, {0x000000}},
    {Role::FocusLight, {0xFFFFFF}},
    {Role::MissedPendingBack, {0xFFFF00}},
    {Role::MissedPendingText, {0xFF0000}},
    {Role::ListBack, {0x808080}},
    {Role::ListText, {0xFFFFFF}},
    {Role::EntryBack, {kOwn}},
    {Role::EntryText, {kOwn}},
    {Role::EntryChosenBack, {kOwn}},
    {Role::EntryChosenText, {kOwn}},
    {Role::HandledText, {0x808080}},
    {Role::HandledChosenBack, {0x505050}},
    {Role::AlarmEntryText, {0xC00000}},
    {Role::NoteBack, {0xFFFFFF}},
    {Role::NoteText, {0xFF0000}},
    {Role::ErrorText, {0xFF0000}},
    {Role::KeyMapBack, {0xFFFFF0, 0x000000}},
    {Role::StripBack, {0xFFFFFF}},
    {Role::StripText, {0x000000}},
    {Role::LinkNormal, {0x00C000}},
    {Role::LinkLost, {0xFF0000}},
    {Role::WarningText, {0xFF0000}},
    {Role::SundayText, {0xFF0000}},
    {Role::SaturdayText, {0x4DFB67}},
    {Role::CircleEdge, {0x008000}},
    {Role::CircleIdle, {0xFFFFFF}},
    {Role::CircleRead, {0x00FF00}},
    {Role::CircleUnread, {0xFF8000}},
    {Role::ExitBack, {0xC04000}},
    {Role::ExitText, {0xFFFFFF}},
    {Role::ExitMessage, {0xFFFF00}},
    {Role::QueryHeadingBack, {0x006000}},
    {Role::PrintHeadingBack, {0x0040A0}},
    {Role::DeleteHeadingBack, {0xC00000}},
    {Role::HeadingText, {0xFFFFFF}},
    {Role::RefusedRowBack, {0xFFC0C0}},
    {Role::WarnedRowBack, {0xFFF0A0}},
    // The grids write their cells' text black; the scheme says so, so that it follows the cell.
    {Role::CellBack, {0xE0E0E0, 0x000000}},
    {Role::CellSelected, {0x80FF80, 0x000000}},
    {Role::TestUntested, {0x000000}},
    {Role::TestPassed, {0x00C000}},
    {Role::TestFault, {0xFF0000}},
    {Role::TestBlue, {0x0000FF}},
    {Role::BarBack, {0xC0C0C0}},
    {Role::ChartBack, {0xFFFFFF}},
};

// 夜间: a dark ground for a dimmed room. Text is a soft light grey (at least 4.5:1 everywhere);
// fills stay below the brightness of the alarm key, the alarm call line and the waiting blink,
// which are the brightest things on the screen. Key states differ by lightness and by the
// blue-yellow axis that red-green colour blindness keeps, and each carries a mark.
constexpr Rgb kNightGround = 0x0C1218;
// Ordinary text, about 8.8:1 on kNightGround and 6.6:1 on kNightButton. A fill that carries it
// must stay below a luminance of about 0.06 to keep 4.5:1.
constexpr Rgb kNightText = 0xA9B3BD;
// For chosen entries, headings and the selection outline, which have to stand out from kNightText
// around them.
constexpr Rgb kNightBright = 0xE0E6EC;
constexpr Rgb kNightField = 0x161C23;
// Also the fill of unlit lamps and unselected pages, so these look like plain buttons until
// kNightLamp takes its place.
constexpr Rgb kNightButton = 0x242C35;
// Reaches about 3.2:1 against kNightGround; a darker value would let the outlines of buttons and
// boxes sink into it.
constexpr Rgb kNightEdge = 0x5A6570;
// Paler than pure red on purpose of contrast: 0xFF0000 reaches only about 4.3:1 on kNightField,
// where notes are written, while this value reaches about 8.2:1.
constexpr Rgb kNightRed = 0xFF9888;
// The green for text and lines on dark fills; kNightLamp is the darker one for lit surfaces.
constexpr Rgb kNightGreen = 0x5CC87A;
// Goes with black captions, at about 5.2:1. kNightText on it would reach only about 1.9:1, so a
// role that takes this fill must also name black as its text.
constexpr Rgb kNightLamp = 0x3F8F3F;
// Shared by idle keys, the idle legend and unselected grid cells. The legend has to keep the same
// value as the keys it explains.
constexpr Rgb kNightIdle = 0x1A2129;
// Only about 1.3:1 against kNightField, so the fill alone hardly shows; both chosen-row paints
// therefore add Mark::Frame.
constexpr Rgb kNightChosen = 0x243240;

// Where a fill names its text colour and a separate text role exists for it, the two values have
// to change together: CallAlarmLineBack and CallAlarmText both hold 0x5A0000, and ExitBack and
// ExitText both hold 0xE0C8C0.
constexpr Entry kNight[] = {
    {Role::ScreenBack, {kNightGround, kNightText}},
    {Role::ScreenText, {kNightText}},
    {Role::ScreenNote, {0xD8C060}},
    {Role::FrameLine, {0x4A5562}},
    {Role::ClientBack, {0x0A0E14}},
    {Role::PlaceholderBack, {0x1E252E, kNightText}},
    {Role::ButtonBack, {kNightButton, kNightText}},
    {Role::ButtonEdge, {kNightEdge}},
    {Role::BoxLine, {kNightEdge}},
    {Role::FieldBack, {kNightField, kNightText}},
    {Role::FieldText, {kNightText}},
    {Role::ProgressText, {0x7FB2FF}},
    {Role::LightPanelBack, {0x1E3A40, kNightText}},
    {Role::OverviewBack, {0x141C24, kNightText}},
    {Role::OverviewPanelBack, {kNightGround, kNightText}},
    {Role::PortButtonBack, {0x1A4444, kNightText}},
    {Role::KeyboardButtonBack, {0x1A4050, kNightText}},
    {Role::RingButtonBack, {0x383860, kNightText}},
    {Role::ChoiceBack, {0x2E2E1E, 0xE0D8A0}},
    {Role::KeyIdle, {kNightIdle, kNightText}},
    {Role::KeyBusy, {0x458A5A, 0x000000, Mark::Dot}},
    {Role::KeyAlarm, {0xE6E6E6, 0x000000, Mark::Triangle}},
    {Role::KeyDispatcher, {0x4C9BE6, 0x000000, Mark::Square}},
    {Role::KeyListening, {0xC4A400, 0x000000, Mark::Ring}},
    {Role::KeySpeaking, {0x6A2400, kNightText, Mark::Diamond}},
    {Role::KeyAsking, {0xB85A94, 0x000000, Mark::Cross}},
    {Role::LegendIdle, {kNightIdle, kNightText}},
    {Role::LegendDispatcher, {0x4C9BE6, 0x000000, Mark::Square}},
    {Role::LampOn, {kNightLamp, 0x000000, Mark::Dot}},
    {Role::LampOff, {kNightButton, kNightText}},
    {Role::PageSelected, {kNightLamp, 0x000000, Mark::Dot}},
    {Role::PageOther, {kNightButton, kNightText}},
    {Role::FirstPageDesign, {kNightIdle, kNightText}},
    {Role::RingOn, {kNightLamp, 0x000000, Mark::Dot}},
    {Role::RingOff, {0x7A2020, kNightText}},
    {Role::RingDesign, {kNightButton, kNightText}},
    {Role::LogoLine, {kNightText}},
    {Role::LogoCentre, {kNightLamp}},
    {Role::CallLineBack, {kNightField, kNightText}},
    {Role::CallAlarmLineBack, {0xFFB4A8, 0x5A0000, Mark::Triangle}},
    {Role::CallText, {0x7FB2FF}},
    {Role::CallAlarmText, {0x5A0000}},
    {Role::CallDesignText, {kNightText}},
    {Role::WaitingBlink, {0xFFD84A, 0x000000, Mark::None, true}},
    {Role::WaitingOutline, {0xFFD84A}},
    {Role::MatchOutline, {0xE070E0}},
    {Role::SelectedOutline, {kNightBright}},
    // Light enough to stand out 3:1 from any dark ground, without the glare of white.
    {Role::FocusDark, {0x000000}},
    {Role::FocusLight, {0xA4AEB8}},
    {Role::MissedPendingBack, {0xC4A400, 0x000000}},
    {Role::MissedPendingText, {0x000000}},
    {Role::ListBack, {0x1E252E, kNightText}},
    {Role::ListText, {kNightText}},
    {Role::EntryBack, {kNightField, kNightText}},
    {Role::EntryText, {kNightText}},
    {Role::EntryChosenBack, {kNightChosen, kNightBright, Mark::Frame}},
    {Role::EntryChosenText, {kNightBright}},
    {Role::HandledText, {0x9AA4AE}},
    {Role::HandledChosenBack, {kNightChosen, 0x9AA4AE, Mark::Frame}},
    {Role::AlarmEntryText, {kNightRed}},
    {Role::NoteBack, {kNightField, kNightRed}},
    {Role::NoteText, {kNightRed}},
    {Role::ErrorText, {kNightRed}},
    {Role::KeyMapBack, {kNightField, kNightText}},
    {Role::StripBack, {0x0E141A, kNightText}},
    {Role::StripText, {kNightText}},
    {Role::LinkNormal, {kNightGreen}},
    {Role::LinkLost, {kNightRed}},
    {Role::WarningText, {kNightRed}},
    {Role::SundayText, {kNightRed}},
    {Role::SaturdayText, {kNightGreen}},
    {Role::CircleEdge, {kNightGreen}},
    {Role::CircleIdle, {0x0E141A}},
    {Role::CircleRead, {kNightGreen, 0x000000, Mark::Dot}},
    {Role::CircleUnread, {0xD08030, 0x000000, Mark::Hatch}},
    {Role::ExitBack, {0x3A1A0E, 0xE0C8C0}},
    {Role::ExitText, {0xE0C8C0}},
    {Role::ExitMessage, {0xE8D070}},
    {Role::QueryHeadingBack, {0x14401E, kNightBright}},
    {Role::PrintHeadingBack, {0x173A66, kNightBright}},
    {Role::DeleteHeadingBack, {0x5A1414, kNightBright}},
    {Role::HeadingText, {kNightBright}},
    {Role::RefusedRowBack, {0x4A2020, kNightText}},
    {Role::WarnedRowBack, {0x4A4220, kNightText}},
    {Role::CellBack, {kNightIdle, kNightText}},
    {Role::CellSelected, {0x458A5A, 0x000000, Mark::Frame}},
    {Role::TestUntested, {kNightText}},
    {Role::TestPassed, {0x6CD88A, kStyleOwn, Mark::Dot}},
    {Role::TestFault, {kNightRed, kStyleOwn, Mark::Cross}},
    {Role::TestBlue, {0x8AB8FF, kStyleOwn, Mark::Square}},
    {Role::BarBack, {kNightButton, kNightText}},
    {Role::ChartBack, {kNightField, kNightText}},
};

// 高对比度: black ground, white text and edges (at least 7:1). Buttons and idle keys are black
// with a white edge; a key in any other state is a bright fill with black text, at least 7:1
// against the ground and the idle keys around it, and carries a mark.
constexpr Rgb kWhite = 0xFFFFFF;
// Against black the contrast formula shrinks to (L + 0.05) / 0.05, so 7:1 needs a luminance of at
// least 0.30. The same figure holds for a bright fill with black text on it.
constexpr Rgb kBlack = 0x000000;
// Pure red gives only about 5.3:1 on black; raising green and blue to 0x80 brings it to about
// 8.7:1.
constexpr Rgb kContrastRed = 0xFF8080;
// About 15:1 on black, so one green serves both as text and as a fill under black captions, where
// the night scheme needs two.
constexpr Rgb kContrastGreen = 0x00FF00;

// Many fills are the same black here, so a mark can be all that separates two states: EntryBack
// and EntryChosenBack differ only in Mark::Frame. Dropping a mark from this table may make a state
// invisible.
constexpr Entry kContrast[] = {
    {Role::ScreenBack, {kBlack, kWhite}},
    {Role::ScreenText, {kWhite}},
    {Role::ScreenNote, {0xFFFF00}},
    {Role::FrameLine, {kWhite}},
    {Role::ClientBack, {kBlack}},
    {Role::PlaceholderBack, {kBlack, kWhite}},
    {Role::ButtonBack, {kBlack, kWhite}},
    {Role::ButtonEdge, {kWhite}},
    {Role::BoxLine, {kWhite}},
    {Role::FieldBack, {kBlack, kWhite}},
    {Role::FieldText, {kWhite}},
    {Role::ProgressText, {0x00FFFF}},
    {Role::LightPanelBack, {kBlack, kWhite}},
    {Role::OverviewBack, {kBlack, kWhite}},
    {Role::OverviewPanelBack, {kBlack, kWhite}},
    {Role::PortButtonBack, {kBlack, kWhite}},
    {Role::KeyboardButtonBack, {kBlack, kWhite}},
    {Role::RingButtonBack, {kBlack, kWhite}},
    {Role::ChoiceBack, {kBlack, 0xFFFF00}},
    {Role::KeyIdle, {kBlack, kWhite}},
    {Role::KeyBusy, {0x4ED997, kBlack, Mark::Dot}},
    {Role::KeyAlarm, {kWhite, kBlack, Mark::Triangle}},
    {Role::KeyDispatcher, {0x00D4FF, kBlack, Mark::Square}},
    {Role::KeyListening, {0xFFFF00, kBlack, Mark::Ring}},
    {Role::KeySpeaking, {0xFF8C00, kBlack, Mark::Diamond}},
    {Role::KeyAsking, {0xFF6EB4, kBlack, Mark::Cross}},
    // Drawn as the idle keys are: the ground inside a white edge.
    {Role::LegendIdle, {kBlack, kWhite, Mark::Frame}},
    {Role::LegendDispatcher, {0x00D4FF, kBlack, Mark::Square}},
    {Role::LampOn, {kContrastGreen, kBlack, Mark::Dot}},
    {Role::LampOff, {kBlack, kWhite}},
    {Role::PageSelected, {kContrastGreen, kBlack, Mark::Dot}},
    {Role::PageOther, {kBlack, kWhite}},
    {Role::FirstPageDesign, {kBlack, kWhite}},
    {Role::RingOn, {kContrastGreen, kBlack, Mark::Dot}},
    {Role::RingOff, {kBlack, kWhite}},
    {Role::RingDesign, {kBlack, kWhite}},
    {Role::LogoLine, {kWhite}},
    {Role::LogoCentre, {kContrastGreen}},
    {Role::CallLineBack, {kBlack, kWhite}},
    {Role::CallAlarmLineBack, {0xFF8A8A, kBlack, Mark::Triangle}},
    {Role::CallText, {kWhite}},
    {Role::CallAlarmText, {kBlack}},
    {Role::CallDesignText, {kWhite}},
    {Role::WaitingBlink, {0xFFFF00, kBlack, Mark::None, true}},
    {Role::WaitingOutline, {0xFFFF00}},
    {Role::MatchOutline, {0xFF00FF}},
    {Role::SelectedOutline, {0x000000}},
    {Role::FocusDark, {0x000000}},
    {Role::FocusLight, {0xFFFFFF}},
    {Role::MissedPendingBack, {0xFFFF00, kBlack}},
    {Role::MissedPendingText, {kBlack}},
    {Role::ListBack, {kBlack, kWhite}},
    {Role::ListText, {kWhite}},
    {Role::EntryBack, {kBlack, kWhite}},
    {Role::EntryText, {kWhite}},
    {Role::EntryChosenBack, {kBlack, kWhite, Mark::Frame}},
    {Role::EntryChosenText, {kWhite}},
    {Role::HandledText, {0xC0C0C0}},
    {Role::HandledChosenBack, {kBlack, 0xC0C0C0, Mark::Frame}},
    {Role::AlarmEntryText, {kContrastRed}},
    {Role::NoteBack, {kBlack, kContrastRed}},
    {Role::NoteText, {kContrastRed}},
    {Role::ErrorText, {kContrastRed}},
    {Role::KeyMapBack, {kBlack, kWhite}},
    {Role::StripBack, {kBlack, kWhite}},
    {Role::StripText, {kWhite}},
    {Role::LinkNormal, {kContrastGreen}},
    {Role::LinkLost, {kContrastRed}},
    {Role::WarningText, {kContrastRed}},
    {Role::SundayText, {kContrastRed}},
    {Role::SaturdayText, {kContrastGreen}},
    {Role::CircleEdge, {kWhite}},
    {Role::CircleIdle, {kBlack}},
    {Role::CircleRead, {kContrastGreen, kBlack, Mark::Dot}},
    {Role::CircleUnread, {0xFF8C00, kBlack, Mark::Hatch}},
    {Role::ExitBack, {kBlack, kWhite}},
    {Role::ExitText, {kWhite}},
    {Role::ExitMessage, {0xFFFF00}},
    {Role::QueryHeadingBack, {kBlack, kWhite}},
    {Role::PrintHeadingBack, {kBlack, kWhite}},
    {Role::DeleteHeadingBack, {kBlack, kWhite}},
    {Role::HeadingText, {kWhite}},
    {Role::RefusedRowBack, {0x3A0000, kWhite}},
    {Role::WarnedRowBack, {0x3A3A00, kWhite}},
    {Role::CellBack, {kBlack, kWhite}},
    {Role::CellSelected, {kWhite, kBlack, Mark::Frame}},
    {Role::TestUntested, {kWhite}},
    {Role::TestPassed, {kContrastGreen, kStyleOwn, Mark::Dot}},
    {Role::TestFault, {kContrastRed, kStyleOwn, Mark::Cross}},
    {Role::TestBlue, {0x00FFFF, kStyleOwn, Mark::Square}},
    {Role::BarBack, {kBlack, kWhite}},
    {Role::ChartBack, {kBlack, kWhite}},
};

// Matched to the roles by position alone. A new role's name has to go in at the place its
// enumerator has in Role, since the assertion below compares only the number of names.
constexpr const char* kRoleNames[] = {
    "ScreenBack",
    "ScreenText",
    "ScreenNote",
    "FrameLine",
    "ClientBack",
    "PlaceholderBack",
    "ButtonBack",
    "ButtonEdge",
    "BoxLine",
    "FieldBack",
    "FieldText",
    "ProgressText",
    "LightPanelBack",
    "OverviewBack",
    "OverviewPanelBack",
    "PortButtonBack",
    "KeyboardButtonBack",
    "RingButtonBack",
    "ChoiceBack",
    "KeyIdle",
    "KeyBusy",
    "KeyAlarm",
    "KeyDispatcher",
    "KeyListening",
    "KeySpeaking",
    "KeyAsking",
    "LegendIdle",
    "LegendDispatcher",
    "LampOn",
    "LampOff",
    "PageSelected",
    "PageOther",
    "FirstPageDesign",
    "RingOn",
    "RingOff",
    "RingDesign",
    "LogoLine",
    "LogoCentre",
    "CallLineBack",
    "CallAlarmLineBack",
    "CallText",
    "CallAlarmText",
    "CallDesignText",
    "WaitingBlink",
    "WaitingOutline",
    "MatchOutline",
    "SelectedOutline",
    "FocusDark",
    "FocusLight",
    "MissedPendingBack",
    "MissedPendingText",
    "ListBack",
    "ListText",
    "EntryBack",
    "EntryText",
    "EntryChosenBack",
    "EntryChosenText",
    "HandledText",
    "HandledChosenBack",
    "AlarmEntryText",
    "NoteBack",
    "NoteText",
    "ErrorText",
    "KeyMapBack",
    "StripBack",
    "StripText",
    "LinkNormal",
    "LinkLost",
    "WarningText",
    "SundayText",
    "SaturdayText",
    "CircleEdge",
    "CircleIdle",
    "CircleRead",
    "CircleUnread",
    "ExitBack",
    "ExitText",
    "ExitMessage",
    "QueryHeadingBack",
    "PrintHeadingBack",
    "DeleteHeadingBack",
    "HeadingText",
    "RefusedRowBack",
    "WarnedRowBack",
    "CellBack",
    "CellSelected",
    "TestUntested",
    "TestPassed",
    "TestFault",
    "TestBlue",
    "BarBack",
    "ChartBack",
};
// The array sizes come from their initialisers, so a forgotten row makes a table shorter and stops
// the build here instead of causing a read past its end at run time.
static_assert(std::size(kRoleNames) == kRoleCount, "every role has a name");
static_assert(std::size(kStandard) == kRoleCount, "the standard scheme names every role");
static_assert(std::size(kNight) == kRoleCount, "the night scheme names every role");
static_assert(std::size(kContrast) == kRoleCount, "the high-contrast scheme names every role");

// Taking the array by reference keeps its length N as part of the type, so the whole check can run
// at compile time.
template <std::size_t N>
constexpr bool inRoleOrder(const Entry (&entries)[N]) {
    // Row i must hold the role whose value is i. If KeyIdle and KeyBusy changed places, the check
    // would fail at the earlier of the two rows. A role listed twice fails as well, since one
    // value cannot equal two indexes.
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(entries[i].role) != i) return false;
    return true;
}
// standardColour indexes kStandard by role without looking at the row's own role, so a row out of
// place would silently return another role's colour.
static_assert(inRoleOrder(kStandard) && inRoleOrder(kNight) && inRoleOrder(kContrast),
              "each table lists the roles in their order");

// Turns one constant table into a Scheme. Edges are not flat unless the caller asks for it, which
// only the high-contrast scheme does.
template <std::size_t N>
Scheme made(SchemeId id, const Entry (&entries)[N], const WidgetColours& widgets, ChartLook charts,
            bool flatEdges = false) {
    Scheme s;
    s.flatEdges = flatEdges;
    s.id = id;
    // Stores by role, not by row number. Every paint gets set only because the assertions above
    // rule out missing and doubled roles; otherwise a gap would keep its default paint without any
    // error.
    for (const Entry& e : entries) s.paints[static_cast<int>(e.role)] = e.paint;
    s.widgets = widgets;
    s.charts = charts;
    return s;
}

// Qt's own buttons are drawn lighter than their palette colour: their text is the bright one.
const WidgetColours kNightWidgets{true,       kNightGround, kNightText,   kNightField,  0x202830,
                                  kNightText, kNightButton, kNightBright, 0x2F5F8F,     0xFFFFFF,
                                  0x8C96A0,   0x8C96A0,     0x3A4450,     kNightButton, 0x0A0E14};
// Goes by position in the same order as kNightWidgets, so compare the two value by value when
// changing either. The ninth and tenth values, yellow and black, form a pair of about 19.6:1.
const WidgetColours kContrastWidgets{true,     kBlack,   kWhite, kBlack,   0x1A1A1A,
                                     kWhite,   kBlack,   kWhite, 0xFFFF00, kBlack,
                                     0xA0A0A0, 0xC0C0C0, kWhite, 0x808080, kWhite};

// Linear light of one 8-bit colour channel, from 0 to 1; shift is 16 for red, 8 for green and 0
// for blue.
double channel(Rgb value, int shift) {
    // For 0x0F5A9F and shift 8 the masked byte is 0x5A, or 90, which gives v = 0.353 and a linear
    // value of about 0.102.
    const double v = ((value >> shift) & 0xFF) / 255.0;
    // The sRGB curve has a straight piece near black: bytes 0 to 10 take the division, 11 and
    // above the power.
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

}  // namespace

// The first call builds all three schemes, and C++ makes other threads wait while that happens.
// The objects then last until the program ends, so a caller may keep the reference.
const Scheme& scheme(SchemeId id) {
    // Built once from the constant tables above; never changed.
    static const std::array<Scheme, kSchemeCount> all = {
        made(SchemeId::Standard, kStandard, {}, ChartLook::Light),
        made(SchemeId::Night, kNight, kNightWidgets, ChartLook::Dark),
        made(SchemeId::Contrast, kContrast, kContrastWidgets, ChartLook::HighContrast, true),
    };
    // Picks by position, not by the id stored in each Scheme, so the list above has to follow the
    // values of SchemeId. The index is not checked: pass only real enumerators.
    return all[static_cast<int>(id)];
}

// The name in Chinese. schemeFromText compares against it too, so a changed name also changes
// which text is recognised.
QString schemeName(SchemeId id) {
    switch (id) {
        case SchemeId::Night:
            return QStringLiteral("夜间");
        case SchemeId::Contrast:
            return QStringLiteral("高对比度");
        // Standard is listed in place of a default label, so that a compiler which checks enum
        // switches can point out a new scheme without a case. The text after the switch serves
        // Standard.
        case SchemeId::Standard:
            break;
    }
    return QStringLiteral("标准");
}

// The plain ASCII counterpart of schemeName. Text written with an old key is no longer recognised
// once the key changes here.
QString schemeKey(SchemeId id) {
    switch (id) {
        case SchemeId::Night:
            return QStringLiteral("night");
        case SchemeId::Contrast:
            return QStringLiteral("contrast");
        case SchemeId::Standard:
            break;
    }
    return QStringLiteral("standard");
}

// Reverses both schemeKey and schemeName: " NIGHT " and "夜间" both give Night. Empty or unknown
// text gives nullopt, not Standard, so the caller decides what to fall back on.
std::optional<SchemeId> schemeFromText(const QString& text) {
    const QString t = text.trimmed();
    // Keys match in either case, names only exactly. A new scheme must also be in kSchemes, or its
    // text is not found.
    for (SchemeId id : kSchemes)
        if (t.compare(schemeKey(id), Qt::CaseInsensitive) == 0 || t == schemeName(id)) return id;
    return std::nullopt;
}

// Returns a string literal, which the caller must not free and may keep. The role is used as an
// index unchecked.
const char* roleName(Role role) { return kRoleNames[static_cast<int>(role)]; }

// Gives only the first value of the paint, without its text colour or mark. For the four roles
// from EntryBack to EntryChosenText the result is kStyleOwn, not a colour.
Rgb standardColour(Role role) { return kStandard[static_cast<int>(role)].paint.colour; }

// Finds which role a standard colour stands for. Many roles share a colour, so the caller narrows
// the choice through among: 0xC0C0C0 alone could be FrameLine, ButtonBack, LampOff or several
// others.
std::optional<Role> standardRole(Rgb colour, std::span<const Role> among) {
    // The first match wins, so the order of among decides between equals: with {LampOff,
    // PageOther}, 0xC0C0C0 gives LampOff. An empty span gives nullopt.
    const auto found = std::find_if(among.begin(), among.end(),
                                    [colour](Role r) { return standardColour(r) == colour; });
    if (found == among.end()) return std::nullopt;
    return *found;
}

// Accepts a size with or without a percent sign, and only sizes listed in kTextSizes; a number
// between two listed sizes is refused, not rounded.
std::optional<int> textSizeFromText(const QString& text) {
    QString t = text.trimmed();
    // Removes one sign at most: "100%%" becomes "100%", which then fails as a number.
    if (t.endsWith(QLatin1Char('%'))) t.chop(1);
    bool ok = false;
    // The second trim allows a space before the sign: " 100 % " becomes "100 %", then "100 ", then
    // "100".
    const int size = t.trimmed().toInt(&ok);
    // A failed conversion yields 0, so ok is tested first and the result does not depend on
    // whether 0 is in the list.
    if (!ok || std::find(kTextSizes.begin(), kTextSizes.end(), size) == kTextSizes.end())
        return std::nullopt;
    return size;
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. Bits above the low 24
// are ignored.
double luminance(Rgb colour) {
    // The weights add up to 1. Green counts most, so pure green gives 0.7152 but pure blue only
    // 0.0722.
    return 0.2126 * channel(colour, 16) + 0.7152 * channel(colour, 8) + 0.0722 * channel(colour, 0);
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black and white; the order of the
// arguments makes no difference.
double contrast(Rgb a, Rgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, which keeps the ratio at 1 or more, and the added 0.05 keeps
    // the divisor above zero for black. White on the standard ScreenBack, 0x0F5A9F, gives 1.05 /
    // 0.149, or about 7:1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace look
