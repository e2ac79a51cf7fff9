#include "main_window.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSessionManager>
#include <QStyleHints>
#include <QTimer>

#include "exit_dialog.h"
#include "screen_keys.h"
#include "status_strip.h"
#include "store/data_file_check.h"

namespace shell {

namespace {

const QString kSerialPermissionCondition = QStringLiteral("serialPermission");

}  // namespace

MDIForm1::MDIForm1(const MainWindowParts& parts, QWidget* parent)
    : QMainWindow(parent),
      parts_(parts),
      displayFollowed_(followFrom(this, parts.display)),
      client_(new QWidget(this)),
      area_(new QMdiArea(client_)),
      strip_(new StatusStrip(client_)),
      linkTimer_(new QTimer(this)),
      supervisionTimer_(new QTimer(this)),
      cursorBlink_(QGuiApplication::styleHints()->cursorFlashTime(),
                   [](int ms) { QGuiApplication::styleHints()->setCursorFlashTime(ms); }) {
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(kCaption);
    nameDropDownLists();
    setCentralWidget(client_);
    client_->installEventFilter(this);
    area_->setObjectName(QStringLiteral("MDIClient"));
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    onDisplayChange(this, [this] { displayChanged(); });
    area_->setBackground(colour(this, Role::ClientBack));
    linkTimer_->setObjectName(QStringLiteral("Timer3"));
    linkTimer_->setInterval(kLinkTickMs);
    connect(linkTimer_, &QTimer::timeout, this, &MDIForm1::linkTick);
    connect(&parts_.link.port(), &platform::SerialPort::bytesReceived, this,
            &MDIForm1::wakeLinkTimer);
    connect(&parts_.link.port(), &platform::SerialPort::lineRestored, this, [this] {
        parts_.state.portStatusText = switchlink::PortOpener::usingText(parts_.state.commPortNo);
    });
    // Only a source faster than the line can overrun the receive side; saying it once is enough,
    // the line monitor counts every byte.
    connect(&parts_.link, &switchlink::FrameLink::receiveOverrun, this, [this] {
        if (overrunReported_) return;
        overrunReported_ = true;
        parts_.supervision.notifyOnce(kReceiveOverrunText, parts_.clock.now());
    });
    supervisionTimer_->setObjectName(QStringLiteral("Timer1"));
    supervisionTimer_->setInterval(kSupervisionTickMs);
    connect(supervisionTimer_, &QTimer::timeout, this, &MDIForm1::supervisionTick);
    end_ = [this] {
        parts_.portOpener.close();
        parts_.callRecords.close();
        parts_.names.file().close();
        QCoreApplication::exit(0);
    };
    // A session ending asks too; the console stays, as with any other close request.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [](QSessionManager& manager) {
            if (manager.allowsInteraction()) manager.cancel();
        });
    }
}

MDIForm1::~MDIForm1() {
    // The screens go while the window's own members still exist.
    client_->removeEventFilter(this);
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    loaded_.clear();
    delete area_;
}

void MDIForm1::start(const QSize& screenPx) {
    switchlink::SwitchState& state = parts_.state;
    move(0, 0);
    const Scale scale = scaleForScreen(screenPx.width(), screenPx.height());
    state.scaleX = scale.x;
    state.scaleY = scale.y;
    const QString picture = files_.find(kBackgroundPicture);
    if (!picture.isEmpty()) background_.load(picture);
    resize(screenPx);
    keepTextSizeFitting(scale);
    strip_->scaleTo({scale.x, scale.y, parts_.display.textFactor()});
    placeClient();

    state.ringSwitchText = switchlink::kRingOnText;
    state.readProgress = 0;
    state.missedCount = 0;
    parts_.sound.stopSound(platform::kStopSound);
    strip_->setBanner(parts_.install.banner());
    const QString statusPicture = parts_.install.statusPicture();
    strip_->setPicture(
        statusPicture.isEmpty() ? QString() : QDir(parts_.dataDir).absoluteFilePath(statusPicture));
    for (auto& line : state.callLines) line.port = switchlink::kNoPort;

    openDataFiles();
    openSerialPort();
    strip_->mirror(parts_.supervision.model());
    showScreen(Screen::Keyboard);
    linkTimer_->start();
    supervisionTimer_->start();
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    if (!focusMark_) focusMark_ = std::make_unique<FocusMark>();
}

