/*
 * Tests the application object on a real Qt application: start-up order and the globals it sets,
 * the messages of misuse, the opacity, hint and font settings that created forms take, first-run
 * settings-store writes, starting minimized and running until the main form closes, and the
 * top-level error handler. Each test goes through the AppObjectTest fixture, which resets process
 * state between runs.
 */
#include "support_AppObjectTest.h"

#include "WrenCore.AppDataTesting.h"
#include "WrenCore.Encoding.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cstdio>

using namespace WrenTest;
using WrenCore::TAppDataCore;
using WrenVcl::TAppData;

namespace {

bool Contains(const std::vector<std::u16string>& items, const std::u16string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Window opacity on the 0 to 255 scale of the Opacity setting, rounded; 1.0 gives 255.
int OpacityOf(const QWidget* form) {
    return qRound(form->windowOpacity() * 255);
}

TEST_F(AppObjectTest, StartUpCreatesTheHiddenLogWindowFirstThenShowsAndInitializesTheMainForm) {
    Start();
    EXPECT_EQ(WrenVcl::AppData, App.get());
    EXPECT_EQ(WrenCore::AppDataCore, App.get());
    EXPECT_EQ(WrenVcl::AppFrame, App.get());
    EXPECT_EQ(QGuiApplication::applicationName(), "Wren Snipcase");
    ASSERT_NE(App->ExistingFormLog(), nullptr);
    EXPECT_FALSE(App->ExistingFormLog()->isVisible());
    EXPECT_EQ(App->MainForm(), Main);
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(Main->windowTitle().toStdU16String(),
              u"Wren Snipcase " + TAppData::GetVersionInfoV());
    // Start returns while still initializing; the main form's late initialization waits for the
    // event loop, which WaitUntil turns.
    EXPECT_TRUE(TAppDataCore::Initializing());
    EXPECT_EQ(Main->PostInitializeCount, 0) << "late initialization runs from the event loop";

    ASSERT_TRUE(WaitUntil([&] { return Main->PostInitializeCount == 1; }));
    EXPECT_FALSE(TAppDataCore::Initializing());
    const auto messages = LogMessages();
    EXPECT_TRUE(Contains(messages, u"Starting translator..."));
    // No space between name and version: GetVersionInfoV already begins with " v", as the next
    // check shows.
    EXPECT_TRUE(Contains(messages, u"Wren Snipcase" + TAppData::GetVersionInfoV() + u" started."));
    EXPECT_EQ(TAppData::GetVersionInfoV(), u" v" + TAppData::GetVersionInfo(false));

    // Reading the log window again shows the same window.
    EXPECT_EQ(App->FormLog(), App->ExistingFormLog());
    EXPECT_TRUE(App->ExistingFormLog()->isVisible());
}

TEST_F(AppObjectTest, MisusesFailWithTheirMessages) {
    // Built without a main form, so CreateForm must throw and Restore must assert.
    App = std::make_unique<TAppData>(u"Wren Snipcase");
    TTestMainForm* form = nullptr;
    try {
        App->CreateForm(form, true, WrenCore::asNone);
        ADD_FAILURE() << "a form before the main form";
    } catch (const WrenCore::Exception& e) {
        EXPECT_EQ(e.Message(),
                  u"Probably you forgot to create the main form with AppData.CreateMainForm!");
    }
    ExpectAssertion([&] { App->Restore(); }, u"MainForm not created! Call CreateMainForm first.",
                    "WrenVcl.Visual.AppData");
    try {
        TAppData::RaiseIfStillInitializing();
        ADD_FAILURE() << "still initializing";
    } catch (const WrenCore::Exception& e) {
        EXPECT_EQ(e.Message(), u"Application not properly initialized.\r\n\r\nPLEASE REPORT the "
                               u"steps necessary to reproduce this bug and restart the "
                               u"application.");
    }

    App->CreateMainForm(Main);
    ExpectAssertion([&] { App->CreateMainForm<TTestMainForm>(); }, u"MainForm already exists!",
                    "WrenVcl.Visual.AppData");
    try {
        // A second object throws from its constructor while the first exists.
        TAppData second(u"Wren Snipcase");
        ADD_FAILURE() << "a second application object";
    } catch (const WrenCore::Exception& e) {
        EXPECT_EQ(e.Message(), u"Error! AppDataCore already constructed!");
    }
    EXPECT_EQ(WrenVcl::AppData, App.get()) << "the failed second object leaves the first in place";
}

// Every form the application object creates gets the core's opacity (255 means opaque) and a
// hint switch from HintType.
TEST_F(AppObjectTest, FormsTakeTheOpacityAndHintSettings) {
    struct TCase {
        const char* Ini; // empty: first run
        int Opacity;
        bool Hints;
    };
    // No ini gives opacity 250 with hints on; 255 with HintType 1 stays opaque with hints; 900 is
    // expected back as 255, and with no HintType hints are off; 120 with HintType 2 keeps 120 with
    // hints on.
    for (const TCase& c :
         {TCase{"", 250, true},
          TCase{"[AppData Settings]\r\nOpacity=255\r\nHintType=1\r\n", 255, true},
          TCase{"[AppData Settings]\r\nOpacity=900\r\n", 255, false},
          TCase{"[AppData Settings]\r\nOpacity=120\r\nHintType=2\r\n", 120, true}}) {
        SCOPED_TRACE(c.Ini);
        // The previous case's ini is removed and process state reset, so each case starts from
        // only its own ini.
        std::remove(IniPath().c_str());
        if (*c.Ini)
            WriteIni(c.Ini);
        WrenCore::AppDataTesting::ResetProcessState();
        Start();
        TTestMainForm* extra = nullptr;
        App->CreateForm(extra, false, WrenCore::asNone);
        // The main form, a further form and the log window are checked alike.
        for (const WrenVcl::TWrenForm* form :
             {static_cast<WrenVcl::TWrenForm*>(Main), static_cast<WrenVcl::TWrenForm*>(extra),
              static_cast<WrenVcl::TWrenForm*>(App->ExistingFormLog())}) {
            EXPECT_EQ(OpacityOf(form), c.Opacity) << form->objectName().toStdString();
            EXPECT_EQ(form->ShowHint(), c.Hints) << form->objectName().toStdString();
        }
        Stop();
    }
}

// The application's own hint switch and display time act on widgets of any window.
TEST_F(AppObjectTest, TheApplicationHintSwitchStopsEveryToolTip) {
    Start();
    QPushButton button(QStringLiteral("Go"));
    button.setToolTip(QStringLiteral("Starts it"));
    button.show();
    // Sends the tooltip help event directly instead of moving the mouse, then reports whether a
    // tooltip is shown.
    const auto hover = [&] {
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), button.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&button, &event);
        return QToolTip::isVisible();
    };
    App->SetHintType(WrenCore::htOff);
    EXPECT_FALSE(hover());
    App->SetHintType(WrenCore::htTooltips);
    // A long hide time keeps the tooltip up through the visibility and text checks.
    App->SetHideHint(60000);
    EXPECT_TRUE(hover());
    EXPECT_EQ(QToolTip::text(), "Starts it");
    // Hidden again so that no tooltip outlives the test.
    QToolTip::hideText();
}

