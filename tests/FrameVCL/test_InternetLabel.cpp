/*
 * Tests TInternetLabel, a link label whose text colour follows its state (not visited, visited,
 * hovered) and whose click opens the link through the desktop shell service. A fake shell
 * installed for the fixture's lifetime records each request and can refuse it. The fixture sends
 * enter and leave events and mouse clicks directly, and reads the colour from the palette's
 * WindowText. The tests also check the order of OnClick, OnMouseEnter and OnMouseLeave, and that
 * OnLinkActivating can veto a visit.
 */
#include "InternetLabel.h"
#include "Platform.DesktopShellFake.h"

#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace WrenVcl;
using TShellCall = WrenPlatform::TFakeDesktopShell::RCall;
using TShellRequest = WrenPlatform::TFakeDesktopShell::TRequest;

// These are the colours the tests expect: Blue for not visited, Red for hovered and Purple for
// visited at first. Green is only ever set by a test.
const QColor Purple(128, 0, 128), Blue(0, 0, 255), Red(255, 0, 0), Green(0, 128, 0);

class InternetLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Label.SetLink(u"https://example.org/snipcase");
        Label.resize(100, 20);
        Label.show();
    }

    QColor TextColor() { return Label.palette().color(QPalette::WindowText); }
    void Enter() {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&Label, &event);
    }
    void Leave() {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&Label, &event);
    }
    void Click() { QTest::mouseClick(&Label, Qt::LeftButton, {}, QPoint(5, 5)); }

    WrenPlatform::TFakeDesktopShell Desktop;
    // DesktopGuard is declared before Label, so the fake is installed before the label exists and
    // stays until after the label is destroyed.
    WrenPlatform::TScopedService<WrenPlatform::IDesktopShell> DesktopGuard{
        WrenPlatform::DesktopShellService(), Desktop};
    TInternetLabel Label{QStringLiteral("Home page")};
};

TEST_F(InternetLabelTest, HoverUnderlinesInTheOverColourAndLeavingRestoresTheStateColour) {
    EXPECT_EQ(Label.text(), QStringLiteral("Home page"));
    EXPECT_EQ(TextColor(), Blue);
    EXPECT_FALSE(Label.font().underline());
    EXPECT_EQ(Label.cursor().shape(), Qt::PointingHandCursor);

    std::vector<std::string> events;
    Label.OnMouseEnter = [&](QObject*) { events.push_back("enter"); };
    Label.OnMouseLeave = [&](QObject*) { events.push_back("leave"); };
    Enter();
    EXPECT_EQ(TextColor(), Red);
    EXPECT_TRUE(Label.font().underline());
    Leave();
    EXPECT_EQ(TextColor(), Blue);
    EXPECT_FALSE(Label.font().underline());
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));

    // Once visited, leaving restores the visited colour rather than Blue.
    Label.SetVisited(true);
    Enter();
    Leave();
    EXPECT_EQ(TextColor(), Purple);
}

TEST_F(InternetLabelTest, AClickOpensTheLinkAndMarksItVisitedWhenTheDesktopTakesIt) {
    std::vector<std::string> events;
    Label.OnClick = [&](QObject*) {
        events.push_back("click");
        EXPECT_TRUE(Desktop.Calls.empty()); // the owner hears of the click first
    };
    Click();
    EXPECT_EQ(events, std::vector<std::string>{"click"});
    EXPECT_EQ(Desktop.Calls,
              (std::vector<TShellCall>{{TShellRequest::OpenUrl, u"https://example.org/snipcase"}}));
    EXPECT_TRUE(Label.Visited());
    EXPECT_EQ(TextColor(), Purple);

    // A link the desktop refuses leaves the label not visited, and nothing is shown.
    Desktop.DesktopAnswers = false;
    Label.Visit();
    EXPECT_FALSE(Label.Visited());
    EXPECT_EQ(TextColor(), Blue);
}

TEST_F(InternetLabelTest, NoLinkOrARefusingHandlerOpensNothing) {
    bool asked = false;
    // canActivate arrives as true. Setting it to false stops the activation, so the shell is never
    // called and the label stays not visited.
    Label.OnLinkActivating = [&](QObject* sender, bool& canActivate) {
        EXPECT_EQ(sender, &Label);
        EXPECT_TRUE(canActivate);
        asked = true;
        canActivate = false;
    };
    Click();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(Desktop.Calls.empty());
    EXPECT_FALSE(Label.Visited());

    asked = false;
    // With an empty link, Visit returns before even asking the handler.
    Label.SetLink(u"");
    Label.OnLinkActivating = [&](QObject*, bool&) { asked = true; };
    Label.Visit();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(Desktop.Calls.empty());

    // A press that ends outside the label is no click.
    Label.SetLink(u"https://example.org/");
    QTest::mousePress(&Label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&Label, Qt::LeftButton, {}, QPoint(500, 5));
    EXPECT_TRUE(Desktop.Calls.empty());
}

// A setter changes the shown colour only when its colour is the one in use. The order is visited
// first, then hovered, then not visited.
TEST_F(InternetLabelTest, ColourSettersShowOnlyTheColourInUse) {
    Label.SetVisitedColor(Green); // not visited: not shown
    EXPECT_EQ(TextColor(), Blue);
    Label.SetNotVisitedColor(Red);
    EXPECT_EQ(TextColor(), Red);
    Enter();
    Label.SetNotVisitedColor(Blue); // hovered: the over colour stays
    EXPECT_EQ(TextColor(), Red);
    Label.SetOverColor(Purple);
    EXPECT_EQ(TextColor(), Purple);
    Label.SetVisited(true); // shown even while hovered
    EXPECT_EQ(TextColor(), Green);
    Leave();
    EXPECT_EQ(TextColor(), Green);
    Label.SetOverColor(Red); // not hovered: not shown
    EXPECT_EQ(TextColor(), Green);
}

// The tool tip follows SetLink while the hint is on; before that the link left the tool tip empty.
TEST_F(InternetLabelTest, LinkHintMakesTheLinkTheToolTip) {
    Label.SetLink(u"https://a.example/");
    EXPECT_EQ(Label.toolTip(), QString());
    Label.SetLinkHint(true);
    Label.SetLink(u"https://b.example/");
    EXPECT_EQ(Label.toolTip(), QStringLiteral("https://b.example/"));
}

} // namespace
