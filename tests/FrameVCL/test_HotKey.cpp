/*
 * Tests the conversions between TShortCut codes, Qt key combinations and display text, and the
 * THotKey editor that holds the last combination pressed. For each table row the code, combination
 * and text are checked against one another in every direction the functions offer. The editor test
 * sends key events through QTest and watches HotKey(), text() and the changed signal.
 */
#include "WrenCore.Encoding.h"
#include "WrenVcl.Visual.HotKey.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace WrenVcl;

TEST(ShortCutTest, CodesAndKeys) {
    struct Case {
        TShortCut Code;
        QKeyCombination Keys;
        const char16_t* Text;
    };
    // Each row has to convert both ways, and the texts are compared after conversion through U8.
    const Case cases[] = {
        {0x4078, QKeyCombination(Qt::ControlModifier, Qt::Key_F9), u"Ctrl+F9"},
        {0xA041, QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_A), u"Alt+Shift+A"},
        {0x0031, QKeyCombination(Qt::Key_1), u"1"},
        {0x0060, QKeyCombination(Qt::KeypadModifier, Qt::Key_0), u"Num+0"},
        {0x40BA, QKeyCombination(Qt::ControlModifier, Qt::Key_Semicolon), u"Ctrl+;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyCombinationToShortCut(c.Keys), c.Code);
        EXPECT_EQ(ShortCutToKeyCombination(c.Code), c.Keys);
        EXPECT_EQ(WrenCore::U8(ShortCutToText(c.Code)), WrenCore::U8(c.Text));
    }
    // A shifted symbol is the key that carries it; a lone modifier is no key.
    EXPECT_EQ(KeyCombinationToShortCut(QKeyCombination(Qt::ShiftModifier, Qt::Key_Exclam)), 0x2031);
    EXPECT_EQ(KeyCombinationToShortCut(QKeyCombination(Qt::Key_Control)), 0);
    EXPECT_EQ(ShortCutToText(0), u"None");
    // A key with no name is shown by its number after the modifiers, here 255 after Ctrl+.
    EXPECT_EQ(ShortCutToText(0x40FF), u"Ctrl+#255");
}

TEST(HotKeyTest, HoldsTheLastCombinationPressed) {
    THotKey hot;
    int changes = 0;
    // The three changes expected at the end match the three value changes: Ctrl+F9, X and
    // Backspace.
    QObject::connect(&hot, &THotKey::changed, [&] { ++changes; });
    EXPECT_EQ(hot.text(), QStringLiteral("None"));
    QTest::keyClick(&hot, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(hot.HotKey(), 0x4078);
    EXPECT_EQ(hot.text(), QStringLiteral("Ctrl+F9"));

    // Modifiers alone show while held and are never a value.
    QTest::keyPress(&hot, Qt::Key_Alt, Qt::AltModifier);
    // While Alt is held the text shows the modifier with a trailing "+", but the value does not
    // change.
    EXPECT_EQ(hot.text(), QStringLiteral("Alt+"));
    QTest::keyRelease(&hot, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(hot.text(), QStringLiteral("Ctrl+F9"));
    EXPECT_EQ(hot.HotKey(), 0x4078);

    QTest::keyClick(&hot, Qt::Key_X);
    EXPECT_EQ(hot.HotKey(), 0x58) << "typing never edits the text";
    // Backspace clears the value to 0, which is shown as None.
    QTest::keyClick(&hot, Qt::Key_Backspace);
    EXPECT_EQ(hot.HotKey(), 0);
    EXPECT_EQ(hot.text(), QStringLiteral("None"));
    EXPECT_EQ(changes, 3);
}

} // namespace
