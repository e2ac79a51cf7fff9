/*
 * Builds the dispatcher's key console and keeps it in step with the shared switch state. A precise
 * timer and the link's framesApplied signal both lead to displayTick, which drives the model; the
 * model was given this screen at construction, and the show... methods write colours and captions
 * into the controls. Clicks, shortcuts and text in the quick entry bar go the other way, as frames
 * on the link, page changes or calls to the screen host. Outlines are rebuilt from two sources,
 * the quick entry's matches and the blinking waiting calls. The constructor's order matters:
 * controls come first, then the bar, then what hangs on the bar, then loading.
 */
#include "keyboard_screen.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTextEdit>
#include <span>

#include "key_outlines.h"
#include "link/frames.h"
#include "missed_call_screen.h"
#include "missed_calls/missed_call_book.h"
#include "quick_entry/key_map_overlay.h"
#include "quick_entry/quick_entry_bar.h"
#include "shell/supervision.h"

namespace keyboard {

namespace {

using shell::FontSpec;
using shell::Role;
using shell::Twips;

const FontSpec kPlainFont{shell::kSongTi, 10.5, false};
const FontSpec kBoldFont{shell::kSongTi, 10.5, true};
const FontSpec kProgressFont{shell::kSongTi, 12, false};
const FontSpec kTitleFont{shell::kFangSong, 21.75, true};

constexpr int kVisibleCallLines = switchlink::kVisibleCallDisplayLines;
// Positions and sizes here are in twips and pass through the scale before they reach a widget.
// Columns are about 1469 apart, so a key 1398 wide leaves a gap of some 71.
constexpr int kKeyWidth = 1398;
constexpr int kKeyHeight = 619;
constexpr std::array<int, 8> kColumnLefts = {615, 2084, 3553, 5022, 6491, 7960, 9429, 10900};
// Ten rows of eight columns give room for key indexes 0 to 79; a larger index would read past this
// table in keyPlace.
constexpr std::array<int, 10> kRowTops = {840,  1575, 2310, 3030, 3765,
                                          4500, 5235, 5970, 6690, 7440};

constexpr std::array<int, kPageCount> kPageButtonLefts = {140, 1841, 3542, 5243, 6944, 8645};
// Indexed by function key number, not by place: key 5 at 7430 stands to the left of key 4 at 9134.
// The entry of the system management key is not read, because buildFunctionKeys skips that key.
constexpr std::array<int, kFunctionKeyCount> kFunctionKeyLefts = {600,  2318, 4022, 5726,
                                                                  9134, 7430, 0,    10842};

// Design place of port key k; two keys of the first column sit a little lower than their row.
// The row of function keys; the keyboard is bare below it.
constexpr Twips kFunctionKeysFoot{0, 9510, shell::kDesignWidth, 479};

// Keys run left to right, then down. Key 10 is row 10 / 8 = 1 and column 10 % 8 = 2, so it lies at
// left 3553, top 1575. Key 24 would start row 3 at 3030 but is set to 3045.
Twips keyPlace(int key) {
    int top = kRowTops[key / 8];
    if (key == 24) top = 3045;
    if (key == 64) top = 6705;
    return {kColumnLefts[key % 8], top, kKeyWidth, kKeyHeight};
}

// The core hands over the console's original colours; each stands for a role among these.
constexpr Role kKeyRoles[] = {Role::KeyIdle,       Role::KeyBusy,      Role::KeyAlarm,
                              Role::KeyDispatcher, Role::KeyListening, Role::KeySpeaking,
                              Role::KeyAsking};
constexpr Role kPageRoles[] = {Role::PageSelected, Role::PageOther, Role::FirstPageDesign};
constexpr Role kLampRoles[] = {Role::LampOn, Role::LampOff};
constexpr Role kRingRoles[] = {Role::RingOn, Role::RingOff, Role::RingDesign};
constexpr Role kCallTextRoles[] = {Role::CallText, Role::CallAlarmText, Role::CallDesignText};

// Maps a colour from the model to a scheme role, looking only among the roles that fit the kind of
// control. A colour that matches none falls back to the first in the list, so the first entry of
// each list is its default, and a list must not be empty: an unknown key colour shows as KeyIdle.
Role roleOf(Rgb colour, std::span<const Role> among) {
    return look::standardRole(colour, among).value_or(among.front());
}

// The bare captions are kept apart from the buttons because showMatches appends a count to them
// and must be able to take it away again.
const std::array<QString, kPageCount> kPageTexts = {
    QStringLiteral("第一页"), QStringLiteral("第二页"), QStringLiteral("第三页"),
    QStringLiteral("第四页"), QStringLiteral("第五页"), QStringLiteral("第六页")};
const QString kMissedText = QStringLiteral("未接记录");

// Where the dispatcher types something else, or a list asked for with a key or a click: the quick
// entry leaves the focus there.
bool holdsFocus(const QWidget* w) {
    // Needs a non-null widget. A combo box counts only while it is editable; other widgets can ask
    // for the same treatment by setting the property, as showMissedCallList does for its list.
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           (qobject_cast<const QComboBox*>(w) && static_cast<const QComboBox*>(w)->isEditable()) ||
           w->property(KeyboardScreen::kKeepsFocusProperty).toBool();
}

// The platform's small emblem: a white ring around three key rows.
class Logo final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor line = shell::colour(this, Role::LogoLine);
        p.fillRect(rect(), shell::colour(this, Role::ScreenBack));
        const int side = qMin(width(), height()) - 4;
        const QRect ring((width() - side) / 2, (height() - side) / 2, side, side);
        p.setPen(QPen(line, 2));
        p.drawEllipse(ring);
        // Five cells span the ring: three of blocks and one of margin on each side. In a widget of
        // 65 by 37 pixels side is 33, cell is 6 and each block is 4 pixels square, the first one
        // at x = 16 + 6 + 1 = 23.
        const int cell = side / 5;
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                p.fillRect(ring.left() + cell + col * cell + 1, ring.top() + cell + row * cell + 1,
                           cell - 2, cell - 2,
                           row == 1 && col == 1 ? shell::colour(this, Role::LogoCentre) : line);
            }
        }
    }
};

