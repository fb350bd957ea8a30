/*
 * Tests the names of the verbosity levels, the local wall-clock time stamp, and the two log line
 * containers. Both containers run through one typed suite, so they must behave alike. Each line
 * holds a message, level, bold flag, indent and time. The suite checks how a position among the
 * lines that pass a level filter maps back to the full list, as well as counting, indexing,
 * out-of-range errors and the refusal of a null line.
 */
#include "WrenCore.Encoding.h"
#include "WrenCore.LogLinesM.h"
#include "WrenCore.LogLinesS.h"
#include "WrenCore.LogTypes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace WrenCore;

namespace {

TEST(LogTypes, VerbosityNames) {
    const std::u16string names[] = {u"Debug",     u"Verbose",  u"Hints", u"Info",
                                    u"Important", u"Warnings", u"Errors"};
    // Names are indexed by the level's number, from lvDebug at 0 to lvErrors at 6, so 7 lies past
    // the last level and must throw.
    for (int level = lvDebug; level <= lvErrors; ++level)
        EXPECT_EQ(Verbosity2String(static_cast<TLogVerbLvl>(level)), names[level]);
    try {
        Verbosity2String(static_cast<TLogVerbLvl>(7));
        ADD_FAILURE() << "no exception";
    } catch (const EArgumentException& e) {
        EXPECT_EQ(e.Message(), u"Invalid verbosity");
    }
}

TEST(LogTypes, CurrentLocalDateTimeIsLocalWallClock) {
    const TDateTime now = CurrentLocalDateTime();
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // Days since 1899-12-30 of the local calendar date.
    const auto days = [](int y, int m, int d) {
        y -= m <= 2;
        const int era = y / 400, yoe = y - era * 400;
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 693899;
    };
    const double expected = days(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                            (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
    // Five seconds of slack covers the time between the two clock reads.
    EXPECT_NEAR(now, expected, 5.0 / 86400);
}

template <typename T> class LogLinesTest : public ::testing::Test {
protected:
    void AddLevels(std::initializer_list<int> levels) {
        for (int level : levels)
            Lines.AddNewLine(u"m", static_cast<TLogVerbLvl>(level), false);
    }
    T Lines;
};

using Containers = ::testing::Types<TLogLinesSingleThreaded, TLogLinesMultiThreaded>;
TYPED_TEST_SUITE(LogLinesTest, Containers);

TYPED_TEST(LogLinesTest, FilteredRowsAndCounts) {
    // With levels 1, 3, 5, 3 and the filter lvInfos (3), the lines that pass sit at full indices
    // 1, 2 and 3. Filtered row n therefore maps to n+1, and row 3 lies past them. An empty list, a
    // negative row or a filter no line passes gives -1.
    EXPECT_EQ(this->Lines.Row2FilteredRow(0, lvDebug), -1);
    this->AddLevels({1, 3, 5, 3});
    EXPECT_EQ(this->Lines.Row2FilteredRow(0, lvInfos), 1);
    EXPECT_EQ(this->Lines.Row2FilteredRow(1, lvInfos), 2);
    EXPECT_EQ(this->Lines.Row2FilteredRow(2, lvInfos), 3);
    EXPECT_EQ(this->Lines.Row2FilteredRow(3, lvInfos), -1);
    EXPECT_EQ(this->Lines.Row2FilteredRow(-1, lvInfos), -1);
    EXPECT_EQ(this->Lines.Row2FilteredRow(0, lvErrors), -1);
    // CountFiltered counts lines at or above the level: 4 for lvDebug, 3 for lvInfos and 1 for
    // lvWarnings.
    EXPECT_EQ(this->Lines.CountFiltered(lvDebug), 4);
    EXPECT_EQ(this->Lines.CountFiltered(lvInfos), 3);
    EXPECT_EQ(this->Lines.CountFiltered(lvWarnings), 1);
    EXPECT_EQ(this->Lines.Count(), 4);
    this->Lines.Clear();
    EXPECT_EQ(this->Lines.Count(), 0);
}

TYPED_TEST(LogLinesTest, AddingAndIndexing) {
    const TDateTime before = CurrentLocalDateTime();
    const PLogLine added = this->Lines.AddNewLine(u"first", lvWarnings, true);
    EXPECT_EQ(this->Lines.Items(0), added);
    EXPECT_EQ(added->Msg, u"first");
    EXPECT_EQ(added->Level, lvWarnings);
    EXPECT_TRUE(added->Bold);
    EXPECT_EQ(added->Indent, 0);
    EXPECT_GE(added->Time, before);
    EXPECT_LE(added->Time, CurrentLocalDateTime());

    auto line = std::make_unique<RLogLine>();
    line->Msg = u"second";
    line->Indent = 4;
    // Add takes ownership of the line and returns its index in the list.
    EXPECT_EQ(this->Lines.Add(std::move(line)), 1);
    EXPECT_EQ(this->Lines.getItem(1)->Indent, 4);

    // Both a negative index and one equal to Count throw, with the index in the message.
    for (int bad : {-1, 2}) {
        try {
            this->Lines.getItem(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const EArgumentException& e) {
            EXPECT_EQ(U8(e.Message()), "List index out of bounds (" + std::to_string(bad) + ")");
        }
    }
    EXPECT_EQ(this->Lines.JoinMessages(u"|"), u"first|second");
}

TEST(LogLines, MissingLineIsRefused) {
    TLogLinesSingleThreaded single;
    try {
        single.Add(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), u"TLogLinesSingleThreaded.Add: Value cannot be nil");
        EXPECT_EQ(e.Unit(), "WrenCore.LogLinesS");
    }
    TLogLinesMultiThreaded multi;
    EXPECT_THROW(multi.Add(nullptr), EAssertionFailed);
    EXPECT_EQ(single.Count() + multi.Count(), 0);
}

} // namespace