TEST_F(AppObjectTest, FurtherFormsTakeTheApplicationFontAndCanLiveInsideTheirOwner) {
    Start();
    ASSERT_TRUE(App->Font());
    EXPECT_EQ(*App->Font(), Main->font());
    const QFont large(QStringLiteral("Serif"), 17);
    // The new font reaches forms that already exist, the log window included.
    App->SetFont(large);
    EXPECT_EQ(Main->font(), large);
    EXPECT_EQ(App->ExistingFormLog()->font(), large);

    QWidget host;
    host.resize(500, 400);
    TTestMainForm* inner = nullptr;
    // Parented, the form becomes a child of host rather than a window; centring its 400x300 size
    // in host's 500x400 gives (500-400)/2 = 50 and (400-300)/2 = 50.
    App->CreateForm(inner, true, WrenCore::asNone, &host, /*Parented=*/true);
    EXPECT_EQ(inner->font(), large);
    EXPECT_EQ(inner->parentWidget(), &host);
    EXPECT_FALSE(inner->isWindow());
    EXPECT_EQ(inner->pos(), QPoint(50, 50)) << "centred in its owner";
    EXPECT_EQ(inner->PostInitializeCount, 1) << "called directly for further forms";
    WrenVcl::TWrenForm::FreeForm(inner);
}