// Draws the keys' captions close, two lines in the height of one row, where a larger text size
// would not fit the lines as a button spaces them.
class KeyCaptions final : public QObject {
  public:
    using QObject::QObject;
    // Lets the button paint itself first and then writes the caption over it. Sending the event
    // again runs through this same filter, so painting_ lets the inner pass go by; without it the
    // call would recurse without end. Returning true stops the outer event, which would otherwise
    // make the button paint a second time over the caption.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || painting_) return false;
        // The cast holds because this filter is installed on the port keys alone.
        auto* key = static_cast<QPushButton*>(watched);
        painting_ = true;
        QCoreApplication::sendEvent(key, event);
        painting_ = false;
        QPainter painter(key);
        const QColor ink = shell::foreColour(key);
        shell::drawCompactText(
            painter, key->rect().adjusted(2, 2, -2, -2), key->font(),
            key->property(KeyboardScreen::kCaptionProperty).toString().split(QLatin1Char('\r')),
            ink.isValid() ? ink : key->palette().color(QPalette::ButtonText));
        return true;
    }

  private:
    bool painting_ = false;
};

}  // namespace

// Without a shared waiting-call watch from the services the screen makes its own; waiting_ points
// to whichever is in use, so the rest of the code need not ask.
KeyboardScreen::KeyboardScreen(shell::ConsoleContext& context, KeyboardServices services,
                               QWidget* parent)
    : QWidget(parent),
      context_(context),
      scale_(context.scale()),
      model_(context.state, context.names, *this),
      services_(services),
      ownWaiting_(services.waitingCalls ? nullptr : std::make_unique<WaitingCallWatch>()),
      waiting_(services.waitingCalls ? services.waitingCalls : ownWaiting_.get()),
      directory_(context.state),
      entryModel_(directory_) {
    shell::setUpScreen(this, shell::Screen::Keyboard, QStringLiteral("键盘"), scale_, kPlainFont,
                       Role::ScreenBack, context.display);

    // Must come before the caption painter is installed below, since that loop walks keys_.
    buildKeys();
    // At a larger text size the captions are drawn close from the first.
    if (context_.display.textSize() != 100) {
        captions_ = new KeyCaptions(this);
        for (QPushButton* key : keys_) key->installEventFilter(captions_);
    }
    buildPageControls();
    buildFunctionKeys();
    buildCallDisplay();
    buildLegend();
    buildSystemArea();
    buildHeader();  // so the title stays in front of the key frame it overlaps
    // Over everything, but see-through and deaf to the mouse.
    outlines_ = new KeyOutlines(this);
    outlines_->setGeometry(rect());
    // Both calls after this one depend on bar_: the shortcuts are its children, and the event
    // filter leaves out the bar and everything inside it.
    buildQuickEntry();
    buildShortcuts();
    watchClicksAndKeys();

    // By now every label, key and lamp the show... methods index has been made. followTextSize
    // comes after it, since it shows each key's stored caption again.
    model_.load();
    followTextSize();
    shell::onDisplayChange(this, [this] { followTextSize(); });
    directory_.reloadNames(context.names);
    updateMissedButton();
    timer_.setParent(this);  // found by name like every other control
    timer_.setObjectName(QStringLiteral("Timer1"));
    timer_.setInterval(kDisplayTickMs);
    // A coarse timer may fire 5 % late, which the frame-to-colour bound does not allow for.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { displayTick(); });
    timer_.start();
    // A key follows its frame at once instead of waiting up to a whole tick.
    connect(&context_.link, &switchlink::FrameLink::framesApplied, this,
            &KeyboardScreen::refreshSoon);
}

KeyboardScreen::~KeyboardScreen() {
    // A bar that lies on the host's ground is not a child of this screen and would outlive it,
    // along with its shortcuts, so it is deleted here. As a child of this screen it is left to the
    // QWidget destructor.
    if (bar_ && bar_->parent() != this) delete bar_.data();
}

// Reads the clock only when some waiting time may have to be measured: a visible line has text and
// a real port, keys are still blinking, or a call is overdue. Otherwise a null time is passed on,
// which switches any blinking off.
void KeyboardScreen::displayTick() {
    const auto& lines = context_.state.callLines;
    const bool callShown =
        std::any_of(lines.begin(), lines.begin() + kVisibleCallLines,
                    [](const switchlink::CallDisplayLine& line) {
                        return !line.text.isEmpty() && line.port < switchlink::kNoPort;
                    });
    displayTick(callShown || !blinkingKeys_.isEmpty() || waiting_->anyOverdue()
                    ? context_.clock.now()
                    : QDateTime());
}

void KeyboardScreen::displayTick(const QDateTime& now) {
    // Taken before the tick so that the change from unfinished to finished is seen exactly in the
    // tick where it happens, and the names are not reloaded on every later one.
    const bool wasDone = model_.refreshDone();
    model_.tick();
    // The data read brings the number texts; the names may have been set meanwhile.
    if (!wasDone && model_.refreshDone()) directory_.reloadNames(context_.names);
    tickWaitingCalls(now);
    updateMissedButton();
}

