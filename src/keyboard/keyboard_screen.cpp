#include "keyboard_screen.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "link/frames.h"

namespace keyboard {

namespace {

using shell::FontSpec;
using shell::Twips;

const QColor kScreenBack(0x0F5A9F);
const QColor kWhite(0xFFFFFF);
const QColor kButtonGrey(0xC0C0C0);

const FontSpec kPlainFont{shell::kSongTi, 10.5, false};
const FontSpec kBoldFont{shell::kSongTi, 10.5, true};
const FontSpec kProgressFont{shell::kSongTi, 12, false};
const FontSpec kTitleFont{shell::kFangSong, 21.75, true};

constexpr int kKeyWidth = 1398;
constexpr int kKeyHeight = 619;
constexpr std::array<int, 8> kColumnLefts = {615, 2084, 3553, 5022, 6491, 7960, 9429, 10900};
constexpr std::array<int, 10> kRowTops = {840,  1575, 2310, 3030, 3765,
                                          4500, 5235, 5970, 6690, 7440};

constexpr std::array<int, kPageCount> kPageButtonLefts = {140, 1841, 3542, 5243, 6944, 8645};
constexpr std::array<int, kFunctionKeyCount> kFunctionKeyLefts = {600,  2318, 4022, 5726,
                                                                  9134, 7430, 0,    10842};

// Design place of port key k; two keys of the first column sit a little lower than their row.
Twips keyPlace(int key) {
    int top = kRowTops[key / 8];
    if (key == 24) top = 3045;
    if (key == 64) top = 6705;
    return {kColumnLefts[key % 8], top, kKeyWidth, kKeyHeight};
}

QColor colourOf(Rgb rgb) { return QColor(QRgb(rgb)); }

// The platform's small emblem: a white ring around three key rows.
class Logo final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), kScreenBack);
        const int side = qMin(width(), height()) - 4;
        const QRect ring((width() - side) / 2, (height() - side) / 2, side, side);
        p.setPen(QPen(kWhite, 2));
        p.drawEllipse(ring);
        const int cell = side / 5;
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                p.fillRect(ring.left() + cell + col * cell + 1, ring.top() + cell + row * cell + 1,
                           cell - 2, cell - 2, row == 1 && col == 1 ? QColor(0x00FF00) : kWhite);
            }
        }
    }
};

}  // namespace

KeyboardScreen::KeyboardScreen(shell::ConsoleContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      scale_(context.scale()),
      model_(context.state, context.names, *this) {
    shell::setUpScreen(this, shell::Screen::Keyboard, QStringLiteral("键盘"), scale_, kPlainFont,
                       kScreenBack);

    buildKeys();
    buildPageControls();
    buildFunctionKeys();
    buildCallDisplay();
    buildLegend();
    buildSystemArea();
    buildHeader();  // last, so the title stays in front of the key frame it overlaps

    model_.load();
    timer_.setParent(this);  // found by name like every other control
    timer_.setObjectName(QStringLiteral("Timer1"));
    timer_.setInterval(kDisplayTickMs);
    // A coarse timer may fire 5 % late, which the frame-to-colour bound does not allow for.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &KeyboardScreen::displayTick);
    timer_.start();
    // A key follows its frame at once instead of waiting up to a whole tick.
    connect(&context_.link, &switchlink::FrameLink::framesApplied, this,
            &KeyboardScreen::refreshSoon);
}

void KeyboardScreen::displayTick() { model_.tick(); }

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
                    {kScreenBack, kWhite, false, Qt::AlignHCenter | Qt::AlignTop});
}

void KeyboardScreen::buildKeys() {
    shell::addFrame(this, QStringLiteral("Frame1"), QStringLiteral("  用户区  "),
                    {497, 480, 11905, 7785}, scale_, kPlainFont, kScreenBack);
    for (int k = 0; k < kKeysPerPage; ++k) {
        QPushButton* key =
            shell::addButton(this, shell::arrayName(QStringLiteral("Command1"), k), QString(),
                             keyPlace(k), scale_, kPlainFont, colourOf(kIdleKey));
        connect(key, &QPushButton::clicked, this, [this, k] { pressPortKey(k); });
        keys_[k] = key;
    }
}

