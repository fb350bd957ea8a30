// The data-control clipboard against the suite's own compositor, which offers only the ext
// version of the protocol: what other programs copy, in the order of preference of the text
// formats; what this program writes and empties; the notifications; owners that do not answer,
// readers that give up, and a compositor that goes away.
#include "Platform.ClipboardWayland.h"
#include "Platform.Clock.h"
#include "WrenCore.Encoding.h"
#include "WrenVcl.Common.Clipboard.h"
#include "support_FakeCompositor.h"

#include <QCoreApplication>
#include <QThread>

#include <gmock/gmock.h>

#include <thread>

using namespace WaylandTest;
using namespace WrenPlatform;
using namespace std::chrono_literals;

namespace {

// Fixture that connects a TWaylandClipboard to a fresh TFakeCompositor per test and counts change
// notifications in Changes, so each test can wait for an exact count.
class WaylandClipboard : public testing::Test {
protected:
    void Connect() {
        // Compositor.Connect hands over one end of a connected socket, so no real Wayland display
        // is involved.
        Clipboard = TWaylandClipboard::ConnectToSocket(Compositor.Connect());
        ASSERT_NE(Clipboard, nullptr);
        Clipboard->AddChangeHandler([this] {
            // WaitUntil pumps the client's event loop on the test thread, so a handler called from
            // any other thread fails here.
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread())
                << "notifications run on the GUI thread";
            ++Changes;
        });
    }
    // Another program copies, and the clipboard hears of it.
    void Copy(TFormats formats) {
        // Captured before the copy so the wait asks for exactly one more notification; a copy that
        // produced none, or two before the check, times out instead.
        const int before = Changes;
        Compositor.Copy(std::move(formats));
        ASSERT_TRUE(WaitUntil([&] { return Changes == before + 1; }));
    }

    TFakeCompositor Compositor;
    std::unique_ptr<TWaylandClipboard> Clipboard;
    int Changes = 0;
};

TEST_F(WaylandClipboard, SpeaksTheExtProtocolWhenOnlyThatIsOfferedAndKnowsThePresentSelection) {
    // Copied before Connect, so the selection already exists when the client joins; the later
    // count of 2 after two copies shows that it produced no notification.
    Compositor.Copy({{"text/plain", "there before"}});
    Connect();
    EXPECT_EQ(Clipboard->Protocol(), TDataControl::Ext);
    EXPECT_TRUE(Clipboard->HasOwner());
    EXPECT_EQ(Clipboard->ReadText(1s), u"there before");
    // Each change gives one notification; the selection found at the start gave none.
    Copy({{"text/plain", "one"}});
    Copy({{"text/plain", "two"}});
    EXPECT_EQ(Changes, 2);
    EXPECT_EQ(Clipboard->ReadText(1s), u"two");
    // The fixture's Copy helper is bypassed because clearing is not a copy; the wait below asks
    // for the third notification instead.
    Compositor.Clear();
    ASSERT_TRUE(WaitUntil([&] { return Changes == 3; }));
    EXPECT_FALSE(Clipboard->HasOwner());
    // With no owner, HasText is false, ReadText gives an empty text and Formats an empty list
    // rather than throwing.
    EXPECT_FALSE(Clipboard->HasText(1s));
    EXPECT_EQ(Clipboard->ReadText(1s), u"");
    EXPECT_TRUE(Clipboard->Formats(1s).empty());
}

struct RTextCase {
    const char* Name;
    TFormats Offered;
    std::u16string Expected;
};

class WaylandClipboardText : public WaylandClipboard,
                             public testing::WithParamInterface<RTextCase> {};