void KeyboardScreen::tickWaitingCalls(const QDateTime& now) {
    // Ticked also without a time, so that calls gone from the display are forgotten.
    waiting_->tick(context_.state.callLines, now);
    // A null time forces blink to false, so the loops below restore any lit line and empty the
    // list of blinking keys.
    const bool blink = now.isValid() && waiting_->blinkOn();
    for (int i = 0; i < switchlink::kVisibleCallDisplayLines; ++i) {
        const bool lit = blink && waiting_->lineOverdue(i);
        // lineBlinkShown_ remembers what is on the screen, so a line's colour is written only when
        // it flips. showCallLine reads the same flag to avoid painting over a lit line.
        if (lit == lineBlinkShown_[i]) continue;
        lineBlinkShown_[i] = lit;
        shell::setBackColour(callLines_[i], lit ? Role::WaitingBlink : lineBack(i));
    }
    QVector<int> keys;
    if (blink) {
        for (int k = 0; k < kKeysPerPage; ++k) {
            // Keys are looked up through the page now shown: an overdue port on another page gives
            // no blinking key here, though its call line can still blink.
            if (waiting_->portOverdue(model_.portForKey(k))) keys.push_back(k);
        }
    }
    // While blinkOn() is false the list is empty, so this comparison sees a change at each turn of
    // the blink and the outlines come and go with it. Between turns nothing is rebuilt.
    if (keys == blinkingKeys_) return;
    blinkingKeys_ = keys;
    refreshOutlines();
}

// Gives the ground a line has when the blink does not cover it, so an alarm line returns to its
// alarm ground and not to the plain one.
shell::Role KeyboardScreen::lineBack(int line) const {
    return lineAlarm_[line] ? Role::CallAlarmLineBack : Role::CallLineBack;
}

void KeyboardScreen::updateMissedButton() {
    if (!services_.missedCalls || !missedButton_) return;
    const missed_calls::MissedCallBook& book = *services_.missedCalls;
    // This runs on every tick, so the book's revision decides whether there is anything to do;
    // caption and colours are touched only after a change.
    if (book.revision() == missedRevision_) return;
    missedRevision_ = book.revision();
    const int open = book.unhandledCount();
    // With three unhandled calls the caption reads 未接记录(3); at zero the bare caption and the
    // ordinary colours come back.
    shell::setCaption(missedButton_,
                      open > 0 ? kMissedText + QStringLiteral("(%1)").arg(open) : kMissedText);
    shell::setBackColour(missedButton_, open > 0 ? Role::MissedPendingBack : Role::ButtonBack);
    shell::setForeColour(missedButton_, open > 0 ? Role::MissedPendingText : Role::FieldText);
}

void KeyboardScreen::buildQuickEntry() {
    QWidget* ground = context_.screens.screenGround();
    // The bar lies on the host's ground if there is one, beside this screen rather than in it.
    // Geometry, hiding and deletion then have to be handled by hand, which is why several methods
    // compare bar_->parent() with this.
    bar_ = new quick_entry::QuickEntryBar(scale_, ground ? ground : this);
    quick_entry::QuickEntryLine* entry = bar_->entry();
    // textChanged also fires when the program changes the text, so the clear() in quickEntryEnter
    // runs through quickEntryChanged too.
    connect(entry, &QLineEdit::textChanged, this, &KeyboardScreen::quickEntryChanged);
    connect(entry, &quick_entry::QuickEntryLine::stepRequested, this,
            &KeyboardScreen::quickEntryStep);
    connect(entry, &quick_entry::QuickEntryLine::enterPressed, this,
            &KeyboardScreen::quickEntryEnter);
    connect(entry, &quick_entry::QuickEntryLine::keyMapRequested, this,
            &KeyboardScreen::toggleKeyMap);
}

void KeyboardScreen::watchClicksAndKeys() {
    // A press activates this screen's window, which hands the focus to its first key; the focus
    // goes back to the quick entry only once the button is up (see eventFilter). Moving it while
    // the button is held would take the press from the key, which then emits no click.
    installEventFilter(this);
    // Covers the children that exist at this moment, at any depth. Widgets made later, such as the
    // key map, are not watched. The bar is left out so that typing in it is not caught and sent to
    // it again.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child != bar_ && !bar_->isAncestorOf(child)) child->installEventFilter(this);
    }
}

bool KeyboardScreen::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            // The band left for the bar depends on the size of the screens' area, so the bar is
            // placed anew whenever that area is resized; showEvent puts this filter on it.
            if (watched == screensArea()) placeQuickEntry();
            break;
        case QEvent::MouseButtonRelease:
            // Acts once the last button is up. An ignored release travels from a child to its
            // parents and can meet this filter more than once; returnQueued_ turns that into a
            // single queued call.
            if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton && !returnQueued_) {
                // Queued: the button emits its click after the filters have seen the release.
                returnQueued_ = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        returnQueued_ = false;
                        focusQuickEntry();
                    },
                    Qt::QueuedConnection);
            }
            break;
        case QEvent::KeyPress:
            if (bar_ && qobject_cast<QAbstractButton*>(watched) &&
                typesIntoQuickEntry(*static_cast<QKeyEvent*>(event))) {
                focusQuickEntry();
                // focusQuickEntry may decline, for instance while a mouse button is held or the
                // key map is open. The key press then stays with the button; otherwise the entry
                // gets it, and returning true keeps the button from acting on it as well.
                if (bar_->entry()->hasFocus()) {
                    QApplication::sendEvent(bar_->entry(), event);
                    return true;
                }
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

// Decides which keys belong to the quick entry even when the focus is elsewhere. Combinations with
// Ctrl, Alt or Meta are refused so that they can work as shortcuts, while Shift alone is allowed.
bool KeyboardScreen::typesIntoQuickEntry(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Backspace:
        case Qt::Key_Escape:
            return true;
        case Qt::Key_Space:  // presses the key that has the focus, as on any button
            return false;
        default:
            // A digit or letter passes. A function key carries no text and Tab carries a control
            // character that is not printable, so both keep their usual meaning.
            return !event.text().isEmpty() && event.text().at(0).isPrint();
    }
}