void KeyboardScreen::buildPageControls() {
    QWidget* frame = shell::addFrame(this, QStringLiteral("Frame4"), QStringLiteral("页面控制区"),
                                     {482, 8310, 11905, 898}, scale_, kPlainFont, kScreenBack);
    static const std::array<QString, kPageCount> texts = {
        QStringLiteral("第一页"), QStringLiteral("第二页"), QStringLiteral("第三页"),
        QStringLiteral("第四页"), QStringLiteral("第五页"), QStringLiteral("第六页")};
    for (int i = 0; i < kPageCount; ++i) {
        const Twips at{kPageButtonLefts[i], i == 0 ? 240 : 260, 1380, 480};
        QPushButton* button =
            shell::addButton(frame, shell::arrayName(QStringLiteral("Command6"), i), texts[i], at,
                             scale_, kBoldFont, colourOf(i == 0 ? kFirstPageDesign : kPageOther));
        connect(button, &QPushButton::clicked, this, [this, i] { model_.selectPage(i); });
        pageButtons_[i] = button;
    }
    pageLabel_ =
        shell::addLabel(frame, QStringLiteral("PAGEC"), pageCaption(0), {10350, 360, 1380, 300},
                        scale_, kBoldFont, {kWhite, {}, true, Qt::AlignCenter});
}

void KeyboardScreen::buildFunctionKeys() {
    shell::addFrame(this, QStringLiteral("Frame2"), QStringLiteral(" 功能区 "),
                    {497, 9240, 11905, 898}, scale_, kPlainFont, kScreenBack);
    for (int i = 0; i < kFunctionKeyCount; ++i) {
        if (i == kSystemManagementKey) continue;  // sits in the system management area
        QPushButton* key = shell::addButton(
            this, shell::arrayName(QStringLiteral("gnj"), i), kFunctionKeyTexts[i],
            {kFunctionKeyLefts[i], 9510, 1378, 479}, scale_, kBoldFont, kButtonGrey);
        connect(key, &QPushButton::clicked, this, [this, i] { pressFunctionKey(i); });
        functionKeys_[i] = key;
    }
}

void KeyboardScreen::buildCallDisplay() {
    QWidget* frame = shell::addFrame(this, QStringLiteral("Frame7"), QStringLiteral("呼叫显示区"),
                                     {12613, 480, 2265, 3015}, scale_, kPlainFont, kScreenBack);
    static constexpr std::array<int, 6> tops = {480, 870, 1245, 1635, 2010, 2400};
    for (int i = 0; i < switchlink::kVisibleCallDisplayLines; ++i) {
        callLines_[i] = shell::addLabel(frame, shell::arrayName(QStringLiteral("Label9"), i),
                                        QString(), {i == 0 ? 120 : 135, tops[i], 1995, 300}, scale_,
                                        kBoldFont, {kWhite, {}, true, {}});
    }
}

void KeyboardScreen::buildLegend() {
    QWidget* frame = shell::addFrame(this, QStringLiteral("Frame3"), QStringLiteral("状态指示区"),
                                     {12613, 3600, 2265, 1935}, scale_, kPlainFont, kScreenBack);
    struct Entry {
        const char* name;
        QString text;
        int left;
        int top;
        QRgb back;
    };
    const std::array<Entry, 6> entries = {{
        {"Label1", QStringLiteral("空  闲"), 120, 360, 0xC0C0C0},
        {"Label2", QStringLiteral("分机忙"), 120, 840, 0x80FF80},
        {"Label3", QStringLiteral("通调度"), 120, 1320, 0x00FFFF},
        {"Label4", QStringLiteral("会议收听"), 1200, 360, 0xFFFF00},
        {"Label5", QStringLiteral("会议发言"), 1200, 840, 0xFF8000},
        {"Label6", QStringLiteral("申请发言"), 1200, 1320, 0xFF0000},
    }};
    for (const Entry& e : entries) {
        shell::addLabel(frame, QString::fromLatin1(e.name), e.text, {e.left, e.top, 1005, 260},
                        scale_, kPlainFont,
                        {QColor(e.back), QColor(Qt::black), false, Qt::AlignCenter});
    }
}

