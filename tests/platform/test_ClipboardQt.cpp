// The Linux clipboard where Qt alone serves it (offscreen here; Wayland alike): line breaks,
// the end at NUL, formats and change notifications.
#include "Platform.ClipboardLinux.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace WrenPlatform;
using namespace std::chrono_literals;

namespace {

// Each test makes sure it runs offscreen, where TLinuxClipboard goes through Qt rather than
// reading X11 itself, and starts from an empty Qt clipboard.
class QtClipboard : public testing::Test {
protected:
    TLinuxClipboard Clipboard;
    void SetUp() override {
        ASSERT_EQ(qGuiApp->platformName(), "offscreen");
        ASSERT_FALSE(Clipboard.ReadsX11Directly());
        QGuiApplication::clipboard()->clear();
    }
};

} // namespace

TEST_F(QtClipboard, TextCrossesWithCrLfInsideAndLfOutside) {
    struct RCase {
        std::u16string Written;
        QString OnClipboard;
        std::u16string ReadBack;
    };
    // Both CRLF and a lone LF are stored as LF and read back as CRLF. A lone CR is left alone both
    // ways: "a\rb\r\n\r\n" is stored as "a\rb\n\n". A character outside the BMP survives the UTF-8
    // round trip.
    const RCase cases[] = {
        {u"a\r\nb", "a\nb", u"a\r\nb"},
        {u"a\nb", "a\nb", u"a\r\nb"},
        {u"a\rb\r\n\r\n", "a\rb\n\n", u"a\rb\r\n\r\n"},
        {u"Grüße ✓ \U0001D11E", QString::fromUtf8("Grüße ✓ \xF0\x9D\x84\x9E"),
         u"Grüße ✓ \U0001D11E"},
        {u"", "", u""},
    };
    for (const RCase& c : cases) {
        Clipboard.WriteText(c.Written);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.OnClipboard);
        EXPECT_EQ(Clipboard.ReadText(30ms), c.ReadBack);
    }
}

TEST_F(QtClipboard, ReadEndsAtTheFirstNul) {
    // The length of 12 is given so that the embedded NUL and "after" actually reach the clipboard.
    QGuiApplication::clipboard()->setText(QString::fromUtf16(u"before\0after", 12));
    EXPECT_EQ(Clipboard.ReadText(30ms), u"before");
}

TEST_F(QtClipboard, FormatsTextAndEmptying) {
    EXPECT_FALSE(Clipboard.HasOwner());
    EXPECT_TRUE(Clipboard.Formats(30ms).empty());
    EXPECT_FALSE(Clipboard.HasText(30ms));

    // setMimeData takes ownership of the QMimeData, so it is created with a plain new and never
    // deleted here.
    auto* data = new QMimeData;
    data->setText("secret value");
    data->setData("x-kde-passwordManagerHint", "secret");
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(Clipboard.HasOwner());
    // Text set with setText is listed as "text/plain", next to the custom format.
    EXPECT_THAT(Clipboard.Formats(30ms),
                testing::UnorderedElementsAre("text/plain", "x-kde-passwordManagerHint"));
    EXPECT_EQ(Clipboard.FormatData("x-kde-passwordManagerHint", 30ms), "secret");
    EXPECT_EQ(Clipboard.FormatData("image/png", 30ms), std::nullopt);
    EXPECT_TRUE(Clipboard.HasText(30ms));

    Clipboard.Empty();
    EXPECT_FALSE(Clipboard.HasOwner());
    EXPECT_EQ(Clipboard.ReadText(30ms), u"");
}

TEST_F(QtClipboard, HandlersHearEveryChangeAndMayRemoveThemselves) {
    int first = 0, second = 0;
    // secondId is declared before the lambda so the handler, which captures it by reference, sees
    // the id once AddChangeHandler has returned it.
    TChangeHandlerId secondId = 0;
    const auto firstId = Clipboard.AddChangeHandler([&] { ++first; });
    secondId = Clipboard.AddChangeHandler([&] {
        ++second;
        Clipboard.RemoveChangeHandler(secondId);
    });
    Clipboard.WriteText(u"one");
    // Writing the same text twice still notifies twice. The first handler counts both writes,
    // while the second removed itself during the first notification.
    Clipboard.WriteText(u"one");
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
    Clipboard.RemoveChangeHandler(firstId);
    Clipboard.WriteText(u"two");
    EXPECT_EQ(first, 2);
}

// One text name among non-text formats is enough. Near names such as "text/plainish" and "TARGETS"
// are not, and an empty list holds no text.
TEST(ClipboardFormats, TextIsRecognisedUnderEveryName) {
    for (const char* name : {"text/plain", "text/plain;charset=utf-8", "UTF8_STRING", "STRING",
                             "TEXT", "COMPOUND_TEXT"})
        EXPECT_TRUE(FormatsHoldText({"image/png", name})) << name;
    EXPECT_FALSE(FormatsHoldText({"image/png", "text/html", "text/plainish", "TARGETS"}));
    EXPECT_FALSE(FormatsHoldText({}));
}