void KeyboardScreen::buildShortcuts() {
    for (const quick_entry::KeyBinding& binding : quick_entry::keyBindings()) {
        // On the bar, not on this screen: a window shortcut inside an MDI child answers only while
        // the focus is inside that child, and the bar lies beside it.
        auto* shortcut = new QShortcut(QKeySequence(binding.keys), bar_.data());
        shortcut->setObjectName(QStringLiteral("Shortcut_") + binding.keyText);
        shortcut->setContext(Qt::WindowShortcut);
        // The binding is captured by value, so the connection does not depend on the loop's
        // reference staying valid.
        connect(shortcut, &QShortcut::activated, this, [this, binding] { perform(binding); });
    }
}

// Works in the coordinates of the bar's parent: scale the design place, lift it if it runs below
// the screens' area, then mask whatever still sticks out. A bar that is a child of this screen
// needs none of this and is laid out in followTextSize.
void KeyboardScreen::placeQuickEntry() {
    if (!bar_ || bar_->parent() == this) return;
    auto* ground = static_cast<QWidget*>(bar_->parent());
    const QPoint origin = ground->isAncestorOf(this) ? mapTo(ground, QPoint(0, 0)) : QPoint();
    QRect place =
        shell::scaledRect(quick_entry::QuickEntryBar::placeFor(scale_), scale_).translated(origin);
    // Drawn only over the screens' area, never over the status bar: under a window manager's
    // title bar the band below the keyboard is shorter than the bar at 1024x768. The bar then
    // rises to stand whole above the status bar, over the empty foot of the keyboard below the
    // function keys (never higher than that).
    if (QWidget* area = screensArea(); area && ground->isAncestorOf(area)) {
        const QRect areaRect(area->mapTo(ground, QPoint(0, 0)), area->size());
        // QRect::bottom() is the last row inside the rectangle, so adding 2 leaves one free row
        // between the function keys and the bar.
        const int lowestTop =
            shell::scaledRect(kFunctionKeysFoot, scale_).translated(origin).bottom() + 2;
        // Say the area ends at row 699, the bar is 60 high and lowestTop is 650. The bottom
        // becomes max(699, 650 + 59) = 709, so the bar starts at 650, clear of the function keys,
        // and its last ten rows are left to the mask below.
        if (place.bottom() > areaRect.bottom())
            place.moveBottom(qMax(areaRect.bottom(), lowestTop + place.height() - 1));
    }
    bar_->setGeometry(place);
    if (QWidget* area = screensArea(); area && ground->isAncestorOf(area)) {
        // The visible part is worked out in the ground's coordinates and then moved into the bar's
        // own, which is what setMask expects.
        const QRect shown = QRect(area->mapTo(ground, QPoint(0, 0)), area->size())
                                .intersected(bar_->geometry())
                                .translated(-bar_->pos());
        // Qt takes an empty region to mean no mask at all, which would show the whole bar; a
        // single pixel stands in when nothing of it should be seen.
        if (shown == bar_->rect())
            bar_->clearMask();
        else
            bar_->setMask(shown.isEmpty() ? QRegion(0, 0, 1, 1) : QRegion(shown));
    }
    bar_->show();
    bar_->raise();
}

// Finds the nearest scroll area above this screen, a class that QMdiArea derives from. The result
// is null when the screen is hosted without one, and callers test for that.
QWidget* KeyboardScreen::screensArea() const {
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<QAbstractScrollArea*>(up)) return up;
    }
    return nullptr;
}

void KeyboardScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The area is resized when a window manager maximizes the window after it was shown.
    if (QWidget* area = screensArea()) area->installEventFilter(this);
    placeQuickEntry();
    // After the host has activated the window, which moves the focus into it.
    QMetaObject::invokeMethod(this, &KeyboardScreen::focusQuickEntry, Qt::QueuedConnection);
}

void KeyboardScreen::hideEvent(QHideEvent* event) {
    // A bar on the host's ground does not vanish with this screen and has to be hidden explicitly;
    // placeQuickEntry shows it again at the next show.
    if (bar_ && bar_->parent() != this) bar_->hide();
    QWidget::hideEvent(event);
}

