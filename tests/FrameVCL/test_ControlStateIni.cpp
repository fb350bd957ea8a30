/*
 * Tests the keeping of form and control state in the INI file through TIniFileVCL and TIniFileApp,
 * on the frame fixture with its scratch INI and core log. A form is saved, then loaded into a
 * fresh form or written by hand as exact INI bytes and loaded. The tests check the order of the
 * keys, position-only mode, and that a damaged value logs one warning while the load goes on.
 * Design errors surface as exceptions or assertions. Fonts, colours and the placement helpers
 * (clamping, centring, fitting to the screen) are checked with their arithmetic.
 */
#include "support_DemoForm.h"
#include "support_FrameTest.h"

#include "WrenCore.IO.h"
#include "WrenVcl.Common.CenterControl.h"
#include "WrenVcl.Common.Components.h"
#include "WrenVcl.Visual.INIFile.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace WrenVcl;
using WrenCore::asFull;
using WrenCore::asNone;
using WrenCore::asPosOnly;
using WrenTest::DemoForm;

class ControlStateIniTest : public WrenTest::FrameTest {
protected:
    // The section is the component name of the form, so saving and loading one form meet in the
    // same section.
    void Save(QWidget* form, WrenCore::TAutoState state) {
        TIniFileVCL ini(ComponentName(form));
        ini.SaveForm(form, state);
    }
    void Load(QWidget* form, WrenCore::TAutoState state) {
        TIniFileVCL ini(ComponentName(form));
        ini.LoadForm(form, state);
    }
    // Writes a hand-made INI file.
    void WriteIni(const std::string& text) {
        WriteBytes(WrenCore::Utf16ToUtf8(WrenCore::TAppDataCore::IniFile()), text);
    }
};

TEST_F(ControlStateIniTest, EveryKeptControlRoundTripsIntoAFreshForm) {
    // The file has to exist so that the dialog's directory and the path edit hold a real,
    // canonical path.
    WriteBytes(Path("docs/picked.txt"), "x");
    DemoForm saved;
    const QStringList designValues = saved.Snapshot();
    saved.ChangeValues(WrenTest::Q(UPath("docs/picked.txt")));
    const QStringList changed = saved.Snapshot();
    // Every entry must change, so an entry that is restored equal proves that its value really
    // went through the file.
    for (int i = 0; i < changed.size(); ++i)
        EXPECT_NE(changed[i], designValues[i]) << "value " << i << " must differ from the design";
    Save(saved.Form.get(), asFull);

    DemoForm restored;
    int spinChanges = 0;
    // Exactly one valueChanged signal shows that the value was set once, through the control's own
    // setter.
    QObject::connect(restored.spnCount, &QSpinBox::valueChanged, [&] { ++spinChanges; });
    Load(restored.Form.get(), asFull);
    EXPECT_EQ(restored.Snapshot(), changed);
    EXPECT_EQ(spinChanges, 1) << "values are restored through the controls' setters";
    EXPECT_EQ(restored.Form->geometry(), saved.Form->geometry());
}

// Checks the exact bytes: CRLF line ends, the window keys first, then the font and last folder of
// the main form, then the controls in the order they were created.
TEST_F(ControlStateIniTest, KeysOfTheMainFormInTheirOrder) {
    QWidget form;
    form.setObjectName(QStringLiteral("MainForm"));
    form.setGeometry(846, 257, 500, 400);
    QFont font(QStringLiteral("Segoe UI"), 10);
    font.setBold(true);
    form.setFont(font);
    auto* chkTrim = new QCheckBox(&form);
    chkTrim->setObjectName(QStringLiteral("chkTrim"));
    chkTrim->setChecked(true);
    auto* hotMonitor = new THotKey(&form);
    hotMonitor->setObjectName(QStringLiteral("hotMonitor"));
    hotMonitor->SetHotKey(0x4078);
    auto* mnuSave = new QAction(&form);
    mnuSave->setObjectName(QStringLiteral("mnuSave"));
    // The label is left out of the saved keys.
    new QLabel(QStringLiteral("not kept"), &form);
    // Only the main form writes the MainFormFont keys and LastUsedFolder.
    Frame.Main = &form;

    // chkTrim is checked and written as 1, and the hot key 0x4078 as 16504. The bold font gives a
    // style of 1.
    Save(&form, asFull);
    const std::string documents = WrenCore::Utf16ToUtf8(WrenCore::DocumentsFolder());
    EXPECT_EQ(IniText(), "[MainForm]\r\n"
                         "WindowState=0\r\n"
                         "Top=257\r\n"
                         "Left=846\r\n"
                         "Width=500\r\n"
                         "Height=400\r\n"
                         "MainFormFont=\r\n"
                         "MainFormFontName=Segoe UI\r\n"
                         "MainFormFontCharSet=1\r\n"
                         "MainFormFontColor=-16777208\r\n"
                         "MainFormFontSize=10\r\n"
                         "MainFormFontStyle=1\r\n"
                         "LastUsedFolder=" +
                             documents +
                             "\r\n"
                             "chkTrim=1\r\n"
                             "hotMonitor=16504\r\n"
                             "mnuSave=0\r\n");

    // The position-only form keeps its window keys (and, as the main form, font and folder).
    WriteIni("");
    chkTrim->setChecked(false);
    Save(&form, asPosOnly);
    EXPECT_EQ(IniText().find("chkTrim"), std::string::npos);
    EXPECT_NE(IniText().find("LastUsedFolder="), std::string::npos);
}