void KeyboardScreen::buildSystemArea() {
    QWidget* frame = shell::addFrame(this, QStringLiteral("Frame5"), QStringLiteral("系统管理区"),
                                     {12600, 5640, 2265, 3573}, scale_, kPlainFont, kScreenBack);
    QPushButton* missed =
        shell::addButton(frame, QStringLiteral("Command3"), QStringLiteral("未接记录"),
                         {480, 360, 1400, 480}, scale_, kBoldFont, kButtonGrey);
    connect(missed, &QPushButton::clicked, this,
            [this] { context_.screens.showScreen(shell::Screen::MissedCalls); });

    QPushButton* overview =
        shell::addButton(frame, shell::arrayName(QStringLiteral("gnj"), kSystemManagementKey),
                         kFunctionKeyTexts[kSystemManagementKey], {480, 1020, 1400, 480}, scale_,
                         kBoldFont, kButtonGrey);
    connect(overview, &QPushButton::clicked, this,
            [this] { pressFunctionKey(kSystemManagementKey); });
    functionKeys_[kSystemManagementKey] = overview;

    ringButton_ =
        shell::addButton(frame, QStringLiteral("Command5"), QString(), {480, 1680, 1400, 480},
                         scale_, kBoldFont, colourOf(kRingDesignColour));
    connect(ringButton_, &QPushButton::clicked, this, &KeyboardScreen::switchRing);

    QPushButton* read =
        shell::addButton(frame, QStringLiteral("Command4"), QStringLiteral("读取数据"),
                         {480, 2340, 1400, 480}, scale_, kBoldFont, kButtonGrey);
    connect(read, &QPushButton::clicked, this, &KeyboardScreen::readSwitch);

    progressLabel_ =
        shell::addLabel(frame, QStringLiteral("Label8"), QString(), {480, 3000, 1395, 300}, scale_,
                        kProgressFont, {kWhite, QColor(0x0000FF), true, {}});

    QWidget* careFrame = shell::addFrame(this, QStringLiteral("Frame6"), QStringLiteral("谨慎操作"),
                                         {12600, 9240, 2265, 898}, scale_, kPlainFont, kScreenBack);
    QPushButton* exit =
        shell::addButton(careFrame, QStringLiteral("Command2"), QStringLiteral("系统退出"),
                         {480, 250, 1400, 480}, scale_, kBoldFont, kButtonGrey);
    connect(exit, &QPushButton::clicked, this, [this] { context_.screens.showExitDialog(); });
}

void KeyboardScreen::pressPortKey(int key) {
    context_.link.send(
        switchlink::keyPressFrame(context_.state.keyboardNo, model_.portForKey(key)));
}

void KeyboardScreen::pressFunctionKey(int key) {
    using shell::Screen;
    // The host destroys this screen on unload: only the host is used after that call.
    shell::ScreenHost& host = context_.screens;
    switch (functionKeyAction(key, context_.state.functionKeyLamps)) {
        case FunctionKeyAction::SendFrame:
            context_.link.send(switchlink::functionKeyFrame(context_.state.keyboardNo, key));
            return;
        case FunctionKeyAction::OpenOverview:
            timer_.stop();
            host.unloadScreens({Screen::Keyboard, Screen::ExtensionTest, Screen::CallRecords,
                                Screen::SettingsHub, Screen::CategoryEditor, Screen::NameEditor});
            host.showScreen(Screen::Overview);
            return;
        case FunctionKeyAction::OpenExtensionTest:
            timer_.stop();
            host.unloadScreens({Screen::Keyboard, Screen::Overview, Screen::CallRecords,
                                Screen::SettingsHub, Screen::CategoryEditor, Screen::NameEditor});
            host.showScreen(Screen::ExtensionTest);
            return;
    }
}

void KeyboardScreen::readSwitch() {
    context_.link.send(switchlink::readRequestFrame());
    context_.state.readProgress = 0;
}

void KeyboardScreen::switchRing() {
    if (model_.toggleRing()) context_.sound.stopSound(platform::kStopSound);
}

void KeyboardScreen::showKeyColour(int key, Rgb colour) {
    shell::setBackColour(keys_[key], colourOf(colour));
}

void KeyboardScreen::showKeyCaption(int key, const QString& caption) {
    QPushButton* button = keys_[key];
    button->setProperty(kCaptionProperty, caption);
    // The carriage return becomes a line feed, which is what makes a button draw two lines.
    QString visible = caption;
    shell::setCaption(button, visible.replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

void KeyboardScreen::showPageCaption(const QString& caption) {
    shell::setCaption(pageLabel_, caption);
}

void KeyboardScreen::showPageButtonColour(int page, Rgb colour) {
    shell::setBackColour(pageButtons_[page], colourOf(colour));
}

void KeyboardScreen::showLamp(int key, Rgb colour) {
    shell::setBackColour(functionKeys_[key], colourOf(colour));
}

void KeyboardScreen::showProgress(const QString& text) { shell::setCaption(progressLabel_, text); }

void KeyboardScreen::showCallLine(int line, const QString& text, Rgb colour) {
    shell::setCaption(callLines_[line], text);
    shell::setForeColour(callLines_[line], colourOf(colour));
}

void KeyboardScreen::showRingButton(const QString& caption, Rgb colour) {
    shell::setCaption(ringButton_, caption);
    shell::setBackColour(ringButton_, colourOf(colour));
}

}  // namespace keyboard