// Reached by keys that no child has accepted. What counts as quick entry input goes to the entry,
// the rest takes the usual way.
void KeyboardScreen::keyPressEvent(QKeyEvent* event) {
    if (bar_ && typesIntoQuickEntry(*event)) {
        focusQuickEntry();
        QApplication::sendEvent(bar_->entry(), event);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Every return of the focus to the quick entry passes through here, so the exceptions live in one
// place: a hidden screen, an open key map, a held mouse button, and a visible widget that
// holdsFocus names.
void KeyboardScreen::focusQuickEntry() {
    if (!bar_ || !isVisible() || (keyMap_ && keyMap_->isVisible())) return;
    // A button being held keeps the focus it has; the release asks again.
    if (QApplication::mouseButtons() != Qt::NoButton) return;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != bar_->entry() && focus->isVisible() && holdsFocus(focus)) return;
    bar_->entry()->setFocus(Qt::OtherFocusReason);
}

bool linkUp(shell::ConsoleContext& context) {
    // Up means the port is open and the heartbeat is not too old; an age exactly at the limit
    // still counts as up.
    return context.link.port().isOpen() &&
           context.state.heartbeatAge <= shell::kHeartbeatTicksAllowed;
}

bool KeyboardScreen::linkUp() const { return keyboard::linkUp(context_); }

bool KeyboardScreen::alarmShown() const {
    const auto& lines = context_.state.callLines;
    return std::any_of(lines.begin(), lines.begin() + kVisibleCallLines,
                       [](const switchlink::CallDisplayLine& line) {
                           // An alarm is recognised by the red colour of a line that has text; an
                           // empty line that kept the colour does not count.
                           return !line.text.isEmpty() && line.colour == switchlink::kCallLineRed;
                       });
}

void KeyboardScreen::selectPage(int page) {
    model_.selectPage(page);
    // Outlines belong to the keys of the shown page, so they have to be worked out again after
    // every page change.
    refreshOutlines();
}

void KeyboardScreen::quickEntryChanged(const QString& text) {
    entryModel_.setText(text, model_.currentPage());
    const int port = entryModel_.selectedPort();
    // A negative port means nothing is selected and must be tested before the division: -1 /
    // kKeysPerPage is 0 in C++ and would jump to the first page.
    if (port >= 0 && port / kKeysPerPage != model_.currentPage())
        model_.selectPage(port / kKeysPerPage);
    showMatches();
}

void KeyboardScreen::quickEntryStep(int delta) {
    // When the step changes nothing there is nothing to redraw. After a successful step the
    // selected port is used without a further test for a negative value.
    if (!entryModel_.step(delta)) return;
    const int page = entryModel_.selectedPort() / kKeysPerPage;
    if (page != model_.currentPage()) model_.selectPage(page);
    showMatches();
}

void KeyboardScreen::quickEntryEnter() {
    // The model decides and is told whether the link is up. Any outcome other than Press sends
    // nothing, shows the message as an error and leaves the typed text in place for correction.
    const quick_entry::EnterDecision decision = entryModel_.enter(linkUp());
    if (decision.outcome != quick_entry::EnterOutcome::Press) {
        bar_->showMessage(decision.message, true);
        return;
    }
    const int page = decision.port / kKeysPerPage;
    if (page != model_.currentPage()) model_.selectPage(page);
    context_.link.send(switchlink::keyPressFrame(context_.state.keyboardNo, decision.port));
    bar_->entry()->clear();  // ready for the next call; also takes the outlines away
    // Must follow the clear(): that runs quickEntryChanged and showMatches, which put the entry's
    // hint on the bar and would overwrite this message.
    bar_->showMessage(decision.message, false);
}

void KeyboardScreen::showMatches() {
    // Counts cover all pages, so the buttons tell where matches lie beyond the shown page: three
    // on the second page give 第二页(3), and none gives the bare caption.
    const std::array<int, kPageCount> counts = entryModel_.pageCounts();
    for (int i = 0; i < kPageCount; ++i) {
        shell::setCaption(
            pageButtons_[i],
            counts[i] > 0 ? kPageTexts[i] + QStringLiteral("(%1)").arg(counts[i]) : kPageTexts[i]);
    }
    bar_->showMessage(entryModel_.hint(), entryModel_.hintIsError());
    refreshOutlines();
}

void KeyboardScreen::refreshOutlines() {
    QVector<KeyOutline> outlines;
    // Ports are numbered through all pages, keys only within one. If a page holds 80 keys, port
    // 165 is on page index 2, where first is 160, and is drawn around key 5.
    const int first = model_.currentPage() * kKeysPerPage;
    const int selected = entryModel_.selectedPort();
    for (int port : entryModel_.result().ports) {
        if (port < first || port >= first + kKeysPerPage) continue;
        // The keys are direct children of this screen and the outline layer starts at its origin,
        // so a key's geometry can be used without conversion.
        outlines.push_back({keys_[port - first]->geometry(),
                            port == selected ? OutlineKind::Selected : OutlineKind::Match});
    }
    // These are key indexes already, not ports. A key that both matches and waits is listed twice,
    // with the waiting outline after the match.
    for (int k : blinkingKeys_) outlines.push_back({keys_[k]->geometry(), OutlineKind::Waiting});
    outlines_->setOutlines(outlines);
}

void KeyboardScreen::showMissedCallList() {
    QWidget* list = context_.screens.showScreen(shell::Screen::MissedCalls);
    if (!list) return;
    if (auto* missed = qobject_cast<MissedCallScreen*>(list)) missed->selectNewestOpen();
    // Set before the focus moves, so that a queued focusQuickEntry finds the list marked and
    // leaves the focus with it. Only the widget that has the focus is asked for this property, not
    // its parents.
    list->setProperty(kKeepsFocusProperty, true);
    list->setFocus(Qt::ShortcutFocusReason);
}

void KeyboardScreen::toggleKeyMap() {
    if (keyMap_ && keyMap_->isVisible()) {
        keyMap_->hide();
        return;
    }
    // Made at the first F12: laying out its table is a good part of the keyboard's start-up.
    if (!keyMap_) {
        keyMap_ = new quick_entry::KeyMapOverlay(this);
        connect(keyMap_, &quick_entry::KeyMapOverlay::closed, this,
                &KeyboardScreen::focusQuickEntry);
    }
    // Placed at each opening, not just the first, so that it fits the screen's present size with a
    // margin of 8 pixels.
    keyMap_->placeWithin(rect().adjusted(8, 8, -8, -8));
    keyMap_->raise();
    keyMap_->show();
    keyMap_->setFocus(Qt::ShortcutFocusReason);
}

void KeyboardScreen::perform(const quick_entry::KeyBinding& binding) {
    using quick_entry::KeyAction;
    switch (binding.action) {
        case KeyAction::FunctionKey:
            // This may unload the keyboard screen and with it the shortcut that holds the binding,
            // so neither members nor binding may be used afterwards.
            pressFunctionKey(binding.argument);
            return;
        case KeyAction::Page:
            selectPage(binding.argument);
            return;
        case KeyAction::PreviousPage:
            // Paging stops at the ends and does not wrap: the previous page of index 0 is 0 again,
            // and the next page of the last one is the last.
            selectPage(qMax(0, model_.currentPage() - 1));
            return;
        case KeyAction::NextPage:
            selectPage(qMin(kPageCount - 1, model_.currentPage() + 1));
            return;
        case KeyAction::MissedCalls:
            showMissedCallList();
            return;
        case KeyAction::RingSwitch:
            switchRing();
            return;
        case KeyAction::ReadData:
            readSwitch();
            return;
        case KeyAction::SystemManagement:
            pressFunctionKey(kSystemManagementKey);
            return;
        case KeyAction::SystemExit:
            context_.screens.showExitDialog();
            return;
        case KeyAction::KeyMap:
            toggleKeyMap();
            return;
    }
}

// Several frames applied in one go lead to a single refresh on the next pass of the event loop.
// The flag is cleared before displayTick, so a frame that arrives during the refresh can ask for
// another one.
void KeyboardScreen::refreshSoon() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshQueued_ = false;
        displayTick();
    });
}

