// The clipboard routines on a real X server, against xclip and clients that never answer,
// refuse, or send their text in INCR pieces.
#include "Platform.ClipboardLinux.h"
#include "Platform.ClipboardX11.h"
#include "WrenCore.Encoding.h"
#include "WrenVcl.Common.Clipboard.h"
#include "support_X11.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryFile>

#include <gmock/gmock.h>

using namespace WrenVcl;
using namespace X11Test;
using namespace std::chrono_literals;

namespace {

// Reads the clipboard once for every deferred event, as the main window does.
class TDeferredReader : public QObject {
public:
    std::vector<std::u16string> Texts;
    bool event(QEvent* e) override {
        if (e->type() != ClipboardDeferredEventType())
            return QObject::event(e);
        Texts.push_back(ReadClipboardText(5000));
        return true;
    }
};

class ClipboardOnX11 : public TX11Test {
protected:
    WrenPlatform::IClipboard* Clipboard = nullptr;

    void SetUp() override {
        TX11Test::SetUp();
        if (IsSkipped())
            return;
        Clipboard = &WrenPlatform::ClipboardService().Get();
        auto* linux = dynamic_cast<WrenPlatform::TLinuxClipboard*>(Clipboard);
        ASSERT_TRUE(linux && linux->ReadsX11Directly());
    }
    void TearDown() override {
        // Owners such as xclip end when they lose the clipboard.
        if (Clipboard)
            Clipboard->Empty();
    }

    static void Copy(const QByteArray& text) {
        ASSERT_EQ(RunClient("xclip", {"-selection", "clipboard"}, text).ExitCode, 0);
    }
};

std::u16string WithCrLf(const std::string& utf8) {
    std::u16string result;
    for (char16_t c : WrenCore::Utf8ToUtf16(utf8)) {
        if (c == u'\n')
            result += u'\r';
        result += c;
    }
    return result;
}

} // namespace

TEST_F(ClipboardOnX11, EachCopyByAnotherProgramGivesOneDeferredReadOfItsText) {
    TDeferredReader window;
    TClipboardListener listener(&window);
    Copy("Grüße ✓\nsecond line");
    ASSERT_TRUE(WaitUntil([&] { return window.Texts.size() >= 1; }));
    Copy("Grüße ✓\nsecond line"); // the same text again is another change
    ASSERT_TRUE(WaitUntil([&] { return window.Texts.size() >= 2; }));
    Settle(500);
    EXPECT_THAT(window.Texts,
                testing::ElementsAre(u"Grüße ✓\r\nsecond line", u"Grüße ✓\r\nsecond line"));
    EXPECT_TRUE(ClipboardHasText());
}

TEST_F(ClipboardOnX11, LargeTextsArriveWhole) {
    // xclip hands 10 MB over in INCR pieces of its own size.
    std::string large;
    for (int line = 0; large.size() < 10 * 1024 * 1024; ++line)
        large += "line " + std::to_string(line) + " of a large copy, with ünïcödé\n";
    Copy(QByteArray::fromStdString(large));
    ASSERT_TRUE(WaitUntil([&] { return Clipboard->HasOwner(); }));
    // Compared whole: a failure would print ten megabytes.
    const std::u16string read = ReadClipboardText(5000);
    EXPECT_EQ(read.size(), WithCrLf(large).size());
    EXPECT_TRUE(read == WithCrLf(large));

    // Small pieces from the helper, the secret hint beside the text.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    const std::string medium = large.substr(0, 300001);
    file.write(medium.data(), static_cast<qint64>(medium.size()));
    file.close();
    TBackground owner(HelperPath(), {"serve", "4096", file.fileName()});
    ASSERT_EQ(owner.ReadLine(), "ready");
    EXPECT_THAT(Clipboard->Formats(5s),
                testing::UnorderedElementsAre("UTF8_STRING", "x-kde-passwordManagerHint"));
    EXPECT_EQ(Clipboard->FormatData("x-kde-passwordManagerHint", 5s), "secret");
    EXPECT_EQ(Clipboard->FormatData("image/png", 5s), std::nullopt);
    EXPECT_TRUE(Clipboard->FormatData("UTF8_STRING", 5s) == medium);
    EXPECT_TRUE(ReadClipboardText(5000) == WithCrLf(medium));
}

TEST_F(ClipboardOnX11, OwnerThatNeverAnswersReadsAsLockedThenEmpty) {
    TBackground owner(HelperPath(), {"hang"});
    ASSERT_EQ(owner.ReadLine(), "ready");
    EXPECT_TRUE(Clipboard->HasOwner());

    QElapsedTimer timer;
    timer.start();
    try {
        Clipboard->ReadText(200ms);
        ADD_FAILURE() << "a read of an owner that does not answer succeeded";
    } catch (const EClipboardException& error) {
        EXPECT_EQ(error.Message(),
                  u"Cannot open clipboard: the clipboard owner did not answer within 200 ms");
    }
    EXPECT_GE(timer.elapsed(), 200);
    EXPECT_LT(timer.elapsed(), 4000) << "one read waits for its own deadline, not Qt's 5 s";

    timer.restart();
    EXPECT_EQ(ReadClipboardText(5000), u"");
    // No new try starts after 5 s; the whole stays within the schedule (about 7.65 s) and far
    // from the 15 s a plain Qt read would wait.
    EXPECT_GT(timer.elapsed(), 5000);
    EXPECT_LT(timer.elapsed(), 10000);

    EXPECT_TRUE(ClipboardHasText()) << "a clipboard that cannot be examined may hold text";
}