void MDIForm1::reportDamagedFiles() {
    // Checked before anything is opened, so that a file created now is never taken for damaged.
    const QDir dir(parts_.dataDir);
    const std::pair<store::FileCheck, QString> checks[] = {
        {store::checkNameFile(dir.filePath(QStringLiteral("tamsor.dat"))), kNameFileDamagedText},
        {store::checkSettingsFile(parts_.settings.path()), kSettingsFileDamagedText},
        {store::checkInstallSettings(parts_.install.path()), kInstallFileDamagedText},
    };
    for (const auto& [check, text] : checks)
        if (check == store::FileCheck::Damaged)
            parts_.supervision.notifyOnce(text, parts_.clock.now());
}

void MDIForm1::openDataFiles() {
    QDir().mkpath(parts_.dataDir);
    reportDamagedFiles();
    const bool names =
        parts_.names.open() == store::StoreStatus::Ok && parts_.names.file().isWritable();
    const bool records = parts_.callRecords.open() == store::StoreStatus::Ok &&
                         parts_.callRecords.file().isWritable();
    filesWritable_ = names && records;
    if (!filesWritable_) parts_.supervision.setStandingWarning(kFilesNotWritableText);
    if (const int recovered = parts_.callRecords.recoveredPendingCount(); recovered > 0)
        parts_.supervision.notifyOnce(recoveredRecordsText(recovered), parts_.clock.now());
    if (!parts_.callRecords.damagedPendingPath().isEmpty())
        parts_.supervision.notifyOnce(kDamagedPendingRecordsText, parts_.clock.now());

    const store::ConsoleSettings settings = parts_.settings.load();
    switchlink::SwitchState& state = parts_.state;
    state.keyboardNo = settings.keyboardNo;
    state.commPortNo = settings.commPortNo;
    state.ringNo = settings.ringNo;
    state.setNumberingDigits(settings.tenThousandsDigit, settings.thousandsDigit,
                             settings.hundredsDigit);
}

void MDIForm1::openSerialPort() {
    switchlink::SwitchState& state = parts_.state;
    state.portStatusText = switchlink::PortOpener::usingText(state.commPortNo);
    parts_.portOpener.open(state.commPortNo, platform::LineSettings{2400, 1});
    state.portStatusText = parts_.portOpener.lastStatusText(state.commPortNo);
    showStandingConditions();
}

void MDIForm1::showStandingConditions() {
    // A port this user may not open (its permissions, another user's stale lock) needs the
    // administrator, so it stays in the status bar until a port opens.
    const switchlink::PortOpener& opener = parts_.portOpener;
    parts_.supervision.setCondition(
        kSerialPermissionCondition,
        opener.needsAdministrator() ? opener.lastStatusText(parts_.state.commPortNo) : QString());
}

void MDIForm1::end() {
    linkTimer_->stop();
    supervisionTimer_->stop();
    if (end_) end_();
}

ExitSafety MDIForm1::endWithoutAsking() {
    const ExitSafety left = secureForExit();
    end();
    return left;
}

void MDIForm1::linkTick() {
    parts_.link.tick();
    // Frames are applied as their bytes arrive; the tick only takes what a flood left at the port.
    // With nothing left it rests until the port brings bytes (see wakeLinkTimer).
    if (!parts_.link.hasWaitingBytes()) linkTimer_->stop();
}

bool MDIForm1::linkTimerRunning() const { return linkTimer_->isActive(); }

void MDIForm1::wakeLinkTimer() {
    if (!linkTimer_->isActive() && parts_.link.hasWaitingBytes()) linkTimer_->start();
}

void MDIForm1::supervisionTick() {
    showStandingConditions();
    const QDateTime now = parts_.clock.now();
    cursorBlink_.tick(now);
    parts_.supervision.tick(now);
    strip_->mirror(parts_.supervision.model());
    emit supervised(now);
}

void MDIForm1::closeEvent(QCloseEvent* event) { event->ignore(); }

