// The contour view of a current document on Qt's offscreen platform: the
// picture of a plan file, the two layers' alignment, readout, markers, zoom
// and its synchronisation, quantities, export, clipboard, printing and the
// workspace record.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLocale>
#include <QMimeData>
#include <QPrinter>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "documents/bursttsprocdoc.h"
#include "documents/burstvalues.h"
#include "documents/charts/pecontourview.h"
#include "documents/charts/peexportdlg.h"
#include "documents/conttsdoc.h"
#include "documents/workspacerecords.h"
#include "platform/base/atomicfile.h"
#include "platform/base/format.h"
#include "platform/base/userprompt.h"
#include "platform/chart/render/chartwindow.h"
#include "tests/documents/recordingapp.h"
#include "tests/documents/wavedoctest.h"
#include "tests/fixtures/currentplanfile.h"
#include "tests/fixtures/fixtures.h"
#include "tests/gui/guitest.h"

using namespace chart;

namespace {

constexpr int kProfiles = 144;  // a day at 10 minutes
constexpr int kCells = 20;
constexpr int kGapFrom = 60, kGapTo = 70;  // profiles left out
constexpr float kMissing = -99999.0f;

CSystemTime Time(int hour, int minute) {
    CSystemTime t;
    t.wYear = 2009;
    t.wMonth = 6;
    t.wDay = 1;
    t.wHour = static_cast<uint16_t>(hour);
    t.wMinute = static_cast<uint16_t>(minute);
    return t;
}

// The X velocity (mm/s) of profile i, cell c: a tide over the day that
// weakens with the distance, and one masked cell.
int16_t Velocity(int i, int c) {
    if (i == 20 && c == 5) return -9000;
    return static_cast<int16_t>(std::lround(1000 * std::sin(2 * M_PI * i / 72.0) * (1 - c / 30.0)) +
                                300);
}

struct ContourFixture {
    CRecordingApp app;
    COndrelGUIDoc* ws = app.NewWorkspace();
    CScriptedPrompt prompt;
    CScratchDir dir;
    CContTSDoc doc;
    CPEContourView view;

    explicit ContourFixture(int beams = 3, bool downlooking = false) {
        FixtureCurrentPlan plan;
        plan.beams = beams;
        plan.cells = kCells;
        plan.measurementInterval = 600;
        CCurrentPlanWriter w(plan);
        for (int i = 0; i < kProfiles; ++i) {
            if (i >= kGapFrom && i < kGapTo) continue;
            FixtureProfile p(beams, kCells);
            for (int b = 0; b < beams; ++b)
                for (int c = 0; c < kCells; ++c) p.Vel(b, c) = Velocity(i, c);
            p.clock.hour = i / 6;
            p.clock.minute = i % 6 * 10;
            w.Profile(p);
        }
        const std::string path = dir.File("site.klp");
        EXPECT_TRUE(w.WriteTo(path));
        doc.m_viewSettings.ShowDataGaps = 1;
        doc.m_viewSettings.Downlooking = downlooking ? 1 : 0;
        CSystemTime from, to;
        EXPECT_TRUE(doc.OpenDataFile(path, Time(0, 0), Time(23, 59), from, to, nullptr));
        doc.AddView(&view);
        view.resize(900, 600);
        view.show();
        view.OnInitialUpdate();
        doc.UpdateAllViews(nullptr, 1);
        Settle();
    }

    CPEContourGraph* Graph() const { return view.GetContourGraph(); }
    CChartModel* Chart() const { return Graph()->GetChart(); }
    CChartWindow* Window() const { return dynamic_cast<CChartWindow*>(Chart()->Host()); }
    // Paints, and lets what the paints posted run, until nothing changes.
    void Settle() {
        for (int k = 0; k < 4; ++k) {
            view.grab();
            QCoreApplication::processEvents();
        }
    }
    QPoint PixelOf(double x, double y) const {
        double px = 0, py = 0;
        EXPECT_TRUE(Chart()->ConvertCoordinates(0, px, py, x, y, false, false, true));
        return QPoint(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)));
    }
    // The centre of bin i, cell c (the centre of the cell's row).
    QPoint CellPixel(int i, int c) const {
        const CContourData& d = view.GetContourData();
        double y = d.IsDownlooking() ? d.GetY1() - (c + 0.5) * d.GetYStep()
                                     : d.GetY0() + (c + 0.5) * d.GetYStep();
        return PixelOf(d.GetX0() + (i + 0.5) * d.GetXStep(), y);
    }
    void MoveTo(QPoint p) { QTest::mouseMove(Window(), p); }
    void ClickAt(QPoint p, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseMove(Window(), p);
        QTest::mouseClick(Window(), Qt::LeftButton, mods, p);
    }
    std::string Readout() const {
        std::string t;
        Chart()->GetTextElement(kTableText, 0, &t);
        return t;
    }
};

