/*
 * Works out what the keys of the current page should show and passes the view only values that
 * differ from those last drawn. Free functions turn a port state into a colour and a caption form;
 * KeyboardModel finds the port of a key from currentPage_ and remembers what was drawn. load() and
 * selectPage() put captions back to Plain and clear keysFollow_, so the next tick() looks at every
 * key again. The switch state is shared: the model reads it, and toggleRing() also writes the ring
 * text.
 */
#include "key_display.h"

#include <algorithm>

namespace keyboard {

namespace {

constexpr int kStateCodeMask = 0x0F;
constexpr int kOpenTestLampBit = 0x01;

const QChar kLineBreak = QLatin1Char('\r');

}  // namespace

// The exact values 0 and 2 must be tested before the ranges, or both would come out as kBusyKey.
// State 18 gets kDispatcherKey here while captionMode() gives it Alarm, since 18 & 0x0F is 2:
// colour and caption are chosen separately.
std::optional<Rgb> keyColour(int state) {
    if (state == 0) return kIdleKey;
    if (state == 2) return kAlarmKey;
    if (state < 16) return kBusyKey;
    if (state < 32) return kDispatcherKey;
    if (state < 48) return kListeningKey;
    if (state < 96) return std::nullopt;
    if (state < 112) return kSpeakingKey;
    if (state < 160) return std::nullopt;
    return kAskingKey;
}

CaptionMode captionMode(int state) {
    switch (state & kStateCodeMask) {
        case 5:
            return CaptionMode::InCall;
        case 2:
            return CaptionMode::Alarm;
        case 7:
            return CaptionMode::LineFault;
        default:
            return CaptionMode::Plain;
    }
}

QString stateWord(CaptionMode mode) {
    switch (mode) {
        case CaptionMode::InCall:
            return QStringLiteral("通话中");
        case CaptionMode::Alarm:
            return QStringLiteral("警 报");
        case CaptionMode::LineFault:
            return QStringLiteral("线路故障");
        case CaptionMode::Plain:
            break;
    }
    return {};
}

QString trimSpaces(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

QString keyCaption(const QString& name, const QString& secondLine) {
    // The name loses its padding before the break is added, but spaces right after the break stay.
    // An empty second line leaves the name followed by the carriage return.
    return trimSpaces(trimSpaces(name) + kLineBreak + secondLine);
}

FunctionKeyAction functionKeyAction(int key, int functionKeyLamps) {
    if (key == kSystemManagementKey) return FunctionKeyAction::OpenOverview;
    // Without the lamp bit this key sends its frame like the others: lamps 0x03 open the test,
    // 0x02 do not.
    if (key == kExtensionTestKey && (functionKeyLamps & kOpenTestLampBit) != 0) {
        return FunctionKeyAction::OpenExtensionTest;
    }
    return FunctionKeyAction::SendFrame;
}

QString pageCaption(int page) { return QStringLiteral("第 %1 页").arg(page + 1); }

KeyboardModel::KeyboardModel(switchlink::SwitchState& state, const store::NameFile& names,
                             KeyboardView& view)
    : state_(state), names_(names), view_(view), pageText_(pageCaption(0)) {
    // These record what the view is taken to show at the start; nothing is sent to it. Page button
    // 0 starts with a colour of its own, so load() sees a difference and draws it as selected.
    pageButtons_.fill(kPageOther);
    pageButtons_[0] = kFirstPageDesign;
    lamps_.fill(kLampOff);
}

void KeyboardModel::load() {
    if (state_.ringSwitchText == switchlink::kRingOffText) {
        setRingButton(switchlink::kRingOffText, kRingOffColour);
    } else if (state_.ringSwitchText == switchlink::kRingOnText) {
        setRingButton(switchlink::kRingOnText, kRingOnColour);
    }
    // Cleared so that tickProgress() refreshes the captions once more when reading is done.
    refreshDone_ = false;
    currentPage_ = 0;
    setPageButton(0, kPageSelected);
    refreshCaptions();
}

void KeyboardModel::selectPage(int page) {
    if (page < 0 || page >= kPageCount) return;
    // Set before refreshCaptions(), which finds ports and names through it.
    currentPage_ = page;
    const QString text = pageCaption(page);
    if (text != pageText_) {
        pageText_ = text;
        view_.showPageCaption(text);
    }
    for (int i = 0; i < kPageCount; ++i) setPageButton(i, i == page ? kPageSelected : kPageOther);
    refreshCaptions();
}

void KeyboardModel::refreshCaptions() {
    // The captions below lose their state words even for ports in alarm. Without this reset,
    // unchanged states would make tick() skip the keys and the words would not return.
    keysFollow_.reset();
    for (int k = 0; k < kKeysPerPage; ++k) setKeyCaption(k, CaptionMode::Plain);
}

void KeyboardModel::tick() {
    // A key's colour and caption form follow its port's state alone: while the page's states stand
    // as they were at the last look, none of them can be due (ten looks a second, mostly idle).
    std::array<int, kKeysPerPage> states;
    // Page index 2 covers ports 160 to 239, and the last page reaches port 479, so portState must
    // hold at least 480 entries.
    const auto first = state_.portState.begin() + portForKey(0);
    std::copy(first, first + kKeysPerPage, states.begin());
    if (states != keysFollow_) {
        tickColours();
        tickCaptions();
        keysFollow_ = states;
    }
    // Must follow the keysFollow_ assignment: a refresh started here clears it, and the next tick
    // then restores the state words.
    tickProgress();
    tickCallDisplay();
    tickLamps();
}

bool KeyboardModel::toggleRing() {
    // Decided by the caption last shown, not by the shared text, so a click before either caption
    // was set turns the ring on.
    if (ringCaption_ != switchlink::kRingOnText) {
        state_.ringSwitchText = switchlink::kRingOnText;
        setRingButton(switchlink::kRingOnText, kRingOnColour);
        return false;
    }
    state_.ringSwitchText = switchlink::kRingOffText;
    setRingButton(switchlink::kRingOffText, kRingOffColour);
    return true;
}

void KeyboardModel::setKeyCaption(int key, CaptionMode mode) {
    const int port = portForKey(key);
    Key& shown = keys_[key];
    // Stored even when the caption turns out equal, so tickCaptions() does not come back to this
    // key on each later look.
    shown.mode = mode;
    const QString second =
        mode == CaptionMode::Plain ? state_.portNumberText[port] : stateWord(mode);
    const QString caption = keyCaption(names_.name(port), second);
    if (caption == shown.caption) return;
    shown.caption = caption;
    view_.showKeyCaption(key, caption);
}

void KeyboardModel::setPageButton(int page, Rgb colour) {
    if (pageButtons_[page] == colour) return;
    pageButtons_[page] = colour;
    view_.showPageButtonColour(page, colour);
}

void KeyboardModel::setRingButton(const QString& caption, Rgb colour) {
    if (caption == ringCaption_ && colour == ringColour_) return;
    ringCaption_ = caption;
    ringColour_ = colour;
    view_.showRingButton(caption, colour);
}

void KeyboardModel::tickColours() {
    for (int k = 0; k < kKeysPerPage; ++k) {
        const std::optional<Rgb> wanted = keyColour(state_.portState[portForKey(k)]);
        if (!wanted || *wanted == keys_[k].colour) continue;
        keys_[k].colour = *wanted;
        view_.showKeyColour(k, *wanted);
    }
}

void KeyboardModel::tickCaptions() {
    for (int k = 0; k < kKeysPerPage; ++k) {
        const CaptionMode wanted = captionMode(state_.portState[portForKey(k)]);
        if (wanted != keys_[k].mode) setKeyCaption(k, wanted);
    }
}

void KeyboardModel::tickProgress() {
    if (state_.readProgressText != progress_) {
        progress_ = state_.readProgressText;
        view_.showProgress(progress_);
    }
    // The done text stays in place over many ticks; the flag limits it to one refresh until load()
    // clears it.
    if (progress_ == switchlink::kReadDoneText && !refreshDone_) {
        refreshDone_ = true;
        refreshCaptions();
    }
}

void KeyboardModel::tickCallDisplay() {
    for (int i = 0; i < switchlink::kVisibleCallDisplayLines; ++i) {
        const switchlink::CallDisplayLine& source = state_.callLines[i];
        Line& shown = lines_[i];
        if (source.text == shown.text && source.colour == shown.colour) continue;
        shown.text = source.text;
        shown.colour = source.colour;
        view_.showCallLine(i, shown.text, shown.colour);
    }
}

void KeyboardModel::tickLamps() {
    for (int bit = kFunctionKeyCount - 1; bit >= 0; --bit) {
        // The bit number is also the key index: lamps 0x05 light keys 0 and 2.
        const Rgb wanted = (state_.functionKeyLamps >> bit) & 1 ? kLampOn : kLampOff;
        if (lamps_[bit] == wanted) continue;
        lamps_[bit] = wanted;
        view_.showLamp(bit, wanted);
    }
}

}  // namespace keyboard