void KeyboardScreen::buildHeader() {
    auto* logo = new Logo(this);
    logo->setObjectName(QStringLiteral("Picture1"));
    shell::scaleLayout(logo, {4594, 5, 975, 549}, scale_);
    // Centred across, drawn from the top: the label reaches below the top edge of the key frame.
    shell::addLabel(this, QStringLiteral("Label7"), QStringLiteral("RZM770多媒体调度平台"),
                    {5389, 80, 5535, 660}, scale_, kTitleFont,
                    {Role::ScreenBack, Role::ScreenText, false, Qt::AlignHCenter | Qt::AlignTop});
}

void KeyboardScreen::buildKeys() {
    shell::addFrame(this, QStringLiteral("Frame1"), QStringLiteral("  用户区  "),
                    {497, 480, 11905, 7785}, scale_, kPlainFont, Role::ScreenBack);
    for (int k = 0; k < kKeysPerPage; ++k) {
        // The parent is the screen and not the frame drawn around the keys, which is why keyPlace
        // counts from the screen's corner. Being made after the frame, the keys lie above it.
        QPushButton* key =
            shell::addButton(this, shell::arrayName(QStringLiteral("Command1"), k), QString(),
                             keyPlace(k), scale_, kPlainFont, Role::KeyIdle);
        connect(key, &QPushButton::clicked, this, [this, k] { pressPortKey(k); });
        keys_[k] = key;
    }
}

void KeyboardScreen::buildPageControls() {
    QWidget* frame = shell::addFrame(this, QStringLiteral("Frame4"), QStringLiteral("页面控制区"),
                                     {482, 8310, 11905, 898}, scale_, kPlainFont, Role::ScreenBack);
    for (int i = 0; i < kPageCount; ++i) {
        // Counted from the frame's corner, since these buttons are its children; the first one
        // sits 20 twips higher than the others.
        const Twips at{kPageButtonLefts[i], i == 0 ? 240 : 260, 1380, 480};
        QPushButton* button = shell::addButton(
            frame, shell::arrayName(QStringLiteral("Command6"), i), kPageTexts[i], at, scale_,
            kBoldFont, i == 0 ? Role::FirstPageDesign : Role::PageOther);
        connect(button, &QPushButton::clicked, this, [this, i] { selectPage(i); });
        pageButtons_[i] = button;
    }
    pageLabel_ =
        shell::addLabel(frame, QStringLiteral("PAGEC"), pageCaption(0), {10350, 360, 1380, 300},
                        scale_, kBoldFont, {Role::FieldBack, {}, true, Qt::AlignCenter});
}

void KeyboardScreen::buildFunctionKeys() {
    shell::addFrame(this, QStringLiteral("Frame2"), QStringLiteral(" 功能区 "),
                    {497, 9240, 11905, 898}, scale_, kPlainFont, Role::ScreenBack);
    for (int i = 0; i < kFunctionKeyCount; ++i) {
        // Its slot in functionKeys_ stays unfilled until buildSystemArea, so both builders have to
        // run before showLamp can be called for every key.
        if (i == kSystemManagementKey) continue;  // sits in the system management area
        QPushButton* key = shell::addButton(
            this, shell::arrayName(QStringLiteral("gnj"), i), kFunctionKeyTexts[i],
            {kFunctionKeyLefts[i], kFunctionKeysFoot.top, 1378, kFunctionKeysFoot.height}, scale_,
            kBoldFont, Role::LampOff);
        connect(key, &QPushButton::clicked, this, [this, i] { pressFunctionKey(i); });
        functionKeys_[i] = key;
    }
}

void KeyboardScreen::buildCallDisplay() {
    QWidget* frame =
        shell::addFrame(this, QStringLiteral("Frame7"), QStringLiteral("呼叫显示区"),
                        {12613, 480, 2265, 3015}, scale_, kPlainFont, Role::ScreenBack);
    // Has six entries, so the number of visible call lines must not go beyond six without adding
    // tops here.
    static constexpr std::array<int, 6> tops = {480, 870, 1245, 1635, 2010, 2400};
    for (int i = 0; i < switchlink::kVisibleCallDisplayLines; ++i) {
        callLines_[i] = shell::addLabel(frame, shell::arrayName(QStringLiteral("Label9"), i),
                                        QString(), {i == 0 ? 120 : 135, tops[i], 1995, 300}, scale_,
                                        kBoldFont, {Role::CallLineBack, {}, true, {}});
    }
}