TEST_P(WaylandClipboardText, ReadsTheBestTextFormatAsOnX11) {
    Connect();
    Copy(GetParam().Offered);
    // HasText must be true exactly when a text is expected, so the NoText case checks that
    // non-text formats alone count as no text.
    EXPECT_EQ(Clipboard->HasText(1s), !GetParam().Expected.empty());
    EXPECT_EQ(Clipboard->ReadText(1s), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WaylandClipboardText,
    testing::Values(
        RTextCase{"Utf8StringFirst",
                  {{"text/plain", "plain"}, {"STRING", "latin"}, {"UTF8_STRING", "utf8 ✓"}},
                  u"utf8 ✓"},
        RTextCase{"CharsetBeforePlain",
                  {{"text/plain", "plain"}, {"text/plain;charset=utf-8", "Grüße"}},
                  u"Grüße"},
        RTextCase{"StringIsLatin1", {{"STRING", "caf\xE9"}, {"TEXT", "text"}}, u"café"},
        RTextCase{"TextLast", {{"image/png", "\x89PNG"}, {"TEXT", "as TEXT"}}, u"as TEXT"},
        RTextCase{"LineBreaksBecomeCrLf", {{"text/plain", "a\nb\r\nc\n"}}, u"a\r\nb\r\nc\r\n"},
        RTextCase{"EndsAtNul", {{"text/plain", std::string("before\0after", 12)}}, u"before"},
        RTextCase{"NoText", {{"image/png", "\x89PNG"}}, u""}),
    [](const testing::TestParamInfo<RTextCase>& caseInfo) {
        // Each case's Name becomes the suffix of its test's name, so it must be unique among the
        // values.
        return std::string(caseInfo.param.Name);
    });

TEST_F(WaylandClipboard, ShowsAPasswordManagersMarkWithItsValue) {
    Connect();
    Copy({{"text/plain;charset=utf-8", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}});
    EXPECT_THAT(Clipboard->Formats(1s), testing::Contains("x-kde-passwordManagerHint"));
    // FormatData returns the offered bytes as they are, and nullopt for a format the owner did not
    // offer.
    EXPECT_EQ(Clipboard->FormatData("x-kde-passwordManagerHint", 1s), "secret");
    EXPECT_EQ(Clipboard->FormatData("application/x-not-offered", 1s), std::nullopt);
}

TEST_F(WaylandClipboard, AnOwnerThatDoesNotAnswerEndsTheReadAfterTheRetries) {
    Connect();
    Copy({{"text/plain", std::nullopt}});
    // 50ms is far shorter than the retries of the reading routine below; the direct read throws
    // rather than returning empty.
    EXPECT_THROW(Clipboard->ReadText(50ms), EClipboardException);
    // The program's reading routine retries and gives up empty, as it does on X11.
    TScopedService<IClipboard> installed(ClipboardService(), *Clipboard);
    EXPECT_EQ(WrenVcl::ReadClipboardText(100), u"");
    // The next owner is read at once.
    Copy({{"text/plain", "answers"}});
    // The silent owner of the previous selection must not delay this read; the larger argument
    // leaves room for the answer.
    EXPECT_EQ(WrenVcl::ReadClipboardText(5000), u"answers");
}

TEST_F(WaylandClipboard, WritesAndEmptiesThroughASourceOfItsOwn) {
    Connect();
    Clipboard->WriteText(u"first line\r\nsecond: café ✓");
    ASSERT_TRUE(WaitUntil([&] { return Changes == 1; })) << "its own change is announced too";
    EXPECT_THAT(*Compositor.SelectionFormats(),
                testing::IsSupersetOf(
                    {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"}));
    // Written CR LF comes out as LF in every format offered to other programs.
    EXPECT_EQ(Compositor.Paste("text/plain;charset=utf-8"), "first line\nsecond: café ✓");
    EXPECT_EQ(Compositor.Paste("UTF8_STRING"), "first line\nsecond: café ✓");
    // STRING carries Latin-1: é becomes the single byte E9 and ✓, which Latin-1 lacks, becomes a
    // question mark.
    EXPECT_EQ(Compositor.Paste("STRING"), "first line\nsecond: caf\xE9 ?");
    // Reading its own content goes the same way as any other.
    EXPECT_TRUE(Clipboard->HasOwner());
    EXPECT_EQ(Clipboard->ReadText(1s), u"first line\r\nsecond: café ✓");

    Clipboard->WriteText(u"replaced");
    ASSERT_TRUE(WaitUntil([&] { return Changes == 2; }));
    // Replacing its own content cancels the earlier source, so exactly one cancellation is
    // counted.
    EXPECT_EQ(Compositor.CancelledSources(), 1) << "the first content is let go";
    EXPECT_EQ(Compositor.Paste("text/plain"), "replaced");

    Clipboard->Empty();
    ASSERT_TRUE(WaitUntil([&] { return Changes == 3; }));
    EXPECT_EQ(Compositor.SelectionFormats(), std::nullopt);
    EXPECT_FALSE(Clipboard->HasOwner());
}

TEST_F(WaylandClipboard, ServesLargeContentsAndSurvivesReadersThatGiveUp) {
    Connect();
    std::string large;
    // Each line is 55 bytes with one LF; 76261 lines reach 4 MiB, giving 4194355 bytes and 76261
    // LFs, so the text read back is 4270616 bytes.
    while (large.size() < (4u << 20))
        large += "0123456789 the quick brown fox jumps over the lazy dog\n";
    // A reader that closes its end before reading makes the writes fail (SIGPIPE included).
    Clipboard->WriteFormats({{"text/plain", large}, {"x-kde-passwordManagerHint", "secret"}});
    ASSERT_TRUE(WaitUntil([&] { return Changes == 1; }));
    // The owner's write to the closed pipe fails; the two pastes after it show that serving goes
    // on for both formats.
    Compositor.PasteAndHangUp("text/plain");
    EXPECT_EQ(Compositor.Paste("x-kde-passwordManagerHint"), "secret");
    EXPECT_EQ(Compositor.Paste("text/plain"), large);
    EXPECT_EQ(WrenCore::Utf16ToUtf8(Clipboard->ReadText(5s)).size(),
              large.size() + large.size() / 55)
        << "every LF became CR LF";
}

TEST_F(WaylandClipboard, ACompositorThatGoesAwayMakesEveryUseFailLoudly) {
    Connect();
    Copy({{"text/plain", "last"}});
    Compositor.DisconnectClients();
    // The lost connection is noticed only as events are processed, so the loop retries until
    // HasOwner throws.
    ASSERT_TRUE(WaitUntil([&] {
        try {
            Clipboard->HasOwner();
            return false;
        } catch (const WrenCore::Exception&) {
            return true;
        }
    }));
    // Not "cannot open clipboard": retrying would not help.
    try {
        Clipboard->WriteText(u"x");
        FAIL() << "writing without a compositor succeeded";
    } catch (const EClipboardException&) {
        FAIL() << "reported as a busy clipboard";
    } catch (const WrenCore::Exception& error) {
        EXPECT_THAT(WrenCore::Utf16ToUtf8(error.Message()), testing::HasSubstr("lost"));
    }
}

TEST(WaylandDataControl, NoCompositorMeansNoDataControl) {
    // A missing socket yields None and a null clipboard rather than an exception.
    EXPECT_EQ(OfferedDataControl("/nonexistent/wayland-socket"), TDataControl::None);
    EXPECT_EQ(TWaylandClipboard::Connect("/nonexistent/wayland-socket"), nullptr);
    EXPECT_STREQ(DataControlName(TDataControl::Ext), "ext_data_control_manager_v1");
    EXPECT_STREQ(DataControlName(TDataControl::Wlr), "zwlr_data_control_manager_v1");
}

} // namespace
