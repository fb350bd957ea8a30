// Which programs a list of names picks out, and the name a program is shown by.
#include "Platform.ProgramIdentity.h"

#include <gtest/gtest.h>

using namespace WrenPlatform;

namespace {

RProgramIdentity Program(std::string exe, std::string comm, std::string instance = {},
                         std::string wmClass = {}) {
    return RProgramIdentity{std::move(exe), std::move(comm), std::move(instance),
                            std::move(wmClass)};
}

} // namespace

TEST(ProgramIdentity, AListMatchesAnyOfTheProgramsNamesIgnoringCase) {
    struct RCase {
        const char* What;
        RProgramIdentity Program;
        std::u16string List;
        bool Matches;
    };
    const RProgramIdentity keepass = Program("keepassxc", "keepassxc", "", "");
    const RProgramIdentity script = Program("python3.12", "pass-menu");
    const RProgramIdentity terminal = Program("", "", "xterm", "XTerm");
    const RCase cases[] = {
        {"the executable", keepass, u"keepassxc", true},
        {"ASCII letters of another case", keepass, u"KeePassXC", true},
        {"the comm name of a script", script, u"pass-menu", true},
        {"the interpreter of a script", script, u"PYTHON3.12", true},
        {"the WM_CLASS instance", terminal, u"xterm", true},
        {"the WM_CLASS class", terminal, u"XTERM", true},
        {"one name among others", keepass, u"firefox;keepassxc;gimp", true},
        {"blanks and tabs around a name", keepass, u"firefox ;\t keepassxc \t; gimp", true},
        {"empty names between separators", keepass, u";; ;keepassxc;", true},
        {"a part of the name", keepass, u"keepass", false},
        {"a longer name", keepass, u"keepassxc2", false},
        {"blanks inside a name", keepass, u"keepass xc", false},
        {"only other programs", keepass, u"firefox; gimp", false},
        {"an empty list", keepass, u"", false},
        {"a list of separators and blanks", keepass, u" ; ;\t", false},
        {"a program nothing is known of", RProgramIdentity{}, u"keepassxc", false},
        {"a program nothing is known of, empty names", RProgramIdentity{}, u";", false},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(MatchesProgramList(c.Program, c.List), c.Matches);
    }
}

TEST(ProgramIdentity, CaseIsIgnoredBeyondAsciiToo) {
    struct RCase {
        const char* Exe; // UTF-8
        std::u16string List;
        bool Matches;
    };
    const RCase cases[] = {
        {"Ärgerlich", u"ärgerlich", true},
        {"ÉDITEUR", u"éditeur", true},
        {"Банк-Клиент", u"банк-клиент", true},
        // Greek has two small sigmas; both fold to the same letter as the capital.
        {"ΣΊΣΥΦΟΣ", u"σίσυφος", true},
        {"ΣΊΣΥΦΟΣ", u"σίσυφοσ", true},
        // Letters that only look alike stay apart.
        {"arger", u"ärger", false},
        {"éditeur", u"editeur", false},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Exe);
        EXPECT_EQ(MatchesProgramList(Program(c.Exe, ""), c.List), c.Matches);
    }
}

TEST(ProgramIdentity, ANameThatIsNotUtf8MatchesNoTypedName) {
    // A file name of Latin-1 bytes: its undecodable byte must not pass for the replacement
    // character, nor for the letter it stood for.
    const RProgramIdentity latin1 = Program("caf\xE9", "");
    EXPECT_FALSE(MatchesProgramList(latin1, u"café"));
    EXPECT_FALSE(MatchesProgramList(latin1, u"caf\uFFFD"));
    EXPECT_FALSE(MatchesProgramList(latin1, u"CAF\uFFFD"));
    // Its other names still count.
    EXPECT_TRUE(MatchesProgramList(Program("caf\xE9", "cafe"), u"CAFE"));
}

TEST(ProgramIdentity, TheShownNameIsTheExecutablesElseCommElseTheClass) {
    EXPECT_EQ(Program("keepassxc", "keepassxc-cli", "inst", "Class").DisplayName(), "keepassxc");
    EXPECT_EQ(Program("", "pass-menu", "inst", "Class").DisplayName(), "pass-menu");
    EXPECT_EQ(Program("", "", "inst", "Class").DisplayName(), "Class");
    EXPECT_EQ(Program("", "", "inst", "").DisplayName(), "inst");
    EXPECT_FALSE(RProgramIdentity{}.Known());
    EXPECT_TRUE(Program("", "", "", "Class").Known());
}