// Only keys present in the file are applied. Hex is accepted, so radB=0x10 counts as a non-zero
// true.
TEST_F(ControlStateIniTest, LoadingKeepsDesignValuesOfMissingKeys) {
    DemoForm form;
    form.chkTri->setChecked(true);
    WriteIni("[DemoForm]\r\n"
             "chkTri=2\r\n"
             "actToggle=2\r\n"
             "mnuSave=-1\r\n"
             "radB=0x10\r\n"
             "PageControl=-1\r\n"
             "edtName=\r\n"
             "[frmOptions]\r\n"
             "chkInFrame=1\r\n");
    // Values set before the load show whether the load touched them.
    form.edtName->setText(QStringLiteral("design"));
    form.numRate->setValue(3);
    Load(form.Form.get(), asFull);
    EXPECT_EQ(form.chkTri->checkState(), Qt::PartiallyChecked);
    // Actions, menu items and radio buttons are stored as Booleans: any non-zero number is true.
    EXPECT_TRUE(form.actToggle->isChecked());
    EXPECT_TRUE(form.mnuSave->isChecked());
    EXPECT_TRUE(form.radB->isChecked());
    EXPECT_EQ(form.PageControl->ActivePageIndex(), -1) << "-1 is kept for no page";
    // With -1 no page of the page control is visible.
    EXPECT_FALSE(form.PageControl->widget(0)->isVisibleTo(form.PageControl));
    EXPECT_EQ(form.edtName->text(), QString()) << "an empty value is a value";
    EXPECT_EQ(form.numRate->value(), 3) << "missing key: left alone";
    EXPECT_TRUE(form.chkInFrame->isChecked()) << "a frame's controls live in its own section";
    EXPECT_TRUE(LogLines(WrenCore::lvWarnings).empty());

    // Choosing a tab shows a page again.
    form.PageControl->SetActivePageIndex(2);
    EXPECT_EQ(form.PageControl->ActivePageIndex(), 2);

    // -1 is stored for no page, and read back as no page.
    form.PageControl->SetActivePageIndex(-1);
    // Saving with no active page writes -1.
    Save(form.Form.get(), asFull);
    EXPECT_NE(IniText().find("PageControl=-1\r\n"), std::string::npos);
}

