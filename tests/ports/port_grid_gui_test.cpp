// The shared port grid on every screen: where cells and headers sit, which port a clicked cell is,
// the highlight.
#include "ports_screen_fixture.h"

namespace ports_testing {
namespace {

// Positions are in twips before scaling, and the test applies the scale itself.
struct PlaceCase {
    shell::Screen screen;
    const char* array;  // Label1 cells or Label2 headers
    int index;
    shell::Twips at;
};

class PortGridTest : public PortsScreenTest {};

// Cells run down a column of eight before moving right, with fourteen columns in each half. In the
// category editor cell 111 is column 13, row 7: left 1860 + 13 * 840 = 12780, top 1200 + 7 * 480 =
// 4560. Cell 112 starts the lower half, as header 14 does. The extension test has no such even
// step: 13 columns of 933 from 956 would give 13085, not 13080, so take its places from the table.
const PlaceCase kPlaceCases[] = {
    {shell::Screen::CategoryEditor, "Label1", 0, {1860, 1200, 850, 488}},
    {shell::Screen::CategoryEditor, "Label1", 7, {1860, 4560, 850, 488}},
    {shell::Screen::CategoryEditor, "Label1", 8, {2700, 1200, 850, 488}},
    {shell::Screen::CategoryEditor, "Label1", 111, {12780, 4560, 850, 488}},
    {shell::Screen::CategoryEditor, "Label1", 112, {1860, 5415, 850, 488}},
    {shell::Screen::CategoryEditor, "Label1", 223, {12780, 8775, 850, 488}},
    {shell::Screen::CategoryEditor, "Label2", 0, {1860, 870, 855, 210}},
    {shell::Screen::CategoryEditor, "Label2", 14, {1860, 5085, 855, 210}},
    {shell::Screen::CategoryEditor, "Label2", 27, {12780, 5085, 855, 210}},
    {shell::Screen::NameEditor, "Label1", 0, {1797, 1013, 850, 490}},
    {shell::Screen::NameEditor, "Label1", 223, {12717, 8588, 850, 490}},
    {shell::Screen::NameEditor, "Label2", 13, {12717, 683, 705, 195}},
    {shell::Screen::NameEditor, "Label2", 14, {1797, 4898, 705, 195}},
    {shell::Screen::ZoneEditor, "Label1", 0, {2636, 2281, 735, 375}},
    {shell::Screen::ZoneEditor, "Label1", 223, {11996, 7936, 735, 375}},
    {shell::Screen::ZoneEditor, "Label2", 14, {2636, 5206, 705, 195}},
    {shell::Screen::ExtensionTest, "Label1", 0, {956, 1004, 911, 456}},
    {shell::Screen::ExtensionTest, "Label1", 106, {13080, 1964, 911, 456}},
    {shell::Screen::ExtensionTest, "Label1", 156, {5621, 6889, 911, 456}},
    {shell::Screen::ExtensionTest, "Label1", 223, {13080, 8281, 911, 456}},
};

TEST_F(PortGridTest, CellsAndHeadersSitWhereEachScreenPutsThem) {
    const shell::Scale scales[] = {{1.0, 1.0}, {1.25, 1.0667}};
    for (const shell::Scale& scale : scales) {
        state().scaleX = scale.x;
        state().scaleY = scale.y;
        for (const PlaceCase& c : kPlaceCases) {
            const QString name = shell::arrayName(QString::fromLatin1(c.array), c.index);
            SCOPED_TRACE(shell::screenName(c.screen).toStdString() + " " + name.toStdString() +
                         " scale " + std::to_string(scale.x));
            open(c.screen);
            EXPECT_EQ(child<QLabel>(name)->geometry(), shell::scaledRect(c.at, scale));
        }
        // Unloading alone leaves the widgets waiting for deferred deletion, which the test carries
        // out itself with sendPostedEvents. The next scale then starts without widgets laid out
        // for the previous one.
        console.screens.unloadScreens({shell::Screen::CategoryEditor, shell::Screen::NameEditor,
                                       shell::Screen::ZoneEditor, shell::Screen::ExtensionTest});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    open(shell::Screen::ExtensionTest);
    // Looks the label up directly, because child() would report a missing widget as a failure and
    // here it has to be missing.
    EXPECT_EQ(screen_->findChild<QLabel*>(QStringLiteral("Label2_0")), nullptr);
}

TEST_F(PortGridTest, ClickedCellAddressesItsPortOnBothPages) {
    struct Case {
        int page;
        int cell;
        int port;
    };
    // The port is 224 * page + cell, so cell 117 on the second page is 341. Cases stay sorted by
    // page because the loop presses Command4 just once, when the page changes.
    const Case cases[] = {{0, 0, 0},   {0, 7, 7},   {0, 111, 111}, {0, 112, 112}, {0, 223, 223},
                          {1, 0, 224}, {1, 8, 232}, {1, 117, 341}, {1, 223, 447}};
    open(shell::Screen::ZoneEditor);
    combo("Combo1")->setCurrentIndex(1);
    int page = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        if (c.page != page) {
            click("Command4");
            page = c.page;
        }
        console.port.clearWrites();
        clickCell(c.cell);
        EXPECT_EQ(greenCell(), c.cell);
        // greenCell ignores colours other than green. This loop also checks that the cell selected
        // before went back to the plain grey.
        for (int i = 0; i < 224; ++i) {
            if (i == c.cell) continue;
            ASSERT_EQ(shell::backColour(cell(i)), QColor(0xE0, 0xE0, 0xE0)) << i;
        }
        click("Command2");
        // Writes were cleared before the cell was clicked, so the cell click and Command2 together
        // may send one frame only.
        ASSERT_EQ(console.port.writes.size(), 1);
        const QByteArray frame = console.port.writes.front();
        // The port travels as three decimal digits, one per byte: 3, 4, 1 for port 341.
        EXPECT_EQ(100 * frame[2] + 10 * frame[3] + frame[4], c.port);
    }
}

}  // namespace
}  // namespace ports_testing
