/*
 * Typed tests run over the check box and the radio button. With AutoSize off, the width stays at
 * whatever it was set to. With AutoSize on, the width always equals the caption's text advance in
 * the current font plus the glyph allowance plus 4, whether the caption, the text property or the
 * font changes.
 */
#include "WrenVcl.Visual.CheckBox.h"
#include "WrenVcl.Visual.RadioButton.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

using namespace WrenVcl;

template <class TButton> class AutoWidthTest : public ::testing::Test {};
using TButtons = ::testing::Types<TTesselCheckBox, TTesselRadioButton>;
TYPED_TEST_SUITE(AutoWidthTest, TButtons);

// The check box's glyph needs 21 pixels and the radio button's 20.
template <class TButton> int GlyphAllowance() {
    return std::is_same_v<TButton, TTesselCheckBox> ? 21 : 20;
}

int CaptionWidth(const QWidget& button, const QString& caption) {
    return QFontMetrics(button.font()).horizontalAdvance(caption);
}

TYPED_TEST(AutoWidthTest, WithoutAutoSizeTheWidthStaysWhateverTheCaption) {
    TypeParam button(QStringLiteral("Trim"));
    EXPECT_FALSE(button.AutoSize());
    button.resize(200, 20);
    button.setText(QStringLiteral("A much longer caption than the width allows for, really"));
    EXPECT_EQ(button.width(), 200);
}

TYPED_TEST(AutoWidthTest, AutoSizeFollowsCaptionAndFont) {
    TypeParam button(QStringLiteral("Trim spaces"));
    button.resize(300, 20);
    button.SetAutoSize(true);
    // A caption 70 pixels wide makes a check box 70 + 21 + 4 = 95 wide.
    const int allowance = GlyphAllowance<TypeParam>() + 4;
    EXPECT_EQ(button.width(), CaptionWidth(button, QStringLiteral("Trim spaces")) + allowance);

    // The access-key marker takes no room.
    button.setText(QStringLiteral("&Keep backup && every capture"));
    // The marker before K is dropped, and the doubled ampersand is shown as one.
    const QString shown = QStringLiteral("Keep backup & every capture");
    EXPECT_EQ(button.width(), CaptionWidth(button, shown) + allowance);
    // The size hint agrees with the width, so layouts do not undo it.
    EXPECT_EQ(button.sizeHint().width(), button.width());

    // A caption set by property name, as translations do.
    button.setProperty("text", QStringLiteral("Beep"));
    EXPECT_EQ(button.width(), CaptionWidth(button, QStringLiteral("Beep")) + allowance);

    QFont larger = button.font();
    larger.setPixelSize(40);
    button.setFont(larger);
    // A larger font widens the button at once.
    EXPECT_EQ(button.width(), CaptionWidth(button, QStringLiteral("Beep")) + allowance);

    // Switched off, the width stays until someone changes it.
    const int autoWidth = button.width();
    button.SetAutoSize(false);
    EXPECT_EQ(button.width(), autoWidth);
    button.setText(QStringLiteral("Something else entirely"));
    EXPECT_EQ(button.width(), autoWidth);
    button.resize(500, 20);
    // A resize made by hand is honoured once AutoSize is off.
    EXPECT_EQ(button.width(), 500);
}

} // namespace
