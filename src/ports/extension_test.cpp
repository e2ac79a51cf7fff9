/*
 * Shows the numbers of 224 ports and asks the switch to test them, one port by a click on its cell
 * or a page by the start button. Sending and showing are separate: a command expects no reply
 * here, and a timer recolours the numbers twice a second from the results in the shared state.
 * testPage_ maps cells to ports for the texts, the colours and the commands alike. Leaving sends
 * the end command before the screens are unloaded.
 */
#include "extension_test.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "link/frames.h"
#include "port_grid.h"
#include "shell/screen_keys.h"

namespace ports {

namespace {

const QString kTitle = QStringLiteral("测试分机");
const shell::FontSpec kScreenFont{shell::kSongTi, 12};
const shell::FontSpec kCellFont{shell::kSongTi, 10.5};
const shell::FontSpec kTitleFont{shell::kSongTi, 12, true};

// Arguments of the start command per page; page 2 is started with 2, 2, 3.
constexpr std::uint8_t kStartArgs[2][3] = {{0, 0, 0}, {2, 2, 3}};
constexpr std::uint8_t kEndArgs[3] = {5, 0, 0};

constexpr int kResultPassed = 0x80;
constexpr int kFirstFault = 0x81;
constexpr int kLastFault = 0x8F;
constexpr int kResultBlue = 0x90;

// The positions are listed because the steps are uneven: columns are 933 apart but the last two
// 928, and rows about 480 apart in the upper band but 456 to 468 in the lower. The smallest row
// step equals the cell height, so taller cells would overlap.
GridGeometry testGeometry() {
    GridGeometry g;
    g.columnLeft = {956,  1889, 2822, 3755,  4688,  5621,  6554,
                    7487, 8420, 9353, 10286, 11219, 12152, 13080};
    g.rowTop = {{{1004, 1484, 1964, 2444, 2926, 3404, 3884, 4366},
                 {5041, 5503, 5971, 6427, 6889, 7351, 7813, 8281}}};
    g.cellWidth = 911;
    g.cellHeight = 456;
    g.cellFont = kCellFont;
    g.headers = false;
    return g;
}

}  // namespace

// Result 0 has a colour of its own, so a port that returns to 0 loses the colour of its last test.
// For example 0x85 counts as a fault, while 0x91 gives nullopt.
std::optional<shell::Role> testResultColour(int result) {
    using shell::Role;
    if (result == 0) return Role::TestUntested;
    if (result == kResultPassed) return Role::TestPassed;
    if (result >= kFirstFault && result <= kLastFault) return Role::TestFault;
    if (result == kResultBlue) return Role::TestBlue;
    return std::nullopt;
}

ExtensionTest::ExtensionTest(shell::ConsoleContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    const shell::Scale scale = context.scale();
    shell::setUpScreen(this, shell::Screen::ExtensionTest, kTitle, scale, kScreenFont,
                       shell::Role::ScreenBack, context.display);

    title_ = shell::addLabel(
        this, QStringLiteral("Label4"), kTitle + pageRangeText(0), {6053, 360, 3255, 285}, scale,
        kTitleFont, {shell::Role::ScreenBack, shell::Role::ScreenText, false, Qt::AlignCenter});
    grid_ = new PortGrid(this, testGeometry(), scale);
    connect(grid_, &PortGrid::cellClicked, this, &ExtensionTest::testCell);
    buildBar();
    showNumbers();

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    connect(timer_, &QTimer::timeout, this, &ExtensionTest::resultTick);
    // The first tick comes after a full interval, so the numbers first appear without result
    // colours.
    timer_->start(kResultTickMs);
}

void ExtensionTest::buildBar() {
    const shell::Scale scale = context_.scale();
    QWidget* bar = shell::addPanel(this, QStringLiteral("Picture1"), {960, 8986, 13017, 510}, scale,
                                   shell::Role::BarBack);
    start_ = shell::addButton(bar, QStringLiteral("Command1"), QStringLiteral("开始测试"),
                              {1770, 50, 1455, 375}, scale, kCellFont, shell::Role::BarBack);
    paging_ = shell::addButton(bar, QStringLiteral("Command3"), pagingCaption(0),
                               {5685, 50, 1455, 375}, scale, kCellFont);
    auto* exit = shell::addButton(bar, QStringLiteral("Command2"), QStringLiteral("退出"),
                                  {9600, 50, 1455, 375}, scale, kCellFont, shell::Role::BarBack);
    start_->setDefault(true);
    connect(start_, &QPushButton::clicked, this, &ExtensionTest::startTest);
    connect(paging_, &QPushButton::clicked, this, &ExtensionTest::turnPage);
    connect(exit, &QPushButton::clicked, this, &ExtensionTest::leave);
    shell::leaveOnEscape(this, exit);
}

void ExtensionTest::showNumbers() {
    for (int i = 0; i < kGridCells; ++i)
        grid_->setCellText(i, context_.state.portNumberText[portOfCell(testPage_, i)]);
}

// Reads the state afresh on each tick, so a result needs no signal to reach the screen. A code
// without a colour leaves the cell alone.
void ExtensionTest::resultTick() {
    for (int i = 0; i < kGridCells; ++i) {
        const auto colour =
            testResultColour(context_.state.portTestResult[portOfCell(testPage_, i)]);
        if (colour) shell::setForeColour(grid_->cell(i), *colour);
    }
}

// Return and the keypad's Enter both press the start button. Other keys go to the base class,
// which leaves them unaccepted for the parent.
void ExtensionTest::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        start_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The start, end and single-port commands use the same frame and differ just in these three bytes.
void ExtensionTest::sendTest(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    context_.link.send(switchlink::testFrame(context_.state.keyboardNo, a, b, c));
}

void ExtensionTest::startTest() {
    // The table has two rows, so testPage_ must stay 0 or 1.
    const auto& args = kStartArgs[testPage_];
    sendTest(args[0], args[1], args[2]);
}

void ExtensionTest::testCell(int cell) {
    // Ports count from 0: on page 1, cell 5 is port 229.
    const auto digits = switchlink::portDigits(portOfCell(testPage_, cell));
    sendTest(static_cast<std::uint8_t>(digits[0]), static_cast<std::uint8_t>(digits[1]),
             static_cast<std::uint8_t>(digits[2]));
}

void ExtensionTest::turnPage() {
    // This screen does not set the grid's own page, so its cells are mapped with portOfCell() and
    // testPage_, not with the grid's portOf(). The colours of the new page follow at the next
    // tick.
    testPage_ = turnTitledPage(title_, kTitle, paging_);
    showNumbers();
}

void ExtensionTest::leave() {
    // Goes out first, so that the switch is told of the end before this screen is unloaded along
    // with the others.
    sendTest(kEndArgs[0], kEndArgs[1], kEndArgs[2]);
    shell::ScreenHost& screens = context_.screens;
    screens.unloadScreens({shell::Screen::Overview, shell::Screen::ExtensionTest,
                           shell::Screen::CallRecords, shell::Screen::Statistics,
                           shell::Screen::SettingsHub, shell::Screen::CategoryEditor,
                           shell::Screen::NameEditor});
    screens.showScreen(shell::Screen::Keyboard);
}

}  // namespace ports