bool MDIForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) placeClient();
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)
        cursorBlink_.input(parts_.clock.now());
    if (switchesScreens(watched, event)) return true;
    if (pressesFocusedButton(watched, event)) return true;
    const bool dialog = watched != this && watched->isWidgetType() &&
                        static_cast<QWidget*>(watched)->windowType() == Qt::Dialog;
    if (dialog && event->type() == QEvent::Show) {
        // A dialog takes the keys when it opens, also where no window manager gives them.
        QPointer<QWidget> opened = static_cast<QWidget*>(watched);
        QMetaObject::invokeMethod(
            this,
            [opened] {
                if (opened && opened->isVisible() && !opened->isActiveWindow())
                    opened->activateWindow();
            },
            Qt::QueuedConnection);
    }
    if (dialog && event->type() == QEvent::WindowStateChange &&
        (static_cast<QWidget*>(watched)->windowState() & Qt::WindowMinimized)) {
        // A window manager may offer to minimise a dialog although the dialog asks for no such
        // button; minimised, a modal dialog would hold the console's keys from where no one sees
        // it. It comes straight back.
        QPointer<QWidget> minimised = static_cast<QWidget*>(watched);
        QMetaObject::invokeMethod(
            this,
            [minimised] {
                if (!minimised || !(minimised->windowState() & Qt::WindowMinimized)) return;
                minimised->setWindowState(minimised->windowState() & ~Qt::WindowMinimized);
                minimised->show();
                minimised->raise();
                minimised->activateWindow();
            },
            Qt::QueuedConnection);
    }
    if (dialog && event->type() == QEvent::Hide && !focusReturnQueued_) {
        // Queued: the dialog's own hiding (and a modal loop's end) is over by then.
        focusReturnQueued_ = true;
        QMetaObject::invokeMethod(this, &MDIForm1::returnInputFocus, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MDIForm1::switchesScreens(QObject* watched, QEvent* event) const {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::ControlModifier) ||
        (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab))
        return false;
    // The screens are changed by their own buttons and keys only: the child-window area would
    // bring the screen behind to the front on Ctrl+Tab, in the middle of the dispatcher's work.
    return watched->isWidgetType() && area_->isAncestorOf(static_cast<QWidget*>(watched));
}

bool MDIForm1::pressesFocusedButton(QObject* watched, QEvent* event) const {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat() ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Buttons on screens do not answer Enter by themselves (only a dialog's do): Enter on the
    // button with the focus presses it, on every screen, as Space does.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget != QApplication::focusWidget() || !pressesOnEnter(widget)) return false;
    static_cast<QAbstractButton*>(widget)->click();
    return true;
}

void MDIForm1::takeInputFocus() {
    raise();
    // Without a window manager Qt sets the X input focus itself; with one it asks the manager.
    activateWindow();
}

void MDIForm1::returnInputFocus() {
    focusReturnQueued_ = false;
    if (!isVisible()) return;
    QWidget* next = QApplication::activeModalWidget();
    if (!next) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != this && top->isVisible() && top->windowType() == Qt::Dialog) next = top;
        }
    }
    if (!next) {
        takeInputFocus();
        return;
    }
    if (!next->isActiveWindow()) {
        next->raise();
        next->activateWindow();
    }
}

void MDIForm1::placeClient() {
    const int stripHeight = strip_->scaledHeight();
    const QSize size = client_->size();
    strip_->setGeometry(0, size.height() - stripHeight, size.width(), stripHeight);
    area_->setGeometry(0, 0, size.width(), size.height() - stripHeight);
    paintBackground();
}

void MDIForm1::keepTextSizeFitting(const Scale& scale) {
    // console.ini may come from a larger screen: the largest size below that fits is used, and said.
    Display& display = parts_.display;
    const int wanted = display.textSize();
    int fitting = 100;
    for (int size : look::kTextSizes)
        if (size <= wanted && textSizeFits({scale.x, scale.y, size / 100.0})) fitting = size;
    if (fitting == wanted) return;
    display.setTextSize(fitting);
    parts_.supervision.notifyOnce(textSizeTooLargeText(wanted, fitting), parts_.clock.now());
}

bool MDIForm1::followFrom(QWidget* window, Display& display) {
    followDisplay(window, display);
    return true;
}

void MDIForm1::displayChanged() {
    // The status bar is as high as its text needs.
    const Scale scale{parts_.state.scaleX, parts_.state.scaleY, parts_.display.textFactor()};
    if (scale.x > 0 && strip_->scaledHeight() != StatusStrip::heightFor(scale)) {
        strip_->scaleTo(scale);
        placeClient();
    }
    paintBackground();
    if (exitDialog_ && !exitDialog_->isVisible()) delete exitDialog_.data();
    // Once every screen has taken the new scheme: the focus ring is worked out from what it covers.
    if (focusMark_)
        QMetaObject::invokeMethod(
            this, [this] { focusMark_->refresh(); }, Qt::QueuedConnection);
}

void MDIForm1::paintBackground() {
    if (background_.isNull()) {
        area_->setBackground(colour(this, Role::ClientBack));
        return;
    }
    // The picture sits at the top left on the blue ground, neither stretched nor tiled.
    QPixmap ground(area_->size().expandedTo(QSize(1, 1)));
    ground.fill(colour(this, Role::ClientBack));
    QPainter painter(&ground);
    painter.drawPixmap(0, 0, background_);
    painter.end();
    area_->setBackground(ground);
}

void MDIForm1::registerScreen(Screen screen, ScreenFactory factory) {
    factories_[screen] = std::move(factory);
}

