// Which of the room's call records are one call: the records of one call start a few seconds apart
// on the consoles that saw it; one console's records are always different calls.
#include <gtest/gtest.h>

#include <QStringList>

#include "central/same_call.h"

namespace {

struct SameCallCase {
    const char* name;
    // "console calling seconds", in the order of their start.
    std::vector<const char*> records;
    QVector<qsizetype> firsts;
};

void PrintTo(const SameCallCase& c, std::ostream* os) { *os << c.name; }

class SameCall : public ::testing::TestWithParam<SameCallCase> {};

TEST_P(SameCall, EachCallIsItsFirstRecord) {
    QVector<central::RecordedStart> records;
    for (const char* text : GetParam().records) {
        const QStringList parts = QString::fromLatin1(text).split(u' ');
        records.push_back(
            {parts[0], parts[1], QStringLiteral("8001"), parts[2].toLongLong() * 1000});
    }
    EXPECT_EQ(central::firstRecordOfEachCall(records, 5), GetParam().firsts);
}

INSTANTIATE_TEST_SUITE_P(
    Records, SameCall,
    ::testing::Values(
        SameCallCase{"SeenByTwoConsolesCountsOnce", {"a 8012 0", "b 8012 2"}, {0}},
        SameCallCase{"FiveSecondsApartIsStillOneCall", {"a 8012 0", "b 8012 5"}, {0}},
        SameCallCase{"SixSecondsApartAreTwoCalls", {"a 8012 0", "b 8012 6"}, {0, 1}},
        SameCallCase{"OtherNumbersAreOtherCalls", {"a 8012 0", "b 8013 1"}, {0, 1}},
        SameCallCase{"OneConsolesRecordsAreTwoCallsHoweverClose", {"a 8012 0", "a 8012 1"}, {0, 1}},
        // The call made again on b alone, four seconds after b's record of the first.
        SameCallCase{"ACallOnlyOneConsoleRecordedRightAfterAnother",
                     {"a 8012 0", "b 8012 2", "b 8012 6"},
                     {0, 2}},
        // Two calls in a row, each seen by both: a chain of records a few seconds apart.
        SameCallCase{
            "TwoCallsInARowSeenByBoth", {"a 8015 0", "b 8015 1", "a 8015 4", "b 8015 5"}, {0, 2}},
        SameCallCase{"ThreeConsolesOneCall", {"c 8012 0", "a 8012 1", "b 8012 3"}, {0}},
        SameCallCase{"NothingRecorded", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