void KeyboardScreen::buildLegend() {
    QWidget* frame =
        shell::addFrame(this, QStringLiteral("Frame3"), QStringLiteral("状态指示区"),
                        {12613, 3600, 2265, 1935}, scale_, kPlainFont, Role::ScreenBack);
    struct Entry {
        const char* name;
        QString text;
        int left;
        int top;
        Role back;
    };
    // The legend is fixed and keeps no pointers to its labels. Four entries share their role with
    // the port keys and follow the scheme with them; idle and dispatcher have legend roles of
    // their own.
    const std::array<Entry, 6> entries = {{
        {"Label1", QStringLiteral("空  闲"), 120, 360, Role::LegendIdle},
        {"Label2", QStringLiteral("分机忙"), 120, 840, Role::KeyBusy},
        {"Label3", QStringLiteral("通调度"), 120, 1320, Role::LegendDispatcher},
        {"Label4", QStringLiteral("会议收听"), 1200, 360, Role::KeyListening},
        {"Label5", QStringLiteral("会议发言"), 1200, 840, Role::KeySpeaking},
        {"Label6", QStringLiteral("申请发言"), 1200, 1320, Role::KeyAsking},
    }};
    for (const Entry& e : entries) {
        shell::addLabel(frame, QString::fromLatin1(e.name), e.text, {e.left, e.top, 1005, 260},
                        scale_, kPlainFont, {e.back, {}, false, Qt::AlignCenter});
    }
}

void KeyboardScreen::buildSystemArea() {
    QWidget* frame =
        shell::addFrame(this, QStringLiteral("Frame5"), QStringLiteral("系统管理区"),
                        {12600, 5640, 2265, 3573}, scale_, kPlainFont, Role::ScreenBack);
    // The controls in this frame stand 660 twips apart, from 360 down to the progress label at
    // 3000.
    missedButton_ = shell::addButton(frame, QStringLiteral("Command3"), kMissedText,
                                     {480, 360, 1400, 480}, scale_, kBoldFont, Role::ButtonBack);
    // A click only opens the list; the shortcut goes through showMissedCallList, which also
    // selects an entry and moves the focus.
    connect(missedButton_, &QPushButton::clicked, this,
            [this] { context_.screens.showScreen(shell::Screen::MissedCalls); });

    QPushButton* overview =
        shell::addButton(frame, shell::arrayName(QStringLiteral("gnj"), kSystemManagementKey),
                         kFunctionKeyTexts[kSystemManagementKey], {480, 1020, 1400, 480}, scale_,
                         kBoldFont, Role::LampOff);
    connect(overview, &QPushButton::clicked, this,
            [this] { pressFunctionKey(kSystemManagementKey); });
    functionKeys_[kSystemManagementKey] = overview;

    ringButton_ = shell::addButton(frame, QStringLiteral("Command5"), QString(),
                                   {480, 1680, 1400, 480}, scale_, kBoldFont, Role::RingDesign);
    connect(ringButton_, &QPushButton::clicked, this, &KeyboardScreen::switchRing);

    QPushButton* read =
        shell::addButton(frame, QStringLiteral("Command4"), QStringLiteral("读取数据"),
                         {480, 2340, 1400, 480}, scale_, kBoldFont, Role::ButtonBack);
    connect(read, &QPushButton::clicked, this, &KeyboardScreen::readSwitch);

    progressLabel_ =
        shell::addLabel(frame, QStringLiteral("Label8"), QString(), {480, 3000, 1395, 300}, scale_,
                        kProgressFont, {Role::FieldBack, Role::ProgressText, true, {}});

    QWidget* careFrame =
        shell::addFrame(this, QStringLiteral("Frame6"), QStringLiteral("谨慎操作"),
                        {12600, 9240, 2265, 898}, scale_, kPlainFont, Role::ScreenBack);
    QPushButton* exit =
        shell::addButton(careFrame, QStringLiteral("Command2"), QStringLiteral("系统退出"),
                         {480, 250, 1400, 480}, scale_, kBoldFont, Role::ButtonBack);
    connect(exit, &QPushButton::clicked, this, [this] { context_.screens.showExitDialog(); });
}

void KeyboardScreen::pressPortKey(int key) {
    // The port is worked out at the moment of the press, so the same key sends a different port
    // after a page change.
    context_.link.send(
        switchlink::keyPressFrame(context_.state.keyboardNo, model_.portForKey(key)));
}

void KeyboardScreen::pressFunctionKey(int key) {
    using shell::Screen;
    // The host destroys this screen on unload: only the host is used after that call.
    shell::ScreenHost& host = context_.screens;
    // Whether a key is sent to the switch or opens another screen depends on the key and on the
    // current function key lamps, so the same key can act differently from one press to the next.
    switch (functionKeyAction(key, context_.state.functionKeyLamps)) {
        case FunctionKeyAction::SendFrame:
            context_.link.send(switchlink::functionKeyFrame(context_.state.keyboardNo, key));
            return;
        case FunctionKeyAction::OpenOverview:
            // Stopped before the unload so that no display tick can run while the screens are
            // being taken down. The list names the keyboard itself and leaves out only the screen
            // about to be shown.
            timer_.stop();
            host.unloadScreens({Screen::Keyboard, Screen::ExtensionTest, Screen::CallRecords,
                                Screen::Statistics, Screen::SettingsHub, Screen::CategoryEditor,
                                Screen::NameEditor});
            host.showScreen(Screen::Overview);
            return;
        case FunctionKeyAction::OpenExtensionTest:
            timer_.stop();
            host.unloadScreens({Screen::Keyboard, Screen::Overview, Screen::CallRecords,
                                Screen::Statistics, Screen::SettingsHub, Screen::CategoryEditor,
                                Screen::NameEditor});
            host.showScreen(Screen::ExtensionTest);
            return;
    }
}