// A damaged value (hand-edited, or written by another version) never stops the load: it is
// reported with its section, key and value, and its control keeps what it had.
TEST_F(ControlStateIniTest, ADamagedValueIsReportedAndItsControlKeepsItsValue) {
    // Each case builds a fresh form with known values that differ from the design. It loads one
    // bad line and checks that the control keeps its value, that the frame's later section was
    // still loaded, and that exactly one warning quotes the section and the raw line.
    struct RCase {
        const char* Line;
        std::function<QString(DemoForm&)> Value;
        const char* Expected;    // the value before the load
        const char* Before = ""; // lines the damaged one needs before it
    };
    // Most bad values are either not numbers or outside the control's range: 0 to 5000 for
    // spnCount, 0 to 100 for numRate, three items, three pages, 0 to 10 for trkLevel, no button
    // with id 9.
    const std::vector<RCase> cases = {
        {"hotMonitor=70000", [](DemoForm& f) { return QString::number(f.hotMonitor->HotKey()); },
         "16504"},
        {"hotMonitor=-1", [](DemoForm& f) { return QString::number(f.hotMonitor->HotKey()); },
         "16504"},
        {"spnCount=abc", [](DemoForm& f) { return QString::number(f.spnCount->value()); }, "1234"},
        {"spnCount=999999", [](DemoForm& f) { return QString::number(f.spnCount->value()); },
         "1234"},
        {"numRate=101", [](DemoForm& f) { return QString::number(f.numRate->value()); }, "3"},
        {"numRate=many", [](DemoForm& f) { return QString::number(f.numRate->value()); }, "3"},
        {"cmbKind=oops", [](DemoForm& f) { return QString::number(f.cmbKind->currentIndex()); },
         "1"},
        {"cmbKind=3", [](DemoForm& f) { return QString::number(f.cmbKind->currentIndex()); }, "1"},
        {"chkTri=3", [](DemoForm& f) { return QString::number(f.chkTri->checkState()); }, "1"},
        {"chkTri=yes", [](DemoForm& f) { return QString::number(f.chkTri->checkState()); }, "1"},
        // A two-state box has no third state: 2 would show a box the user cannot set.
        {"chkOnPage=2", [](DemoForm& f) { return QString::number(f.chkOnPage->checkState()); },
         "2"},
        {"actToggle=on", [](DemoForm& f) { return QString::number(f.actToggle->isChecked()); },
         "0"},
        {"mnuSave=x", [](DemoForm& f) { return QString::number(f.mnuSave->isChecked()); }, "0"},
        {"radB=yes", [](DemoForm& f) { return QString::number(f.radB->isChecked()); }, "0"},
        // Bits between the key and the modifiers belong to no key combination.
        {"hotMonitor=4160", [](DemoForm& f) { return QString::number(f.hotMonitor->HotKey()); },
         "16504"},
        {"dlgFontSize=0",
         [](DemoForm& f) { return QString::number(f.dlgFont->currentFont().pointSize()); }, "12",
         "dlgFont=\r\ndlgFontName=Arial\r\n"},
        {"dlgFontStyle=16",
         [](DemoForm& f) { return QString::number(f.dlgFont->currentFont().bold()); }, "0",
         "dlgFont=\r\ndlgFontName=Arial\r\n"},
        {"dlgFontCharSet=256",
         [](DemoForm& f) { return QString::number(f.dlgFont->currentFont().pointSize()); }, "12",
         "dlgFont=\r\ndlgFontName=Arial\r\n"},
        {"PageControl=7",
         [](DemoForm& f) { return QString::number(f.PageControl->ActivePageIndex()); }, "1"},
        {"grpChoice=9", [](DemoForm& f) { return QString::number(f.grpChoice->checkedId()); },
         "-2"},
        {"trkLevel=11", [](DemoForm& f) { return QString::number(f.trkLevel->value()); }, "4"},
        {"WindowState=5", [](DemoForm& f) { return QString::number(int(f.Form->windowState())); },
         "0"},
        {"Width=0", [](DemoForm& f) { return QString::number(f.Form->width()); }, "321"},
    };
    // A fresh form per case keeps the cases independent.
    for (const RCase& item : cases) {
        SCOPED_TRACE(item.Line);
        DemoForm form;
        form.hotMonitor->SetHotKey(0x4078);
        form.spnCount->setValue(1234);
        form.numRate->setValue(3);
        form.cmbKind->setCurrentIndex(1);
        form.chkTri->setCheckState(Qt::PartiallyChecked);
        form.PageControl->SetActivePageIndex(1);
        form.trkLevel->setValue(4);
        form.Form->resize(321, 222);
        form.chkOnPage->setCheckState(Qt::Checked);
        form.actToggle->setChecked(false);
        form.mnuSave->setChecked(false);
        form.radA->setChecked(true);
        form.dlgFont->setCurrentFont(QFont(QStringLiteral("Arial"), 12));
        // Clears the log so that only this case's warning is counted.
        Core->LogClear();
        WriteIni(std::string("[DemoForm]\r\n") + item.Before + item.Line +
                 "\r\n[frmOptions]\r\nchkInFrame=1\r\n");
        // A damaged value must not throw out of the load.
        ASSERT_NO_THROW(Load(form.Form.get(), asFull));
        EXPECT_TRUE(form.chkInFrame->isChecked()) << "the load went on";
        EXPECT_EQ(item.Value(form).toStdString(), item.Expected);
        const std::vector<std::u16string> warnings = LogLines(WrenCore::lvWarnings);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(WrenCore::U8(warnings[0]).find(std::string("[DemoForm] ") + item.Line),
                  std::string::npos)
            << WrenCore::U8(warnings[0]);
    }
}