TEST_F(AppObjectTest, TheFirstRunWritesTheSettingsStoreValuesOnce) {
    Start();
    // The fixture's app folder, where SetUp placed the executable; the uninstall string and
    // install path are built from it.
    const std::u16string appFolder = UPath("app/");
    EXPECT_EQ(
        Store.Writes,
        (std::vector<std::u16string>{
            u"HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
            u"Wren Snipcase|DisplayName=Wren Snipcase",
            u"HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
            u"Wren Snipcase|UninstallString=" +
                appFolder + u"Uninstall.exe",
            u"HKEY_CURRENT_USER\\Software\\TesselWorks\\Wren Snipcase|App data path=" +
                TAppDataCore::AppDataFolder(false),
            u"HKEY_CURRENT_USER\\Software\\TesselWorks\\Wren Snipcase|Install path=" + appFolder,
        }));
    EXPECT_EQ(TAppData::ReadInstallationFolder(u"Wren Snipcase"), appFolder);
    EXPECT_EQ(TAppData::ReadAppDataFolder(u"Wren Snipcase"), TAppDataCore::AppDataFolder(false));
    Stop();

    // After Stop, a second start on the same files is no longer a first run and writes nothing.
    Store.Writes.clear();
    WrenCore::AppDataTesting::ResetProcessState();
    Start();
    EXPECT_FALSE(App->RunningFirstTime());
    EXPECT_TRUE(Store.Writes.empty());
}

TEST_F(AppObjectTest, StartMinimizedThenRunUntilTheMainFormCloses) {
    // StartMinim=1 makes Start show the main form minimized.
    WriteIni("[AppData Settings]\r\nStartMinim=1\r\n");
    Start();
    EXPECT_TRUE(Main->isMinimized());
    // The log window stays open; closing the main form still ends the event loop.
    App->FormLog();
    // Runs on the first turn of Run's loop: Restore clears StartMinim, and closing the main form
    // should make Run return 0.
    QTimer::singleShot(0, Main, [this] {
        App->Restore();
        EXPECT_FALSE(Main->isMinimized());
        EXPECT_FALSE(App->StartMinim);
        Main->close();
    });
    QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(1); }); // a hung loop fails
    EXPECT_EQ(App->Run(), 0);
    EXPECT_TRUE(Main->Released());
}

// An error that leaves an event handler is logged and shown, and the program goes on.
TEST_F(AppObjectTest, TheTopLevelHandlerShowsAndLogsAnErrorAndTheProgramGoesOn) {
    Start();
    bool after = false;
    // The throw escapes a timer slot; the second timer firing 10 ms later shows that the loop went
    // on.
    QTimer::singleShot(0, Main, [] { throw WrenCore::EFileError(u"Cannot write the pad"); });
    QTimer::singleShot(10, Main, [&] { after = true; });
    ASSERT_TRUE(WaitUntil([&] { return after; }));
    // Exactly one box, captioned with the application name, and the last log line at error level.
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Last().Text, u"Cannot write the pad");
    EXPECT_EQ(Boxes.Last().Caption, u"Wren Snipcase - Error");
    EXPECT_EQ(LogMessages().back(), u"Cannot write the pad");
    EXPECT_EQ(App->RamLog->Lines().Items(App->RamLog->Lines().Count() - 1)->Level,
              WrenCore::lvErrors);
}

} // namespace