void KeyboardScreen::readSwitch() {
    context_.link.send(switchlink::readRequestFrame());
    context_.state.readProgress = 0;
}

// toggleRing() stands first in the condition, so the switch is toggled even while an alarm is
// shown; the alarm only prevents the sound from being stopped.
void KeyboardScreen::switchRing() {
    // The ring switch silences rings only: an alarm that is sounding goes on.
    if (model_.toggleRing() && !alarmShown()) context_.sound.stopSound(platform::kStopSound);
}

void KeyboardScreen::followTextSize() {
    // A new scheme alone changes nothing here.
    if (context_.display.textSize() == shownTextSize_) return;
    shownTextSize_ = context_.display.textSize();
    scale_ = context_.scale();
    const bool compact = shownTextSize_ != 100;
    // Settled before the captions are shown again below, because showKeyCaption looks at captions_
    // to decide whether the button carries the text itself or leaves it to the painter.
    if (compact && !captions_) {
        captions_ = new KeyCaptions(this);
        for (QPushButton* key : keys_) key->installEventFilter(captions_);
    } else if (!compact && captions_) {
        delete captions_;
        captions_ = nullptr;
    }
    for (int k = 0; k < kKeysPerPage; ++k) {
        // Writing the stored caption again moves the text off the button, or back onto it, to suit
        // the new way of drawing.
        showKeyCaption(k, keys_[k]->property(kCaptionProperty).toString());
        // A key as high as its caption needs, within its row.
        QRect place = shell::scaledRect(keyPlace(k), scale_);
        if (compact) {
            const QStringList lines = {QStringLiteral("调度室值班"), QStringLiteral("8000")};
            // One sample of name and number serves for every key, so the height does not vary with
            // the caption; 3 pixels are added above and below.
            const int wanted = shell::compactTextHeight(keys_[k]->font(), lines) + 2 * 3;
            const int row = shell::scaledRect({0, 0, 0, shell::kKeyRowPitchTwips}, scale_).height();
            // Growth stops one pixel short of the row pitch so that rows never touch. With a key
            // 41 high, 50 wanted and a pitch of 49, grow is min(9, 7) = 7, split into 3 above and
            // 4 below, which makes the key 48 high.
            const int grow = qBound(0, wanted - place.height(), row - 1 - place.height());
            place.adjust(0, -(grow / 2), 0, grow - grow / 2);
        }
        keys_[k]->setGeometry(place);
    }
    // placeQuickEntry leaves a bar that is a child of this screen alone, so that one is laid out
    // here; a bar on the ground gets its place from the call at the end.
    if (bar_) {
        bar_->scaleTo(scale_);
        if (bar_->parent() == this)
            shell::scaleLayout(bar_, quick_entry::QuickEntryBar::placeFor(scale_), scale_);
    }
    placeQuickEntry();
}

void KeyboardScreen::showKeyColour(int key, Rgb colour) {
    shell::setBackColour(keys_[key], roleOf(colour, kKeyRoles));
}

void KeyboardScreen::showKeyCaption(int key, const QString& caption) {
    QPushButton* button = keys_[key];
    // Keeps the raw caption with its carriage return, from which the caption painter splits its
    // lines and followTextSize restores the text after a change of size.
    button->setProperty(kCaptionProperty, caption);
    // The carriage return becomes a line feed, which is what makes a button draw two lines.
    QString visible = caption;
    visible.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (captions_) {
        // Drawn close by the caption painter; the button itself shows no text.
        if (!button->text().isEmpty()) button->setText(QString());
        // With no text on the button a screen reader would have nothing to read, so the caption is
        // given as the accessible name. The explicit update() is needed because changing a
        // property does not repaint the key.
        button->setAccessibleName(visible);
        button->update();
    } else {
        shell::setCaption(button, visible);
    }
    // A key without name or number (before the switch is read) is still a key to a screen reader.
    if (visible.trimmed().isEmpty())
        button->setAccessibleName(QStringLiteral("端口键%1（未读取数据）").arg(key + 1));
}

void KeyboardScreen::showPageCaption(const QString& caption) {
    shell::setCaption(pageLabel_, caption);
}

void KeyboardScreen::showPageButtonColour(int page, Rgb colour) {
    // The selected page is told apart by its ground alone; a colour without a match among the page
    // roles shows as PageSelected, the first in the list.
    shell::setBackColour(pageButtons_[page], roleOf(colour, kPageRoles));
}

void KeyboardScreen::showLamp(int key, Rgb colour) {
    shell::setBackColour(functionKeys_[key], roleOf(colour, kLampRoles));
}

void KeyboardScreen::showProgress(const QString& text) { shell::setCaption(progressLabel_, text); }

void KeyboardScreen::showCallLine(int line, const QString& text, Rgb colour) {
    shell::setCaption(callLines_[line], text);
    const Role fore = roleOf(colour, kCallTextRoles);
    shell::setForeColour(callLines_[line], fore);
    // An alarm's line has a ground of its own where the scheme gives it one; a blinking line
    // keeps the blink's.
    lineAlarm_[line] = fore == Role::CallAlarmText;
    // lineBack reads lineAlarm_, so the flag has to be set first. If the line is lit now, its new
    // ground appears when tickWaitingCalls next turns the blink off.
    if (!lineBlinkShown_[line]) shell::setBackColour(callLines_[line], lineBack(line));
}

void KeyboardScreen::showRingButton(const QString& caption, Rgb colour) {
    shell::setCaption(ringButton_, caption);
    shell::setBackColour(ringButton_, roleOf(colour, kRingRoles));
}

}  // namespace keyboard
