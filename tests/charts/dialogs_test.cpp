// The scaling, depth-cell and export dialogs on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>

#include "documents/charts/customizeaxisdlg.h"
#include "documents/charts/depthcelldlg.h"
#include "documents/charts/peexportdlg.h"
#include "platform/base/userprompt.h"
#include "tests/chart/charttestparent.h"
#include "tests/gui/guitest.h"

using namespace chart;

namespace {

// The view: holds the charts, opens the dialogs and hears them close.
class CTestView : public CChartTestParent, public CScalingDialogHost {
  public:
    // Tests compare this count with 1, so a close that goes unreported and a close reported twice
    // both fail.
    void OnScalingDialogClosed() override { ++closed; }
    // Keeps the right-hand range it is told, so that a test can compare it with what was typed
    // into the dialog; the graph itself is ignored.
    void OnChartScalesApplied(CPEGraph&, double rightMin, double rightMax) override {
        appliedRight = {rightMin, rightMax};
    }
    int closed = 0;
    std::pair<double, double> appliedRight{0, 0};
};

// Times are counted in days, so adding 0.5 means twelve hours: the text "2023-03-15 12:00" must
// come back as 45000.5.
constexpr double kStart = 45000.0;  // 2023-03-15 00:00
// At 144 points a day, one every ten minutes, 288 points fill the two days that the X range
// covers.
constexpr int kPointCount = 288;

// A time-series graph of two stacked axes with data, shown in the view.
std::unique_ptr<CPEGraph> MakeGraph(CTestView& view, bool rightTitleOnSecond) {
    auto g = std::make_unique<CPEGraph>();
    // EXPECT_TRUE is used because ASSERT_TRUE returns without a value and so does not compile in a
    // function that returns the graph.
    EXPECT_TRUE(g->CreateChart(kObjectGraph, &view, 3000));
    g->SetupChart();
    CPEAxis* speed = g->AddAxis(0, -1);
    speed->SetLabels("Speed (m/s)", "Direction (deg)");
    // The arguments are type, mode, minimum and maximum. Mode 0 is automatic and mode 3 is fixed,
    // so both ranges of this axis start out automatic.
    speed->SetLeftRange(1, 0, 0, 2);
    speed->SetRightRange(1, 0, 0, 360);
    speed->AddSubset(0)->SetStyle("Speed 5", 0x008000, 0x008000, 0, 0, 3);
    speed->AddSubset(1, true)->SetStyle("Direction 5", 0xFF0000, 0xFF0000, 0, 0, 3);
    CPEAxis* pressure = g->AddAxis(7, -1);
    // Without a right title the scaling dialog shows "N/A" and disables its right group; with one,
    // the group can be used. The flag selects which of the two a test gets.
    pressure->SetLabels("Pressure (m)", rightTitleOnSecond ? "Temperature (degC)" : nullptr);
    pressure->SetLeftRange(1, 0, 0, 100);
    pressure->AddSubset(27)->SetStyle("Pressure", 0x008000, 0x008000, 0, 0, 3);
    g->ApplyAxes();
    CChartModel& c = *g->GetChart();
    c.SetInt(kUsingXDataII, 1);
    c.SetInt(kDateTimeMode, 1);
    c.SetInt(kPoints, kPointCount);
    // The arrays hold the three subsets one after another, 288 values each: subset 1 starts at
    // index 288 and subset 2 at 576. The order follows the AddSubset calls above, so speed is 0,
    // direction 1 and pressure 2.
    std::vector<double> x(3 * kPointCount), y(3 * kPointCount);
    for (int s = 0; s < 3; ++s)
        for (int p = 0; p < kPointCount; ++p) {
            // All subsets share the same times. The last point, p = 287, lies at 45001.993, just
            // inside the range that ends at 45002.
            x[s * kPointCount + p] = kStart + p / 144.0;
            double t = 2 * M_PI * p / 144.0;
            // The curves stay near their axes' ranges: speed runs from 0.5 to 1.5, direction from
            // 90 to 270 and pressure from 18 to 22.
            y[s * kPointCount + p] = s == 0   ? 1 + 0.5 * std::sin(t)
                                     : s == 1 ? 180 + 90 * std::cos(t)
                                              : 20 + 2 * std::sin(2 * t);
        }
    c.SetArray(kXDataII, x.data(), x.size());
    c.SetArray(kYData, y.data(), y.size());
    // Mode 3 fixes the X scale, so the dialog shows exactly these two times as the limits.
    g->SetXRange(1, 3, kStart, kStart + 2.0);
    g->Reinitialize();
    return g;
}

// Looks a control up by its numeric id, which the dialog stores in decimal as the object name. The
// type must match as well: an id that belongs to another kind of widget counts as not found, and
// the result is then null with the id in the failure message.
template <class T>
T* Find(QWidget* dlg, int id) {
    T* w = dlg->findChild<T*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// A click on a radio button's indicator (its centre may lie beyond its text).
void ClickRadio(QWidget* dlg, int id) {
    QRadioButton* r = Find<QRadioButton>(dlg, id);
    // Six pixels from the left edge at half the height lands on the indicator however wide the
    // layout makes the button.
    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
}

// Replaces the whole text without key events. The value reaches the dialog's members and the graph
// only when the test applies or confirms.
void SetEdit(QWidget* dlg, int id, const char* text) { Find<QLineEdit>(dlg, id)->setText(text); }

// Each test gets its own view, so the closed count and the applied range start from zero. The view
// is also the parent of the dialogs.
class Dialogs : public ::testing::Test {
  protected:
    void SetUp() override { view.show(); }
    CTestView view;
};

}  // namespace

TEST_F(Dialogs, ScalingDialogEditsAnAxisAndClosesWhenItsGraphGoes) {
    std::unique_ptr<CPEGraph> graph = MakeGraph(view, false);
    // The dialog deletes itself after closing. QPointer turns null at that moment, which lets the
    // test check the deletion without touching a dead object.
    QPointer<CCustomizeAxisDlg> dlg = new CCustomizeAxisDlg(&view);
    dlg->SetPoint(ChartPoint{100, 400});
    // Index 1 is the pressure axis, the second one added; the graph, axis and view have to be set
    // before Create fills the controls from them.
    dlg->SetGraph(graph.get(), 1);
    dlg->SetView(&view);
    ASSERT_TRUE(dlg->Create());
    EXPECT_EQ(dlg->windowTitle(), "Scaling");
    EXPECT_EQ(dlg->m_leftMax, 100.0);
    EXPECT_EQ(Find<QGroupBox>(dlg, 1108)->title(), "Pressure (m)");
    // No right title: "N/A" and the right group disabled.
    EXPECT_EQ(Find<QGroupBox>(dlg, 1109)->title(), "N/A");
    for (int id : {1109, 1027, 1112, 1113, 1033, 1034, 1028, 1029, 1030, 1037, 1031, 1032})
        EXPECT_FALSE(dlg->Control(id)->isEnabled()) << id;
    // The title carries the fixed X range as text: 45000 and 45002 are two days apart, hence the
    // 15th and the 17th.
    EXPECT_EQ(Find<QGroupBox>(dlg, 1110)->title(),
              "Time (2023-03-15 00:00:00 - 2023-03-17 00:00:00)");
    EXPECT_EQ(Find<QLineEdit>(dlg, 1025)->text(), "2023-03-15 00:00:00");
    EXPECT_TRUE(Find<QRadioButton>(dlg, 1005)->isChecked());  // left mode automatic
    guitest::SaveScreenshot(dlg, "time_scaling");

    // This button selects the fixed left mode. Without it the axis would stay automatic, and the
    // mode expected below is 3.
    Find<QRadioButton>(dlg, 1011)->setChecked(true);
    SetEdit(dlg, 1013, "10");
    // Blanks around a number are accepted: this must be read as 30.5.
    SetEdit(dlg, 1015, " 30.5 ");
    // The seconds may be left out; noon is half a day after the start, so the X minimum becomes
    // 45000.5.
    SetEdit(dlg, 1025, "2023-03-15 12:00");
    // The count is taken after the edits and just before the click, so a rise can come only from
    // applying.
    int before = graph->GetChart()->FullReinitCount();
    QTest::mouseClick(Find<QPushButton>(dlg, 1035), Qt::LeftButton);
    CPEAxis* axis = graph->GetAxis(1);
    EXPECT_EQ(axis->m_leftMode, 3);
    EXPECT_EQ(axis->m_leftMin, 10.0);
    EXPECT_EQ(axis->m_leftMax, 30.5);
    CChartModel& c = *graph->GetChart();
    EXPECT_EQ(c.AxisDouble(kYScaleMode, 1), 3);
    EXPECT_EQ(c.AxisDouble(kYMax, 1), 30.5);
    // The other axis must keep its automatic scale: the dialog writes to the axis it was opened
    // for and not to its neighbour.
    EXPECT_EQ(c.AxisDouble(kYScaleMode, 0), 0);
    EXPECT_EQ(c.GetDouble(kXMin), kStart + 0.5);
    EXPECT_GT(c.FullReinitCount(), before);
    guitest::SaveScreenshot(view.chart, "applied");

    // The dialog is still open here and refers to the graph. Destroying the chart has to make it
    // close by itself and tell the view once.
    graph->DestroyChart();
    graph.reset();
    // Lets queued events run first. The deletion is itself a posted event, which the next line
    // delivers explicitly because the test runs no event loop of its own that would do it.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
    EXPECT_EQ(view.closed, 1);
}

TEST_F(Dialogs, ScalingDialogRefusesTextThatIsNoNumberAndAppliesNothing) {
    std::unique_ptr<CPEGraph> graph = MakeGraph(view, true);
    CScriptedPrompt prompt;
    QPointer<CCustomizeAxisDlg> dlg = new CCustomizeAxisDlg(&view);
    dlg->SetGraph(graph.get(), 1);
    dlg->SetView(&view);
    ASSERT_TRUE(dlg->Create());
    EXPECT_EQ(Find<QGroupBox>(dlg, 1109)->title(), "Temperature (degC)");
    EXPECT_TRUE(dlg->Control(1033)->isEnabled());
    // A decimal comma is not accepted, so the text is refused as a whole instead of being read as
    // 12.
    SetEdit(dlg, 1015, "12,5");
    int before = graph->GetChart()->FullReinitCount();
    // Apply and OK both go through the same check, so the bad text gives two messages, and OK must
    // leave the dialog open for a correction.
    EXPECT_FALSE(dlg->OnApply());
    dlg->OnOK();
    EXPECT_EQ(prompt.Texts(),
              (std::vector<std::string>{"Please enter a number.", "Please enter a number."}));
    EXPECT_EQ(graph->GetChart()->FullReinitCount(), before);
    EXPECT_FALSE(dlg.isNull());
    SetEdit(dlg, 1015, "12.5");
    // The text has the right form but names a day that February 2023 does not have, so the date
    // itself is checked and not just the layout.
    SetEdit(dlg, 1026, "2023-02-30 00:00:00");
    EXPECT_FALSE(dlg->OnApply());
    EXPECT_EQ(prompt.Texts().back(), "Please enter a valid date and time.");
    SetEdit(dlg, 1026, "2023-03-16 00:00:00");
    // With both texts valid, OK applies them and then closes: the left maximum becomes 12.5 and
    // the X maximum 45001, one day after the start.
    dlg->OnOK();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
    EXPECT_EQ(view.closed, 1);
    EXPECT_EQ(graph->GetAxis(1)->m_leftMax, 12.5);
    EXPECT_EQ(graph->m_x.max, kStart + 1.0);
    graph->DestroyChart();
}

TEST_F(Dialogs, ScalingDialogClosesWithoutApplyingWhenItsAxisIsGone) {
    std::unique_ptr<CPEGraph> graph = MakeGraph(view, false);
    QPointer<CCustomizeAxisDlg> dlg = new CCustomizeAxisDlg(&view);
    dlg->SetGraph(graph.get(), 1);
    dlg->SetView(&view);
    ASSERT_TRUE(dlg->Create());
    // The dialog still holds index 1, while the remaining axis has index 0. Applying must notice
    // this and not write to a wrong or missing axis.
    graph->RemoveAxis(1);  // a reload that leaves one axis
    double before = graph->GetChart()->GetDouble(kXMin);
    // A valid edit of the X scale, which does not belong to the lost axis. It must be dropped too,
    // since the dialog gives up before it applies anything.
    SetEdit(dlg, 1025, "2023-03-16 00:00:00");
    EXPECT_FALSE(dlg->OnApply());
    EXPECT_EQ(graph->GetChart()->GetDouble(kXMin), before);
    // Nobody called OK or Cancel: the refused Apply is what closed the dialog and queued its
    // deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
    EXPECT_EQ(view.closed, 1);
    graph->DestroyChart();
}

TEST_F(Dialogs, WithoutStackedAxesAnAutomaticLeftScaleBecomesFixed) {
    auto graph = std::make_unique<CPEGraph>();
    ASSERT_TRUE(graph->CreateChart(kObjectContour, &view, 3000));
    graph->SetupChart();
    graph->GetChart()->SetText(kMainTitle, "Speed");
    graph->GetChart()->SetText(kYAxisLabel, "Distance (m)");
    // The left scale starts as automatic, but with limits of 0.5 and 20. Applying turns the mode
    // to 3 and keeps these limits, although the test edits only the right side.
    graph->SetYRange(1, 0, 0.5, 20.0);
    graph->SetRightYRange(1, 3, 0.0, 2.0);
    graph->SetXRange(1, 3, kStart, kStart + 1);
    auto* dlg = new CCustomizeAxisDlg(&view);
    // Index -1 means the chart as a whole rather than one of the stacked axes, so the dialog works
    // on the graph's own X, Y and right ranges.
    dlg->SetGraph(graph.get(), -1);
    dlg->SetView(&view);
    ASSERT_TRUE(dlg->Create());
    EXPECT_EQ(Find<QGroupBox>(dlg, 1108)->title(), "Distance (m)");
    EXPECT_EQ(Find<QGroupBox>(dlg, 1109)->title(), "Speed");
    EXPECT_EQ(dlg->m_leftMode, 0);
    EXPECT_EQ(dlg->m_rightMax, 2.0);
    SetEdit(dlg, 1033, "0.25");
    ASSERT_TRUE(dlg->OnApply());
    EXPECT_EQ(graph->m_y.mode, 3);
    EXPECT_EQ(graph->GetChart()->GetInt(kYScaleMode), 3);
    EXPECT_EQ(graph->GetChart()->GetDouble(kYMax), 20.0);
    EXPECT_EQ(graph->m_right.min, 0.25);
    // The view hears both limits, the edited minimum 0.25 and the untouched maximum 2, not just
    // the one that changed.
    EXPECT_EQ(view.appliedRight, (std::pair<double, double>{0.25, 2.0}));
    dlg->OnCancel();
    graph->DestroyChart();
}

TEST_F(Dialogs, TwoDimensionalScalingKeepsTheZScaleInTheRightGroup) {
    auto graph = std::make_unique<CPEGraph>();
    ASSERT_TRUE(graph->CreateChart(kObjectContour, &view, 3000));
    graph->SetupChart();
    graph->GetChart()->SetText(kXAxisLabel, "Frequency (Hz)");
    graph->SetXRange(1, 3, 0.0, 0.5);
    // The Z range takes a mode and two limits but no type, which is why the dialog holds -1 as the
    // right type below.
    graph->SetZRange(3, 0.0, 4.0);
    auto* dlg = new CCustomize2DAxisDlg(&view);
    dlg->SetGraph(graph.get(), -1);
    dlg->SetView(&view);
    ASSERT_TRUE(dlg->Create());
    EXPECT_EQ(dlg->TemplateId(), 177);
    EXPECT_EQ(Find<QGroupBox>(dlg, 1110)->title(), "Frequency (Hz)");
    EXPECT_EQ(dlg->m_rightType, -1);
    EXPECT_EQ(dlg->m_rightMax, 4.0);
    EXPECT_FALSE(Find<QRadioButton>(dlg, 1037)->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(dlg, 1031)->isEnabled());
    EXPECT_TRUE(Find<QRadioButton>(dlg, 1030)->isEnabled());
    EXPECT_EQ(Find<QLineEdit>(dlg, 1026)->text(), "0.5");
    guitest::SaveScreenshot(dlg, "scaling_2d");
    // The right group's maximum goes to Z here and the X maximum to X; both must reach the graph
    // or its chart from a single Apply.
    SetEdit(dlg, 1034, "8");
    SetEdit(dlg, 1026, "0.25");
    ASSERT_TRUE(dlg->OnApply());
    EXPECT_EQ(graph->m_z.max, 8.0);
    EXPECT_EQ(graph->GetChart()->GetDouble(kZMax), 8.0);
    EXPECT_EQ(graph->GetChart()->GetDouble(kXMax), 0.25);
    // OK after a successful Apply still reports a single close.
    dlg->OnOK();
    EXPECT_EQ(view.closed, 1);
    graph->DestroyChart();
}

TEST_F(Dialogs, DepthCellShowsTheDistanceOfTheCell) {
    CDepthCellDlg dlg(&view);
    dlg.m_cells = 20;
    dlg.m_cellStep = 0.5;
    dlg.m_firstCellOffset = 1.0;
    dlg.m_cellNumber = 1;
    // Called directly because the dialog is not run modally at this point. It reads the members
    // set above, so they have to come first.
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Depth cell");
    EXPECT_EQ(dlg.CellSpin()->minimum(), 1);
    EXPECT_EQ(dlg.CellSpin()->maximum(), 20);
    // The distance is the first offset plus cell number times step: 1.0 + 1 * 0.5 = 1.5.
    EXPECT_EQ(dlg.DistanceEdit()->text(), "1.5");
    // Spinning to cell 10 shows 6 m.
    for (int i = 0; i < 9; ++i) dlg.CellSpin()->stepUp();
    EXPECT_EQ(dlg.m_cellNumber, 10);
    EXPECT_EQ(dlg.DistanceEdit()->text(), "6");
    dlg.show();
    guitest::SaveScreenshot(&dlg, "depth_cell");
    // Typing alone does not move the distance; leaving the edit does.
    dlg.CellSpin()->setValue(4);
    EXPECT_EQ(dlg.DistanceEdit()->text(), "6");
    dlg.OnCellNumberKillFocus();
    EXPECT_EQ(dlg.DistanceEdit()->text(), "3");
    // From the surface: the reference minus the distance from the head.
    dlg.m_surfaceRef = 12.0;
    dlg.UpdateDistance();
    EXPECT_EQ(dlg.DistanceEdit()->text(), "9");

    CDepthCellDlg zero(&view);
    // Counting from zero shifts both limits down by one, so five cells are numbered 0 to 4.
    zero.m_zeroBased = 1;
    zero.m_cells = 5;
    zero.OnInitDialog();
    EXPECT_EQ(zero.CellSpin()->minimum(), 0);
    EXPECT_EQ(zero.CellSpin()->maximum(), 4);
    EXPECT_EQ(zero.DistanceEdit()->text(), "1");

    // The modal run ends with OK and the chosen cell.
    CDepthCellDlg modal(&view);
    modal.m_cells = 10;
    modal.m_cellNumber = 3;
    // DoModal blocks until the dialog ends, so the clicks are queued beforehand and run inside its
    // event loop. Without them the test would wait forever.
    QTimer::singleShot(0, &modal, [&] {
        modal.CellSpin()->stepUp();
        modal.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    // OK returns 1, and the single step from 3 has been stored as 4.
    EXPECT_EQ(modal.DoModal(), 1);
    EXPECT_EQ(modal.m_cellNumber, 4);
}

TEST_F(Dialogs, DepthCellRefusesANumberBeyondTheRange) {
    CScriptedPrompt prompt;
    CDepthCellDlg dlg(&view);
    dlg.m_cells = 200;
    // Cell 150 lies within the 200 cells, yet a fixed upper limit of 128 applies as well. The
    // message appears during initialisation, before anyone has typed.
    dlg.m_cellNumber = 150;
    dlg.OnInitDialog();
    EXPECT_EQ(prompt.Texts(),
              (std::vector<std::string>{"Please enter an integer between 0 and 128."}));
    EXPECT_FALSE(dlg.UpdateData(true));
}

TEST_F(Dialogs, ExportDialogFollowsTheChoices) {
    CPEExportDlg dlg(&view);
    dlg.m_format = CPEExportDlg::kWmf;
    // The combination is deliberately one the dialog does not offer: initialising must move the
    // destination to the clipboard and disable the file button.
    dlg.m_destination = CPEExportDlg::kFile;
    dlg.m_sizeUnit = CPEExportDlg::kPixels;
    dlg.OnInitDialog();
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Dialog");
    // A picture does not go to a file.
    EXPECT_EQ(dlg.m_destination, CPEExportDlg::kClipboard);
    EXPECT_TRUE(Find<QRadioButton>(&dlg, 1148)->isChecked());
    EXPECT_EQ(Find<QRadioButton>(&dlg, 1172)->text(), "No Specific Size");
    EXPECT_FALSE(Find<QPushButton>(&dlg, 1154)->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(&dlg, 1160)->isHidden());
    EXPECT_FALSE(Find<QRadioButton>(&dlg, 1144)->isEnabled());  // &JPG
    EXPECT_FALSE(Find<QRadioButton>(&dlg, 1145)->isEnabled());  // &PNG
    EXPECT_FALSE(Find<QRadioButton>(&dlg, 1149)->isEnabled());  // &File
    EXPECT_TRUE(Find<QLineEdit>(&dlg, 1153)->isReadOnly());
    EXPECT_TRUE(Find<QLineEdit>(&dlg, 1167)->isHidden());  // pixels: no size edits
    // The resolution list has seven entries, starting with "Off", and 300 is the preselected one.
    ASSERT_EQ(dlg.DpiCombo()->count(), 7);
    EXPECT_EQ(dlg.DpiCombo()->currentText(), "300");
    EXPECT_EQ(dlg.DpiCombo()->itemText(0), "Off");

    // A picture to the printer prints a full page.
    ClickRadio(&dlg, 1143);  // BMP
    ClickRadio(&dlg, 1150);  // printer
    // Both members follow the clicks at once, without a call to UpdateData, and the captions
    // depend on the new pair.
    EXPECT_EQ(dlg.m_format, CPEExportDlg::kBmp);
    EXPECT_EQ(dlg.m_destination, CPEExportDlg::kPrinter);
    EXPECT_EQ(Find<QPushButton>(&dlg, 1)->text(), "&Print...");
    EXPECT_EQ(Find<QRadioButton>(&dlg, 1172)->text(), "Full Page");
    EXPECT_TRUE(Find<QCheckBox>(&dlg, 1170)->isHidden());
    guitest::SaveScreenshot(&dlg, "export_printer");

    // The data as text cannot go to the printer.
    ClickRadio(&dlg, 1146);
    EXPECT_EQ(dlg.m_destination, CPEExportDlg::kClipboard);
    EXPECT_FALSE(Find<QRadioButton>(&dlg, 1150)->isEnabled());
    EXPECT_TRUE(Find<QRadioButton>(&dlg, 1149)->isEnabled());
    EXPECT_TRUE(Find<QGroupBox>(&dlg, 1174)->isHidden());
    EXPECT_EQ(Find<QPushButton>(&dlg, 1)->text(), "&Export");
    ClickRadio(&dlg, 1149);
    EXPECT_EQ(dlg.m_destination, CPEExportDlg::kFile);
    // This button was disabled while the clipboard was the destination; choosing a file enables
    // it.
    EXPECT_TRUE(Find<QPushButton>(&dlg, 1154)->isEnabled());
    guitest::SaveScreenshot(&dlg, "export_text");

    // An EMF has no pixel size.
    dlg.m_format = CPEExportDlg::kEmf;
    dlg.UpdateControls();
    EXPECT_EQ(dlg.m_sizeUnit, CPEExportDlg::kMillimetres);
    EXPECT_TRUE(Find<QRadioButton>(&dlg, 1172)->isHidden());
    // With millimetres the size edit appears, but it stays disabled in this state; being hidden
    // and being disabled are separate results.
    EXPECT_FALSE(Find<QLineEdit>(&dlg, 1167)->isHidden());
    EXPECT_FALSE(Find<QLineEdit>(&dlg, 1167)->isEnabled());
    dlg.m_filePath = "/tmp/out.dat";
    // Passing false copies members to controls. The path edit is read-only, so the path is put in
    // through the member, and it must still be there after OK.
    dlg.UpdateData(false);
    QTest::mouseClick(Find<QPushButton>(&dlg, 1), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_filePath, "/tmp/out.dat");
}