// A position-only load applies the stored geometry and ignores every control key, so chkTri stays
// at its design Unchecked.
TEST_F(ControlStateIniTest, PositionOnlyLoadTouchesNoControl) {
    DemoForm form;
    WriteIni("[DemoForm]\r\nLeft=10\r\nTop=20\r\nWidth=300\r\nHeight=200\r\nchkTri=1\r\n");
    Load(form.Form.get(), asPosOnly);
    EXPECT_EQ(form.chkTri->checkState(), Qt::Unchecked);
    EXPECT_EQ(form.Form->geometry(), QRect(10, 20, 300, 200));
}

TEST_F(ControlStateIniTest, WindowKeys) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();

    // A maximised form is stored as normal, with its normal bounds.
    // Left and Top are the window's position with its frame.
    QWidget maximised;
    maximised.setObjectName(QStringLiteral("Big"));
    maximised.setGeometry(30, 40, 200, 150);
    maximised.show();
    QCoreApplication::processEvents();
    // The normal position is captured before maximising, because the saved Left and Top must equal
    // it.
    const QPoint normalPos = maximised.pos();
    maximised.showMaximized();
    QCoreApplication::processEvents();
    ASSERT_NE(maximised.size(), QSize(200, 150));
    // Saving a maximised form writes WindowState 0 with its normal bounds, and afterwards the form
    // is no longer maximised.
    Save(&maximised, asPosOnly);
    EXPECT_EQ(IniText(), "[Big]\r\nWindowState=0\r\nTop=" + std::to_string(normalPos.y()) +
                             "\r\nLeft=" + std::to_string(normalPos.x()) +
                             "\r\nWidth=200\r\nHeight=150\r\n");
    EXPECT_FALSE(maximised.isMaximized());

    // Without stored coordinates the form is centred on the primary screen at its design size.
    QWidget fresh;
    fresh.setObjectName(QStringLiteral("Fresh"));
    fresh.resize(300, 200);
    Load(&fresh, asPosOnly);
    // A 1920-pixel-wide screen would put a 300-pixel form at x 810.
    EXPECT_EQ(fresh.pos(), QPoint((screen.width() - 300) / 2, (screen.height() - 200) / 2));

    // A form far off the desktop, or larger than it, is brought back.
    WriteIni("[Lost]\r\nTop=-5000\r\nLeft=100\r\nWidth=99999\r\nHeight=100\r\nWindowState=2\r\n");
    QWidget lost;
    lost.setObjectName(QStringLiteral("Lost"));
    Load(&lost, asPosOnly);
    CorrectFormPositionDesktop(&lost);
    EXPECT_EQ(QRect(lost.pos(), lost.size()), QRect(0, 0, desktop.width(), 100));
    EXPECT_TRUE(lost.windowState().testFlag(Qt::WindowMaximized));

    // A form that must open somewhere else than where it was put is a design error.
    QWidget centred;
    centred.setObjectName(QStringLiteral("Centred"));
    // A form with any Position other than poDesigned makes the load throw, with the form named in
    // the message.
    centred.setProperty("Position", poScreenCenter);
    try {
        Load(&centred, asPosOnly);
        ADD_FAILURE() << "no error";
    } catch (const WrenCore::Exception& error) {
        EXPECT_EQ(error.Message(), u"Form.Position is not 'poDesigned' for form Centred!");
    }
}

