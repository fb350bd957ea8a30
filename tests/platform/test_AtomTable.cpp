/*
 * Checks TAtomTable. Numbers are handed out from 0xC000 upward. Names that differ only in case
 * share one atom, which is reference-counted. Names must be 1 to 255 characters long, freed
 * numbers are reused, and once 0x4000 atoms exist any new name gets 0.
 */
#include "Platform.AtomTable.h"
#include "WrenCore.Encoding.h"

#include <gtest/gtest.h>

using WrenPlatform::TAtomTable;

TEST(AtomTable, SameNameInAnyCaseSharesOneCountedAtom) {
    TAtomTable atoms;
    const auto hot = atoms.Add(u"hotStartMonitor");
    EXPECT_EQ(hot, 0xC000);
    EXPECT_EQ(atoms.Add(u"HOTSTARTMONITOR"), hot);
    EXPECT_EQ(atoms.Add(u"other"), 0xC001);
    EXPECT_EQ(atoms.Name(hot), u"hotStartMonitor");

    // The two Adds of the same name take two Deletes; after the first, the name can still be read.
    EXPECT_TRUE(atoms.Delete(hot));
    EXPECT_EQ(atoms.Name(hot), u"hotStartMonitor") << "one user is left";
    EXPECT_TRUE(atoms.Delete(hot));
    EXPECT_EQ(atoms.Name(hot), u"");
    EXPECT_FALSE(atoms.Delete(hot));
    EXPECT_EQ(atoms.Add(u"third"), hot) << "a freed number is handed out again";
}

TEST(AtomTable, RejectsEmptyAndOverlongNamesAndUnknownAtoms) {
    TAtomTable atoms;
    EXPECT_EQ(atoms.Add(u""), 0);
    EXPECT_EQ(atoms.Add(std::u16string(256, u'x')), 0);
    EXPECT_NE(atoms.Add(std::u16string(255, u'x')), 0);
    EXPECT_FALSE(atoms.Delete(0));
    EXPECT_FALSE(atoms.Delete(0xC005));
}

TEST(AtomTable, FullTableGivesZero) {
    TAtomTable atoms;
    for (int i = 0; i < 0x4000; ++i)
        ASSERT_EQ(atoms.Add(WrenCore::U16("atom " + std::to_string(i))), 0xC000 + i);
    EXPECT_EQ(atoms.Add(u"one too many"), 0);
    // In a full table an existing name is still found, matched without regard to case.
    EXPECT_EQ(atoms.Add(u"ATOM 0"), 0xC000);
}