TEST_F(ClipboardOnX11, OwnerThatRefusesEverythingReadsAsLocked) {
    TBackground owner(HelperPath(), {"refuse"});
    ASSERT_EQ(owner.ReadLine(), "ready");
    EXPECT_THROW(Clipboard->Formats(5s), EClipboardException);
    EXPECT_THROW(Clipboard->ReadText(5s), EClipboardException);
    EXPECT_EQ(Clipboard->FormatData("UTF8_STRING", 5s), std::nullopt);
}

TEST_F(ClipboardOnX11, WrittenTextIsWhatOtherProgramsRead) {
    TDeferredReader window;
    TClipboardListener listener(&window);
    ASSERT_TRUE(WriteClipboardText(u"line one\r\nline two ✓", 20));
    EXPECT_TRUE(Clipboard->HasOwner());
    const RRun paste = RunClient("xclip", {"-o", "-selection", "clipboard"}, {}, true);
    EXPECT_EQ(paste.ExitCode, 0);
    EXPECT_EQ(paste.Output, "line one\nline two ✓");
    // This program's own copy is heard like any other, and read back without a round trip.
    ASSERT_TRUE(WaitUntil([&] { return !window.Texts.empty(); }));
    Settle(300);
    EXPECT_THAT(window.Texts, testing::ElementsAre(u"line one\r\nline two ✓"));
}

TEST_F(ClipboardOnX11, EmptyingTakesAnotherProgramsContentAway) {
    Copy("to be emptied");
    ASSERT_TRUE(WaitUntil([&] { return Clipboard->HasOwner(); }));
    ASSERT_TRUE(ClipboardHasText());
    TDeferredReader window;
    TClipboardListener listener(&window);
    EmptyClipboard();
    EXPECT_FALSE(Clipboard->HasOwner());
    EXPECT_FALSE(ClipboardHasText());
    EXPECT_EQ(ReadClipboardText(5000), u"");
    ASSERT_TRUE(WaitUntil([&] { return !window.Texts.empty(); }));
    EXPECT_EQ(window.Texts.front(), u"");
}

TEST_F(ClipboardOnX11, TheOwnersProgramIsTheOneThatCopiedLast) {
    Clipboard->WriteText(u"this program's own");
    EXPECT_EQ(Clipboard->OwnerProgram().ExeName,
              QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString());

    {
        TBackground owner(HelperPath(), {"hang"});
        ASSERT_EQ(owner.ReadLine(), "ready");
        // Asked of the X server alone: an owner that never answers does not hold it up.
        EXPECT_EQ(Clipboard->OwnerProgram().ExeName,
                  QFileInfo(HelperPath()).fileName().toStdString());
    }
    // The helper's ownership ends with it; until then the wait for xclip's below would be met by
    // the helper.
    ASSERT_TRUE(WaitUntil([&] { return !Clipboard->HasOwner(); }));

    // xclip connects, then leaves a child of its own to serve the copy and ends: the process the
    // X server knows is gone, and the window names nobody.
    Copy("from xclip");
    ASSERT_TRUE(WaitUntil([&] { return Clipboard->HasOwner(); }));
    EXPECT_FALSE(Clipboard->OwnerProgram().Known());

    Clipboard->Empty();
    EXPECT_FALSE(Clipboard->OwnerProgram().Known());
}

TEST_F(ClipboardOnX11, AReadPastItsLimitsTakesNothingAndTheOwnerGoesOnServing) {
    std::string text;
    for (int line = 0; text.size() < 300000; ++line)
        text += "line " + std::to_string(line) + " of a copy past the limits\n";
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    struct RCase {
        const char* Name;
        const char* Chunk;   // the owner's piece size
        const char* DelayMs; // between its pieces
        WrenPlatform::RReadLimits Limits;
        std::u16string Reason;
    };
    const RCase cases[] = {
        {"one property too large",
         "1000000",
         "0",
         {5s, 100000},
         u"the copy is larger than 100000 bytes"},
        {"pieces past the size",
         "4096",
         "0",
         {5s, 100000},
         u"the copy is larger than 100000 bytes"},
        // Every piece comes well within the time a try gives the owner; the whole does not.
        {"pieces that trickle",
         "4096",
         "20",
         {300ms, WrenPlatform::ReadSizeLimit},
         u"the program that holds it took longer than 300 ms to send the copy"},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBackground owner(HelperPath(), {"serve", c.Chunk, file.fileName(), c.DelayMs});
        ASSERT_EQ(owner.ReadLine(), "ready");
        WrenPlatform::TX11SelectionReader limited;
        limited.SetReadLimits(c.Limits);
        try {
            limited.Convert("UTF8_STRING", 2s);
            ADD_FAILURE() << "a read past a limit took the text";
        } catch (const WrenPlatform::EClipboardReadLimit& error) {
            EXPECT_EQ(error.Message(), c.Reason);
        }
        // Nothing else is lost: the owner answers the next reader in full.
        WrenPlatform::TX11SelectionReader next;
        const auto whole = next.Convert("UTF8_STRING", 5s);
        ASSERT_TRUE(whole.has_value());
        EXPECT_TRUE(whole->Bytes == text);
    }
}