// Writing an unnamed control throws, naming its class and its parent. Writing an unsupported class
// throws too. Reading an unnamed control raises an assertion instead of an exception.
TEST_F(ControlStateIniTest, DesignErrorsNameTheComponent) {
    DemoForm form;
    auto* unnamed = new QCheckBox(form.frmOptions);
    try {
        TIniFileVCL ini(u"DemoForm");
        ini.WriteComp(unnamed);
        ADD_FAILURE() << "no error";
    } catch (const WrenCore::Exception& error) {
        EXPECT_EQ(error.Message(), u"TIniFileApp.WriteComp: The control has no name! Class: "
                                   u"QCheckBox. Parent: frmOptions");
    }
    auto* label = new QLabel(form.Form.get());
    label->setObjectName(QStringLiteral("lblInfo"));
    try {
        TIniFileVCL(u"DemoForm").WriteComp(label);
        ADD_FAILURE() << "no error";
    } catch (const WrenCore::Exception& error) {
        EXPECT_EQ(error.Message(), u"Unsupported control: QLabel, lblInfo");
    }
    WrenTest::ExpectAssertion(
        [&] {
            TIniFileVCL ini(u"DemoForm");
            ini.ReadComp(unnamed);
        },
        u"TIniFileVCL-The control has no name! Class: QCheckBox", "WrenVcl.Visual.INIFile");

    // A radio button may only claim the tab stop while it is checked.
    form.radB->setProperty("TabStop", true);
    // Loads radB checked while its TabStop property is true, and expects the load to throw with
    // the control and the form named.
    WriteIni("[DemoForm]\r\nradB=1\r\n");
    try {
        Load(form.Form.get(), asFull);
        ADD_FAILURE() << "no error";
    } catch (const WrenCore::Exception& error) {
        EXPECT_EQ(error.Message(), u"TabStop should not be true for radB on DemoForm");
    }

    // Each call must throw a core exception with exactly this message. The messages are compared
    // as UTF-8 so that a failure prints readably.
    const std::pair<std::function<void()>, std::u16string> argumentErrors[] = {
        {[] { TIniFileApp ini(u""); }, u"TIniFileApp.Create: Empty SectionName"},
        {[] { TIniFileApp(u"X").SaveForm(nullptr, asFull); }, u"TIniFileApp.SaveForm: Form is nil"},
        {[&] { TIniFileApp(u"X").SaveForm(form.Form.get(), asNone); },
         u"TIniFileApp - SaveForm called when AutoState = asNone"},
        {[&] { TIniFileApp(u"X").LoadForm(form.Form.get(), asNone); },
         u"TIniFileApp - LoadForm called when AutoState = asNone"},
        {[] { TIniFileApp(u"X").Write(u"", static_cast<const TFont*>(nullptr)); },
         u"TIniFileApp.Write(Font): Ident parameter cannot be empty"},
        {[] { TIniFileApp(u"X").Read(u"F", static_cast<TFont*>(nullptr)); },
         u"TIniFileApp.Read(Font): Font parameter cannot be nil"},
        {[] { TIniFileApp(u"X").WriteGroup(nullptr); },
         u"TIniFileApp.WriteGroup: WinCtrl parameter cannot be nil"},
        {[] { CorrectCtrlPosition(nullptr, 1, 1); },
         u"CorrectCtrlPosition: Ctrl parameter cannot be nil"},
    };
    // A call that returns without throwing is itself a failure.
    for (const auto& [call, message] : argumentErrors) {
        try {
            call();
            ADD_FAILURE() << "no error, expected " << WrenCore::U8(message);
        } catch (const WrenCore::Exception& error) {
            EXPECT_EQ(WrenCore::U8(error.Message()), WrenCore::U8(message));
        }
    }
}