std::vector<uint8_t> StoreView(CPEContourView& view) {
    CArchive ar;
    view.Serialize(ar);
    return ar.Bytes();
}

}  // namespace

// The picture: the cells coloured by the data, black where the data are
// missing; the axes and colour bar beside them; the overlay aligned with
// the plot area after a resize.
TEST(ContourView, PlanFileRendersAlignedCells) {
    ContourFixture f;
    f.view.SelectQuantity(5);
    f.Settle();
    EXPECT_EQ(f.Chart()->GetText(kMainTitle), "X velocity (m/s)");
    EXPECT_EQ(f.Chart()->GetText(kYAxisLabel), "Distance (m)");
    // The colour range comes from the data, -0.7 to 1.3 m/s, rounded
    // outwards to one significant digit below 1 and to whole numbers above.
    double lo = 0, hi = 0;
    f.view.GetContourData().GetLevelRange(lo, hi);
    EXPECT_DOUBLE_EQ(lo, -0.7f);
    EXPECT_DOUBLE_EQ(hi, 2.0);
    EXPECT_DOUBLE_EQ(f.Graph()->m_right.min, -0.7f);
    EXPECT_EQ(f.Graph()->m_right.max, 2.0);

    const QImage img = f.view.grab().toImage();
    guitest::SaveScreenshot(&f.view, "x_velocity");
    const CContourData& d = f.view.GetContourData();
    auto colorAt = [&](int i, int c) { return img.pixelColor(f.CellPixel(i, c)); };
    auto level = [&](int i, int c) { return d.GetLevelIndex(Velocity(i, c) / 1000.0); };
    for (int i : {3, 18, 45, 100}) {
        const ContourRgb rgb = ContourPalette()[level(i, 2)];
        EXPECT_EQ(colorAt(i, 2), QColor(rgb.r, rgb.g, rgb.b)) << i;
    }
    EXPECT_EQ(colorAt(65, 3), QColor(Qt::black));  // the gap
    EXPECT_EQ(colorAt(20, 5), QColor(Qt::black));  // the masked cell
    // The colour bar: the highest level at the top, the lowest at the bottom.
    const QRect bar = f.view.GetLegendWnd()->geometry().translated(f.Window()->pos());
    auto rgbOf = [](int level) {
        const ContourRgb c = ContourPalette()[level];
        return QColor(c.r, c.g, c.b);
    };
    EXPECT_EQ(img.pixelColor(bar.center().x(), bar.top() + 1), rgbOf(63));
    EXPECT_EQ(img.pixelColor(bar.center().x(), bar.bottom() - 1), rgbOf(0));
    // A bar lower than two lines of its font stays unpainted.
    CLegendWnd* legend = f.view.GetLegendWnd();
    legend->resize(legend->width(), 2 * legend->LineHeight() - 1);
    QImage small(legend->size(), QImage::Format_ARGB32);
    small.fill(Qt::transparent);
    legend->render(&small, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    EXPECT_EQ(small.pixelColor(legend->width() / 2, 1).alpha(), 0);

    // The layers stay aligned: the cells inset by one pixel in the plot
    // area, the colour bar at the right edge, after a resize too.
    for (QSize size : {QSize(900, 600), QSize(640, 420)}) {
        f.view.resize(size);
        f.Settle();
        const ChartRect plot = f.Chart()->GetRect(kPlotAreaRect);
        EXPECT_EQ(f.view.GetContourWnd()->geometry(),
                  QRect(plot.left + 1, plot.top + 1, plot.Width() - 1, plot.Height() - 1));
        const QRect bar = f.view.GetLegendWnd()->geometry();
        EXPECT_EQ(bar.right() + 1, f.Window()->width());
        EXPECT_EQ(bar.top(), plot.top);
        EXPECT_EQ(f.view.GetTickMaskWnd()->geometry().left(), plot.right + 1);
        EXPECT_EQ(d.GetGridColumns(), std::min(kProfiles, plot.Width() - 1));
    }
    guitest::SaveScreenshot(&f.view, "resized");
}

// The readout under the mouse: the bin's date and time, the row's
// coordinate and the value of the cell, in the selection modes.
TEST(ContourView, ReadoutNamesTimeRowAndValue) {
    ContourFixture f;
    f.view.SelectQuantity(5);
    f.Settle();
    const QPoint at = f.CellPixel(30, 7);
    f.MoveTo(at);
    EXPECT_EQ(f.Readout(), "");  // no selection mode: no readout
    f.view.SetSelectionMode(CPEView::kSelectProfile);
    f.MoveTo(at + QPoint(0, 1));
    f.MoveTo(at);
    const CContourData& d = f.view.GetContourData();
    const std::string date =
        QLocale().toString(QDate(2009, 6, 1), QLocale::ShortFormat).toStdString();
    const std::string expected =
        StrFormat("Time: %s 05:00:00, Dist: %7.2f, Value: %7.3f", date.c_str(),
                  d.GetRowCoordinate(7), static_cast<double>(Velocity(30, 7) / 1000.0f));
    EXPECT_EQ(f.Readout(), expected);
    EXPECT_EQ(f.Chart()->GetInt(kCursorMode), kCursorModePoint);
    EXPECT_EQ(f.Chart()->GetInt(kCursorPoint), 30);
    guitest::SaveScreenshot(&f.view, "readout");
    // Outside the plot area the readout stays and the cursor goes.
    f.MoveTo(QPoint(3, 3));
    EXPECT_EQ(f.Chart()->GetInt(kCursorMode), kCursorModeNone);
}

// A downlooking instrument: the cells run down from the instrument, the
// readout's distance is negative and names the cell under the mouse.
TEST(ContourView, DownlookingReadout) {
    ContourFixture f(3, true);
    f.view.SelectQuantity(5);
    f.view.SetSelectionMode(CPEView::kSelectTimeSeries);
    f.Settle();
    const CContourData& d = f.view.GetContourData();
    ASSERT_TRUE(d.IsDownlooking());
    f.MoveTo(f.CellPixel(100, 2));
    EXPECT_LT(d.GetRowCoordinate(2), 0.0);
    EXPECT_NE(f.Readout().find(StrFormat("Dist: %7.2f, Value: %7.3f", d.GetRowCoordinate(2),
                                         static_cast<double>(Velocity(100, 2) / 1000.0f))),
              std::string::npos)
        << f.Readout();
    // Cell 0 is at the top of the window.
    const QImage img = f.view.grab().toImage();
    const ContourRgb rgb = ContourPalette()[d.GetLevelIndex(Velocity(100, 0) / 1000.0)];
    EXPECT_EQ(img.pixelColor(f.CellPixel(100, 0)), QColor(rgb.r, rgb.g, rgb.b));
    guitest::SaveScreenshot(&f.view, "downlooking");
}

// Clicks place time markers (profile selection) and cell markers (Shift or
// time-series selection); a click on a marker removes it; the frame hears
// each change after the click's handler has returned.
TEST(ContourView, MarkersFromClicks) {
    ContourFixture f;
    f.view.SetSelectionMode(CPEView::kSelectProfile);
    QSignalSpy times(&f.view, &CPEView::TimeMarkersChanged);
    QSignalSpy cells(&f.view, &CPEView::CellMarkersChanged);
    const QPoint at = f.CellPixel(40, 10);
    f.ClickAt(at);
    CAnnotations& vert = f.Graph()->m_vertAnnotations;
    ASSERT_EQ(vert.GetCount(), 1);
    EXPECT_EQ(vert.GetAt(0)->m_text, "|TP41");
    EXPECT_EQ(vert.GetItem(0), 40);
    EXPECT_EQ(f.doc.GetCurrentProfile(), 40);
    EXPECT_EQ(times.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(times.count(), 1);

    f.ClickAt(f.CellPixel(90, 4), Qt::ShiftModifier);
    CAnnotations& horz = f.Graph()->m_horzAnnotations;
    ASSERT_EQ(horz.GetCount(), 1);
    EXPECT_EQ(horz.GetAt(0)->m_text, "|RC5");
    EXPECT_EQ(horz.GetItem(0), 4);
    QCoreApplication::processEvents();
    ASSERT_EQ(cells.count(), 1);
    EXPECT_EQ(cells.at(0).at(0).toInt(), 0);  // the quantity
    f.Settle();
    guitest::SaveScreenshot(&f.view, "markers");
    // The contour window draws the markers over the cells.
    const QImage img = f.view.grab().toImage();
    const QColor line = QColor::fromRgb(CAnnotations::kColorTable[0] & 0xFF,
                                        (CAnnotations::kColorTable[0] >> 8) & 0xFF,
                                        (CAnnotations::kColorTable[0] >> 16) & 0xFF);
    const QPoint onMark = f.PixelOf(vert.GetAt(0)->m_value, 0);
    bool seen = false;
    for (int dx = -1; dx <= 1; ++dx) seen |= img.pixelColor(onMark.x() + dx, at.y() + 40) == line;
    EXPECT_TRUE(seen);

    // On the marker again: it goes.
    f.ClickAt(QPoint(onMark.x(), at.y() + 30));
    EXPECT_EQ(vert.GetCount(), 0);
    f.ClickAt(QPoint(at.x() + 60, f.PixelOf(0, horz.GetAt(0)->m_value).y()));
    EXPECT_EQ(horz.GetCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(times.count(), 2);
    EXPECT_EQ(cells.count(), 2);

    // Time-series selection: a plain click marks a cell.
    f.view.SetSelectionMode(CPEView::kSelectTimeSeries);
    f.ClickAt(f.CellPixel(90, 0));
    ASSERT_EQ(horz.GetCount(), 1);
    EXPECT_EQ(horz.GetAt(0)->m_text, "|RC1");
    // No selection: nothing.
    f.view.SetSelectionMode(CPEView::kSelectNone);
    f.ClickAt(f.CellPixel(50, 3));
    EXPECT_EQ(horz.GetCount(), 1);
    EXPECT_EQ(vert.GetCount(), 0);
}

// A zoom box: its edges snapped to whole columns and rows, the pane views
// told through a queued signal, and the click that ended it places nothing.
TEST(ContourView, ZoomSnapsAndReachesThePaneViews) {
    ContourFixture f;
    f.view.SetSelectionMode(CPEView::kSelectProfile);
    f.Settle();
    QSignalSpy range(&f.view, &CPEView::VisibleRangeChanged);
    const QPoint from = f.CellPixel(30, 3) + QPoint(2, 3), to = f.CellPixel(80, 12) - QPoint(1, 2);
    QTest::mousePress(f.Window(), Qt::LeftButton, {}, from);
    QTest::mouseMove(f.Window(), from + QPoint(20, -10));
    QTest::mouseMove(f.Window(), to);
    QTest::mouseRelease(f.Window(), Qt::LeftButton, {}, to);
    EXPECT_TRUE(f.view.IsZoomed());
    EXPECT_EQ(f.Graph()->m_vertAnnotations.GetCount(), 0);
    EXPECT_EQ(range.count(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(range.count(), 1);
    const CContourData& d = f.view.GetContourData();
    const QList<QVariant> args = range.at(0);
    EXPECT_EQ(args.at(0).toInt(), 2);
    const double x0 = args.at(1).toDouble(), x1 = args.at(2).toDouble();
    const double y0 = args.at(3).toDouble(), y1 = args.at(4).toDouble();
    const double columns0 = (x0 - d.GetX0()) / d.GetXStep();
    const double columns1 = (x1 - d.GetX0()) / d.GetXStep();
    EXPECT_NEAR(columns0, std::round(columns0), 1e-6);
    EXPECT_NEAR(columns1, std::round(columns1), 1e-6);
    EXPECT_NEAR(std::round(columns0), 30, 1);
    EXPECT_NEAR(std::round(columns1), 81, 1);
    const double rows0 = (y0 - d.GetY0()) / d.GetYStep(), rows1 = (y1 - d.GetY0()) / d.GetYStep();
    EXPECT_NEAR(rows0, std::round(rows0), 1e-9);
    EXPECT_NEAR(rows1, std::round(rows1), 1e-9);
    EXPECT_EQ(f.Chart()->GetDouble(kZoomMinX), x0);
    // The grid follows the zoom: its columns are the zoom's.
    f.Settle();
    EXPECT_EQ(d.GetVisibleColumns(), std::lround(columns1 - columns0));
    guitest::SaveScreenshot(&f.view, "zoomed");
    // The next click is a click again; Zoom Out returns.
    f.ClickAt(f.CellPixel(50, 6));
    EXPECT_EQ(f.Graph()->m_vertAnnotations.GetCount(), 1);
    ASSERT_TRUE(f.view.OnCmdMsg(CPEView::kCmdZoomOut));
    EXPECT_FALSE(f.view.IsZoomed());
    EXPECT_EQ(f.Chart()->GetInt(kZoomed), 0);
}

// A range moved by whole cells has the same counts but other cells: the
// grid is read anew.
TEST(ContourView, ScrollingReadsTheCellsShown) {
    ContourFixture f;
    f.view.SelectQuantity(5);
    const CContourData& d = f.view.GetContourData();
    for (int first : {10, 80}) {
        const double box[4] = {d.GetX0() + first * d.GetXStep(),
                               d.GetX0() + (first + 20) * d.GetXStep(), d.GetY0(), d.GetY1()};
        f.Graph()->SetZoom(kZoomBoth, box);
        f.Settle();
        ASSERT_EQ(d.GetVisibleColumns(), 20);
        EXPECT_NEAR(d.GetCellValue(0, d.GetGridRows() - 1), Velocity(first, 0) / 1000.0, 1e-6)
            << first;
    }
}

// Quantities: the commands and their crossed pair, the remembered colour
// range of a quantity left, a single-beam file.
TEST(ContourView, QuantityCommands) {
    ContourFixture f;
    struct Case {
        unsigned command;
        int quantity;
        const char* title;
    };
    const Case cases[] = {{33008, 7, "Z velocity (m/s)"},
                          {33009, 6, "Y velocity (m/s)"},
                          {33018, 16, "Average signal strength (dB)"},
                          {33023, 26, "Average correlation (%)"}};
    QSignalSpy times(&f.view, &CPEView::TimeMarkersChanged);
    for (const Case& c : cases) {
        ASSERT_TRUE(f.view.OnCmdMsg(c.command));
        EXPECT_EQ(f.Graph()->GetQuantity(), c.quantity);
        EXPECT_EQ(f.Chart()->GetText(kMainTitle), c.title);
        CCmdUI ui(c.command);
        ASSERT_TRUE(f.view.OnUpdateCmdUI(ui));
        EXPECT_EQ(ui.m_checked, true);
        EXPECT_FALSE(ui.m_enabled.has_value());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(times.count(), 4);

    // Speed's range as it was shown comes back with it.
    f.view.OnCmdMsg(33007);  // X velocity
    f.Settle();
    f.view.OnCmdMsg(33003);  // direction, range 0 to 360 at first
    EXPECT_EQ(f.Graph()->m_right.max, 360.0);
    f.view.OnCmdMsg(33007);
    EXPECT_DOUBLE_EQ(f.Graph()->m_right.min, -0.7f);
    EXPECT_EQ(f.Graph()->m_right.max, 2.0);
    EXPECT_EQ(QuantityForCommand(32000), -1);
}

TEST(ContourView, SingleBeamFileShowsBeamOne) {
    ContourFixture f(1);
    ASSERT_EQ(f.doc.GetNumberOfBeams(), 1);
    EXPECT_EQ(f.Graph()->GetQuantity(), 8);
    EXPECT_EQ(f.Chart()->GetText(kMainTitle), "Velocity along Beam 1 (m/s)");
    f.view.OnCmdMsg(33002);
    f.doc.UpdateAllViews(nullptr, 1);
    EXPECT_EQ(f.Chart()->GetText(kMainTitle), "Velocity along Beam 1 (m/s)");
    for (unsigned id : {33002u, 33010u, 33011u, 33014u, 33019u, 33042u}) {
        CCmdUI ui(id);
        f.view.OnUpdateCmdUI(ui);
        const bool on = id == 33010 || id == 33014 || id == 33019;
        EXPECT_EQ(ui.m_enabled.value_or(true), on) << id;
    }
    f.Settle();
    guitest::SaveScreenshot(&f.view, "single_beam");
}

// Text export: one subset per cell with every bin, into the clipboard; the
// next mouse movement brings the grid back. Pictures: an image, and an SVG
// drawing beside it for a metafile, copied after the handler returned.
TEST(ContourView, ExportAndClipboard) {
    ContourFixture f;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    f.view.Export(CPEExportDlg::kClipboard, CPEExportDlg::kTextData, "");
    EXPECT_TRUE(f.view.IsFullDataLoaded());
    const std::string text = clipboard->text().toStdString();
    EXPECT_EQ(text.substr(0, text.find("\r\n")), [] {
        std::string h = "Time";
        for (int c = 1; c <= kCells; ++c) h += StrFormat("\tCell %d", c);
        return h;
    }());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + f.doc.GetBinCount());
    f.view.SetSelectionMode(CPEView::kSelectTimeSeries);
    f.MoveTo(f.CellPixel(10, 10));
    EXPECT_FALSE(f.view.IsFullDataLoaded());
    EXPECT_EQ(f.Chart()->GetInt(kSubsets), 2);

    // To a file.
    const std::string path = f.dir.File("contour.dat");
    f.view.Export(CPEExportDlg::kFile, CPEExportDlg::kTextData, path);
    EXPECT_EQ(ReadWholeFile(path).size(), text.size());

    clipboard->clear();
    f.view.Export(CPEExportDlg::kClipboard, CPEExportDlg::kBmp, "");
    const QMimeData* before = clipboard->mimeData();
    EXPECT_TRUE(!before || !before->hasImage());
    QCoreApplication::processEvents();
    ASSERT_NE(clipboard->mimeData(), nullptr);
    ASSERT_TRUE(clipboard->mimeData()->hasImage());
    const QImage copied = qvariant_cast<QImage>(clipboard->mimeData()->imageData());
    EXPECT_EQ(copied.size(), f.view.size());
    EXPECT_FALSE(clipboard->mimeData()->hasFormat("image/svg+xml"));

    f.view.Export(CPEExportDlg::kClipboard, CPEExportDlg::kEmf, "");
    QCoreApplication::processEvents();
    ASSERT_TRUE(clipboard->mimeData()->hasFormat("image/svg+xml"));
    QSvgRenderer svg(clipboard->mimeData()->data("image/svg+xml"));
    EXPECT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(QPoint(0, 0), f.view.size()));
    EXPECT_TRUE(clipboard->mimeData()->hasImage());
}

TEST(ContourView, PrintsTheSnapshotWithinTheMargins) {
    ContourFixture f;
    const std::string path = f.dir.File("contour.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    f.view.CreateSnapshot();
    f.view.OnFilePrint();  // takes the snapshot; the dialog is left open
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QPrintDialog")) w->close();
    f.view.PrintSnapshot(printer, false);
    const std::vector<uint8_t> pdf = ReadWholeFile(path);
    ASSERT_GT(pdf.size(), 1000u);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 4), "%PDF");
}

// A window of no size and a document without bins paint nothing.
TEST(ContourView, NothingToPaint) {
    ContourFixture f;
    f.view.resize(0, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.view.GetContourWnd()->RenderCells().isNull());
    EXPECT_TRUE(f.view.CreateSnapshot().isNull());
    CContTSDoc empty;
    CPEContourView view;
    empty.AddView(&view);
    view.resize(500, 300);
    view.show();
    view.OnInitialUpdate();
    empty.UpdateAllViews(nullptr, 1);
    view.grab();
    EXPECT_TRUE(view.GetContourWnd()->RenderCells().isNull());
    guitest::SaveScreenshot(&view, "empty");
}

// The current position from the frame: one marker that moves.
TEST(ContourView, CurrentPositionMarker) {
    ContourFixture f;
    QSignalSpy times(&f.view, &CPEView::TimeMarkersChanged);
    f.view.PostCurrentPositionChanged(12);
    EXPECT_EQ(f.Graph()->m_vertAnnotations.GetCount(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.Graph()->m_vertAnnotations.GetCount(), 1);
    EXPECT_EQ(f.Graph()->m_vertAnnotations.GetAt(0)->m_text, "|TP13");
    f.view.OnCurrentPositionChanged(13);
    ASSERT_EQ(f.Graph()->m_vertAnnotations.GetCount(), 1);
    EXPECT_EQ(f.Graph()->m_vertAnnotations.GetAt(0)->m_text, "|TP14");
    EXPECT_EQ(f.view.GetCurrentPositionMarker(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(times.count(), 2);
}

// ---------------------------------------------------------------- workspace

// The view's record, with a graph and without one, reads back into a view
// that writes the same bytes.
TEST(ContourViewRecord, RoundTripWithAndWithoutAGraph) {
    ContourFixture f;
    f.view.OnCmdMsg(33004);
    f.Graph()->m_vertAnnotations.Add("|TP3", f.Chart()->XValue(0, 2), 2, 0, 16);
    const std::vector<uint8_t> bytes = StoreView(f.view);
    {
        CRecordingApp app;
        app.m_bLoadingWorkspace = true;
        CPEContourView loaded;
        loaded.OnInitialUpdate();
        EXPECT_EQ(loaded.GetContourGraph(), nullptr);
        CArchive in(bytes.data(), bytes.size());
        const SContourViewRecord rec = CPEContourView::ParseRecord(in);
        EXPECT_EQ(in.Remaining(), 0u);
        EXPECT_TRUE(rec.hasGraph);
        EXPECT_EQ(rec.quantity, 2);
        ASSERT_TRUE(loaded.ApplyRecord(rec));
        ASSERT_NE(loaded.GetContourGraph(), nullptr);
        EXPECT_EQ(loaded.GetContourGraph()->GetQuantity(), 2);
        EXPECT_EQ(loaded.GetContourGraph()->GetChart()->GetText(kMainTitle), "East velocity (m/s)");
        EXPECT_EQ(loaded.GetContourGraph()->m_vertAnnotations.GetCount(), 1);
        EXPECT_EQ(StoreView(loaded), bytes);
    }
    // Without a graph: the record of a graph with no chart and the quantity.
    CRecordingApp app;
    app.m_bLoadingWorkspace = true;
    CPEContourView bare;
    bare.OnInitialUpdate();
    const std::vector<uint8_t> blank = StoreView(bare);
    CArchive in(blank.data(), blank.size());
    const SContourViewRecord rec = CPEContourView::ParseRecord(in);
    EXPECT_FALSE(rec.hasGraph);
    CPEContourView again;
    ASSERT_TRUE(again.ApplyRecord(rec));
    EXPECT_EQ(again.GetContourGraph(), nullptr);
    EXPECT_EQ(StoreView(again), blank);
    // A damaged record is refused before any view takes it.
    std::vector<uint8_t> damaged = bytes;
    damaged.resize(damaged.size() - 9);
    CArchive bad(damaged.data(), damaged.size());
    EXPECT_THROW(CPEContourView::ParseRecord(bad), CArchiveError);
}

// ---------------------------------------------------------------- wave

namespace {

// The processed wave document of a day of hourly bursts processed from
// their pressure; burst k's spectrum at frequency i is 0.1 (k + 1) + 0.005 i
// m^2/Hz; burst 7 is missing.
struct WaveContourFixture {
    CRecordingApp app;
    COndrelGUIDoc* ws = app.NewWorkspace();
    CScriptedPrompt prompt;
    CScratchDir dir;
    CBurstTSProcDoc doc;
    CPEContourView view;

    WaveContourFixture() {
        std::vector<FixtureWaveBurst> bursts;
        for (int k = 0; k < 24; ++k) {
            if (k == 7) continue;
            FixtureWaveBurst b =
                wavedoctest::ProcessedBurst(FixtureClock{2021, 2, 3, k, 0, 0}, k, false);
            for (int i = 0; i < kWaveLibSpectrumValues; ++i)
                b.scaled.pressure[i] = static_cast<uint16_t>(1000 * (k + 1) + 50 * i);
            bursts.push_back(b);
        }
        const std::string path = dir.File("site_B0.klb");
        EXPECT_TRUE(wavedoctest::WriteProcessedFile(path, bursts, {}, 1));
        doc.m_viewSettings.ShowDataGaps = 1;
        CSystemTime from, to;
        EXPECT_TRUE(doc.OpenDataFile(path, CSystemTime(), CSystemTime(), from, to));
        doc.AddView(&view);
        view.resize(900, 600);
        view.show();
        view.OnInitialUpdate();
        doc.UpdateAllViews(nullptr, 1);
        for (int k = 0; k < 4; ++k) {
            view.grab();
            QCoreApplication::processEvents();
        }
    }
    CChartModel* Chart() const { return view.GetContourGraph()->GetChart(); }
};

}  // namespace

// The spectrogram: the frequency rows up to the instrument's highest wave
// frequency, the pressure spectrum of each burst in its column, the missing
// burst black; the readout names the frequency; a click moves the document.
TEST(WaveContourView, SpectrogramOfTheProcessedWaveDocument) {
    WaveContourFixture f;
    CPEContourGraph* graph = f.view.GetContourGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetQuantity(), 230);
    EXPECT_EQ(f.Chart()->GetText(kMainTitle), "Spectrogram (m2/Hz)");
    EXPECT_EQ(f.Chart()->GetText(kYAxisLabel), "Frequency (Hz)");
    const CContourData& d = f.view.GetContourData();
    const double fmax =
        std::min(f.doc.GetEndFrequency(), f.doc.GetFileInfo().m_config.GetMaxWaveFrequency());
    EXPECT_EQ(d.GetTotalRows(),
              NearestCount((fmax - f.doc.GetStartFrequency()) / f.doc.GetFrequencyStep()));
    EXPECT_EQ(d.GetTotalColumns(), 24);
    EXPECT_EQ(d.GetRowCoordinate(0), f.doc.GetStartFrequency());
    ASSERT_EQ(d.GetGridColumns(), 24);
    for (int k : {0, 5, 12, 23}) {
        for (int row : {0, 10}) {
            SCOPED_TRACE(testing::Message() << k << " " << row);
            // Row 0 (the lowest frequency) at the bottom of the window.
            const float value = d.GetCellValue(k, d.GetGridRows() - 1 - row);
            EXPECT_NEAR(value, (1000 * (k + 1) + 50 * row) * 1e-4f, 1e-5f);
        }
    }
    EXPECT_FLOAT_EQ(d.GetCellValue(7, 0), -99999.0f);
    guitest::SaveScreenshot(&f.view, "spectrogram");

    // The readout in profile selection names the frequency.
    f.view.SetSelectionMode(CPEView::kSelectProfile);
    double px = 0, py = 0;
    double gx = d.GetX0() + 12.5 * d.GetXStep(), gy = d.GetY0() + 10.5 * d.GetYStep();
    ASSERT_TRUE(f.Chart()->ConvertCoordinates(0, px, py, gx, gy, false, false, true));
    auto* window = dynamic_cast<CChartWindow*>(f.Chart()->Host());
    const QPoint at(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)));
    QTest::mouseMove(window, at + QPoint(1, 0));
    QTest::mouseMove(window, at);
    std::string readout;
    f.Chart()->GetTextElement(kTableText, 0, &readout);
    EXPECT_NE(readout.find(StrFormat("12:00:00, Frequency: %7.2f, Value: %7.3f",
                                     f.doc.GetStartFrequency() + 10 * f.doc.GetFrequencyStep(),
                                     (1000 * 13 + 50 * 10) * 1e-4)),
              std::string::npos)
        << readout;

    // A click puts the time cursor on the burst and asks the frame to move
    // the document there.
    QSignalSpy go(&f.view, &CPEView::GoToIndexRequested);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    ASSERT_EQ(graph->m_vertAnnotations.GetCount(), 1);
    EXPECT_EQ(graph->m_vertAnnotations.GetAt(0)->m_text, "|TP13");
    QCoreApplication::processEvents();
    ASSERT_EQ(go.count(), 1);
    EXPECT_EQ(go.at(0).at(0).toInt(), 12);

    // The whole spectrogram as text: one subset per frequency bin.
    f.view.Export(CPEExportDlg::kClipboard, CPEExportDlg::kTextData, "");
    EXPECT_EQ(f.Chart()->GetInt(kSubsets), f.doc.GetFrequencyCount());
    EXPECT_EQ(f.Chart()->GetInt(kPoints), 24);
}
