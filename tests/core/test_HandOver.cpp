#include "WrenCore.HandOver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using WrenCore::THandOverRule;

namespace {

// One owner change: the previous owner went away at GoneAt (none: it was replaced while there),
// then a new owner took the clipboard at TakenAt with Text.
struct RStep {
    std::optional<std::uint32_t> GoneAt;
    std::uint32_t TakenAt;
    std::u16string Text;
};

struct RCase {
    const char* Name;
    std::vector<RStep> Steps;
    std::vector<bool> HandOvers; // expected answer of each step
};

TEST(HandOverRule, TellsHandOversFromCopies) {
    const std::vector<RCase> cases = {
        {"the owner exits and a manager takes the same text at once",
         {{{}, 100, u"a"}, {{5000}, 5001, u"a"}},
         {false, true}},
        {"exactly one second after the owner went away",
         {{{}, 100, u"a"}, {{5000}, 6000, u"a"}},
         {false, true}},
        {"more than one second later is a new copy",
         {{{}, 100, u"a"}, {{5000}, 6001, u"a"}},
         {false, false}},
        {"the same text copied again while its owner is still there",
         {{{}, 100, u"a"}, {{}, 150, u"a"}},
         {false, false}},
        {"another text after the owner went away",
         {{{}, 100, u"a"}, {{5000}, 5001, u"b"}},
         {false, false}},
        {"texts that differ only in case are different texts",
         {{{}, 100, u"Secret"}, {{5000}, 5001, u"secret"}},
         {false, false}},
        {"the first owner ever has nothing to hand over", {{{5000}, 5001, u"a"}}, {false}},
        {"one departure covers one take-over only",
         {{{}, 100, u"a"}, {{5000}, 5001, u"a"}, {{}, 5002, u"a"}},
         {false, true, false}},
        {"a hand-over chain: the manager's text is handed on again",
         {{{}, 100, u"a"}, {{5000}, 5001, u"a"}, {{9000}, 9010, u"a"}},
         {false, true, true}},
        {"across the wrap-around of the server's clock",
         {{{}, 4294967000u, u"a"}, {{4294967200u}, 300, u"a"}},
         {false, true}},
        {"a new owner stamped before the departure is no hand-over",
         {{{}, 100, u"a"}, {{5000}, 4990, u"a"}},
         {false, false}},
        {"an empty text is handed over like any other",
         {{{}, 100, u""}, {{5000}, 5001, u""}},
         {false, true}},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Name);
        THandOverRule rule;
        ASSERT_EQ(c.Steps.size(), c.HandOvers.size());
        for (std::size_t i = 0; i < c.Steps.size(); ++i) {
            const RStep& step = c.Steps[i];
            if (step.GoneAt)
                rule.OwnerGone(*step.GoneAt);
            EXPECT_EQ(rule.Taken(step.TakenAt, step.Text), c.HandOvers[i]) << "step " << i;
        }
    }
}

TEST(HandOverRule, AnUnknownOwnerInBetweenEndsTheChance) {
    THandOverRule rule;
    EXPECT_FALSE(rule.Taken(100, u"a"));
    // An owner whose text could not be read took the clipboard, then went away.
    rule.Forget();
    rule.OwnerGone(5000);
    EXPECT_FALSE(rule.Taken(5001, u"a"));

    // A departure forgotten (the clipboard emptied meanwhile) is no longer a departure.
    EXPECT_FALSE(rule.Taken(6000, u"b"));
    rule.OwnerGone(7000);
    rule.Forget();
    EXPECT_FALSE(rule.Taken(7001, u"b"));
}

} // namespace