// The scratch environment starts with no INI file, so AsString fails until something is written.
TEST_F(ControlStateIniTest, FontsAndColoursInTheDefaultSection) {
    try {
        TIniFileApp::AsString();
        ADD_FAILURE() << "no error";
    } catch (const WrenCore::EFileError& error) {
        EXPECT_EQ(error.Message(), u"TIniFileApp.AsString: INI file does not exist: " +
                                       WrenCore::TAppDataCore::IniFile());
    }
    {
        TIniFileApp ini(u"Look");
        TFont font;
        font.Font = QFont(QStringLiteral("Arial"), 10);
        font.Font.setBold(true);
        font.Font.setStrikeOut(true);
        font.Color = clRed;
        ini.Write(u"Pad", &font);
        ini.WriteColor(u"Back", QColorToColor(QColor(0x90, 0xC0, 0xC0)));
        ini.WriteColor(u"Fore", clNavy);
        TFont untouched;
        untouched.Font = QFont(QStringLiteral("Keep"), 9);
        // A font that is absent makes Read return false and leaves the target font as it was.
        EXPECT_FALSE(ini.Read(u"Nothing", &untouched));
        EXPECT_EQ(untouched.Font.family(), QStringLiteral("Keep"));
        TFont back;
        ASSERT_TRUE(ini.Read(u"Pad", &back));
        EXPECT_EQ(back.Font.family(), QStringLiteral("Arial"));
        EXPECT_EQ(back.Size(), 10);
        // Style 9 is bold's 1 plus 8 for strikeout.
        EXPECT_EQ(back.StyleMask(), 9);
        EXPECT_EQ(back.Color, clRed);
        // The colour is stored with blue in the high byte, so red 0x90, green 0xC0, blue 0xC0
        // reads back as 0xC0C090 and is written as $00C0C090. A named colour such as clNavy is
        // written by its name.
        EXPECT_EQ(ini.ReadColor(u"Back", clBlack), 0xC0C090);
        EXPECT_EQ(ini.ReadColor(u"Fore", clBlack), clNavy);
        EXPECT_EQ(ini.ReadColor(u"Missing", clWhite), clWhite);
    }
    EXPECT_EQ(IniText(), "[Look]\r\nPad=\r\nPadName=Arial\r\nPadCharSet=1\r\nPadColor=255\r\n"
                         "PadSize=10\r\nPadStyle=9\r\nBack=$00C0C090\r\nFore=clNavy\r\n");
    // AsString returns the file's bytes unchanged.
    EXPECT_EQ(WrenCore::U8(TIniFileApp::AsString()), IniText());
}

TEST(CenterControlTest, PlacementArithmetic) {
    QWidget parent;
    parent.resize(300, 200);
    QWidget child(&parent);
    child.setGeometry(-50, 500, 400, 100);
    // The 400-pixel child is cut to the parent's 300 and moved to x 0, and y 500 is brought back
    // to 200 - 100 = 100.
    CorrectCtrlPosition(&child, 300, 200);
    EXPECT_EQ(child.geometry(), QRect(0, 100, 300, 100));
    child.resize(100, 50);
    // (300 - 100) / 2 = 100 and (200 - 50) / 2 = 75.
    CenterChild(&child, &parent);
    EXPECT_EQ(child.pos(), QPoint(100, 75));
    child.resize(500, 50);
    CenterChild(&child, &parent);
    EXPECT_EQ(child.pos(), QPoint(0, 75)) << "never left of the parent's origin";

    QWidget form;
    form.resize(200, 100);
    // Centres within the available area, which leaves out taskbars and panels.
    CenterFormOnMainFormMonitor(&form);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form.pos(), QPoint(area.left() + (area.width() - 200) / 2,
                                 area.top() + (area.height() - 100) / 2));
}

TEST(CenterControlTest, AWindowLargerThanTheScreenIsFittedIntoItsAvailableArea) {
    // The main window's smallest size at a scale factor of 2, on a smaller screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget form;
    form.setMinimumSize(area.width() + 100, area.height() + 100);
    form.resize(area.width() + 200, area.height() + 300);
    form.move(area.left() - 30, area.top() - 60);
    // The form is moved to the area's top left and cut to its width and to its height less a title
    // bar. Its minimum height is lowered to fit.
    FitFormToScreen(&form);
    const int titleBar = form.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &form);
    EXPECT_EQ(form.pos(), area.topLeft());
    EXPECT_EQ(form.width(), area.width());
    EXPECT_EQ(form.height(), area.height() - titleBar) << "the status bar stays on the screen";
    EXPECT_LE(form.minimumHeight(), form.height());

    // A window that fits is only moved onto the screen.
    QWidget small;
    small.resize(200, 100);
    // The form starts past the area's right edge.
    small.move(area.right() + 50, area.top() + 10);
    FitFormToScreen(&small);
    EXPECT_EQ(small.size(), QSize(200, 100));
    // Only x changes, so the right edge lines up with the area's right edge, for example 1920 -
    // 200 = 1720 when the area starts at 0.
    EXPECT_EQ(small.pos(), QPoint(area.left() + area.width() - 200, area.top() + 10));
}

} // namespace
