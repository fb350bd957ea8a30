// The real QMessageBox, shown offscreen: what it shows and what its buttons answer.
#include "Platform.MessageBoxQt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace WrenPlatform;

// Runs inspect on the box once it is shown, then answers it with press (or Escape when empty).
int ShowAndAnswer(const RMessageBoxRequest& request, std::function<void(QMessageBox&)> inspect,
                  const QString& press) {
    // The box's own event loop blocks Show, so a 10 ms timer polls for the active modal box. seen
    // makes inspect and the answer happen only once.
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || seen)
            return;
        seen = true;
        inspect(*box);
        // An empty press closes the box without a button. What Show then answers depends on the
        // flags, as the closing test checks.
        if (press.isEmpty()) {
            box->reject(); // as the Escape key or the close button
            return;
        }
        // The '&' mnemonic markers are removed before comparing, so a label like "&Yes" matches
        // "Yes". Clicking the button ends the box's loop.
        for (QAbstractButton* button : box->buttons())
            if (button->text().remove(u'&') == press)
                button->click();
    });
    poll.start();
    const int answer = TQtMessageBoxService().Show(request);
    EXPECT_TRUE(seen);
    return answer;
}

// The labels are sorted so the comparison does not depend on the order in which the style lays out
// the buttons.
QStringList ButtonTexts(QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* button : box.buttons())
        texts << button->text().remove(u'&');
    texts.sort();
    return texts;
}

// MB_DEFBUTTON2 with MB_YESNO makes No the default button. The "\r\n" in the text is shown
// verbatim.
TEST(MessageBoxQtTest, ShowsCaptionTextIconAndButtons) {
    const RMessageBoxRequest request{u"Wren Snipcase - Question", u"Keep it?\r\nReally?",
                                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2};
    const int answer = ShowAndAnswer(
        request,
        [](QMessageBox& box) {
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Wren Snipcase - Question"));
            EXPECT_EQ(box.text(), QStringLiteral("Keep it?\r\nReally?"));
            EXPECT_EQ(box.icon(), QMessageBox::Question);
            EXPECT_EQ(ButtonTexts(box), (QStringList{"No", "Yes"}));
            ASSERT_NE(box.defaultButton(), nullptr);
            EXPECT_EQ(box.defaultButton()->text().remove(u'&'), QStringLiteral("No"));
        },
        QStringLiteral("Yes"));
    EXPECT_EQ(answer, IDYES);
}

TEST(MessageBoxQtTest, EachButtonAnswersItsIdentifier) {
    const struct {
        int Flags;
        const char* Press;
        int Expected;
    } cases[] = {
        {MB_OK | MB_ICONERROR, "OK", IDOK},
        {MB_OKCANCEL, "Cancel", IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONWARNING, "Ignore", IDIGNORE},
        {MB_YESNOCANCEL, "No", IDNO},
        {MB_RETRYCANCEL, "Retry", IDRETRY},
        {MB_CANCELTRYCONTINUE, "Try Again", IDTRYAGAIN},
        {MB_CANCELTRYCONTINUE, "Continue", IDCONTINUE},
    };
    // Each case opens a new box, presses one button by its label and expects the matching
    // identifier. MB_CANCELTRYCONTINUE is covered through both "Try Again" and "Continue".
    for (const auto& c : cases) {
        const int answer = ShowAndAnswer(
            {u"c", u"t", c.Flags}, [](QMessageBox&) {}, QString::fromLatin1(c.Press));
        EXPECT_EQ(answer, c.Expected) << c.Flags << " " << c.Press;
    }
}

TEST(MessageBoxQtTest, ClosingWithoutAButtonAnswersCancelOrTheOnlyButton) {
    // A box whose only button is OK answers IDOK when closed. A box that has Cancel answers
    // IDCANCEL.
    EXPECT_EQ(ShowAndAnswer({u"c", u"t", MB_OK | MB_ICONINFORMATION}, [](QMessageBox&) {}, {}),
              IDOK);
    EXPECT_EQ(ShowAndAnswer({u"c", u"t", MB_YESNOCANCEL}, [](QMessageBox&) {}, {}), IDCANCEL);
}

TEST(MessageBoxFlagsTest, FlagsReadAsIconButtonsAndDefaults) {
    EXPECT_EQ(MessageBoxIcon(MB_ICONERROR), TMsgBoxIcon::Error);
    EXPECT_EQ(MessageBoxIcon(MB_ICONWARNING | MB_YESNO), TMsgBoxIcon::Warning);
    EXPECT_EQ(MessageBoxIcon(MB_ICONINFORMATION), TMsgBoxIcon::Information);
    EXPECT_EQ(MessageBoxIcon(MB_OK), TMsgBoxIcon::None);
    EXPECT_EQ(MessageBoxButtons(MB_YESNOCANCEL), (std::vector<int>{IDYES, IDNO, IDCANCEL}));
    EXPECT_EQ(MessageBoxButtons(0xF), (std::vector<int>{IDOK})); // unknown set: OK alone
    EXPECT_EQ(MessageBoxDefaultButton(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(MessageBoxDefaultButton(MB_OK | MB_DEFBUTTON3), IDOK); // beyond the set: the first
    // MB_YESNO has no answer for Escape, so the result is 0. MB_RETRYCANCEL escapes to IDCANCEL.
    EXPECT_EQ(MessageBoxEscapeAnswer(MB_YESNO), 0);
    EXPECT_EQ(MessageBoxEscapeAnswer(MB_RETRYCANCEL), IDCANCEL);
}

} // namespace