QWidget* MDIForm1::placeholder(Screen screen) const {
    auto* label = new QLabel(screenName(screen));
    label->setObjectName(screenName(screen));
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    label->setStyleSheet(QStringLiteral("QLabel{background-color:%1;}")
                             .arg(colour(this, Role::PlaceholderBack).name()));
    label->setAccessibleName(screenName(screen));
    const Scale scale{parts_.state.scaleX, parts_.state.scaleY};
    label->setGeometry(scaledRect({0, 0, kDesignWidth, kScreenDesignHeight}, scale));
    return label;
}

QMdiSubWindow* MDIForm1::load(Screen screen) {
    // A child window measures its title in the title bar's font, taken when it is made, although a
    // frameless one never draws it: in the screens' own face, which is loaded anyway, rather than
    // the default face and a fallback for the Chinese title, loaded for nothing.
    const char* const titleBar = "QMdiSubWindowTitleBar";
    const QFont titleFont = QApplication::font(titleBar);
    QApplication::setFont(scaledFont(FontSpec{}, {parts_.state.scaleX, parts_.state.scaleY}),
                          titleBar);
    auto* sub = new QMdiSubWindow(nullptr, Qt::FramelessWindowHint);
    QApplication::setFont(titleFont, titleBar);
    sub->setObjectName(screenName(screen) + QStringLiteral("_window"));
    sub->setAttribute(Qt::WA_DeleteOnClose);
    area_->addSubWindow(sub);
    const auto factory = factories_.find(screen);
    QWidget* widget = factory != factories_.end() && *factory ? (*factory)(sub) : nullptr;
    if (!widget) widget = placeholder(screen);
    const QSize size = widget->size();
    sub->setWidget(widget);
    // The child window is what a screen reader meets first (by its title, which a frameless
    // child window never draws): a screen without a title gives its name.
    if (widget->windowTitle().isEmpty()) sub->setWindowTitle(widget->accessibleName());
    sub->setGeometry(QRect(QPoint(0, 0), size));
    // A screen that destroys itself takes its window along; one being unloaded is no longer listed.
    connect(widget, &QObject::destroyed, this, [this, screen, sub] {
        if (loaded_.value(screen) != sub) return;
        loaded_.remove(screen);
        sub->deleteLater();
    });
    loaded_[screen] = sub;
    return sub;
}

QWidget* MDIForm1::showScreen(Screen screen) {
    QMdiSubWindow* sub = loaded_.value(screen);
    if (!sub) sub = load(screen);
    sub->hide();
    sub->show();
    sub->raise();
    area_->setActiveSubWindow(sub);
    return sub->widget();
}

void MDIForm1::hideScreen(Screen screen) {
    if (QMdiSubWindow* sub = loaded_.value(screen)) sub->hide();
}

void MDIForm1::unloadScreens(std::initializer_list<Screen> screens) {
    for (Screen screen : screens) {
        QMdiSubWindow* sub = loaded_.take(screen);
        if (!sub) continue;
        sub->hide();
        // Later, since the screen asking may be one of those going.
        sub->deleteLater();
    }
}

QWidget* MDIForm1::loadedScreen(Screen screen) const {
    const QMdiSubWindow* sub = loaded_.value(screen);
    return sub ? sub->widget() : nullptr;
}

// The window's central widget rather than the child-window area's viewport: a control placed on
// the viewport is drawn, but left out of the accessibility tree, which lists child windows only.
QWidget* MDIForm1::screenGround() const { return client_; }

ExitSafety MDIForm1::secureForExit() {
    ExitSafety left;
    store::CallRecordFile& records = parts_.callRecords;
    records.retryPending();
    // The next start appends these to huadan.dat, in order, before anything else.
    if (records.pendingCount() > 0) records.savePendingTo(records.pendingPath());
    left.records = records.pendingCount();
    if (secureEvents_) left.events = secureEvents_();
    return left;
}

void MDIForm1::showExitDialog() {
    if (!exitDialog_) {
        exitDialog_ = new ExitDialog(
            parts_.state, [this] { end(); }, this);
        exitDialog_->setServiceCodeCheck(exitServiceCode_);
        exitDialog_->setExitRecords({[this] { return secureForExit(); },
                                     [this](const QString& path) {
                                         return parts_.callRecords.savePendingTo(path) ==
                                                store::StoreStatus::Ok;
                                     },
                                     parts_.dataDir});
        connect(exitDialog_, &ExitDialog::refused, this, &MDIForm1::exitRefused);
    }
    exitDialog_->show();
    exitDialog_->raise();
    exitDialog_->activateWindow();
}

}  // namespace shell
