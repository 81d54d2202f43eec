// The contour view's interaction: readout, markers, zoom and its
// synchronisation, the current position, the popup menu, export,
// clipboard and printing.
#include <QBuffer>
#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <algorithm>
#include <memory>

#include "documents/bursttsprocdoc.h"
#include "documents/charts/pecontourview.h"
#include "documents/charts/peexportdlg.h"
#include "documents/conttsdoc.h"
#include "platform/base/format.h"
#include "platform/base/saturate.h"

using namespace chart;

namespace {

// The popup menu's items that the contour view handles itself.
constexpr int kItemCustomization = 5, kItemExportData = 6, kItemPrint = 7;
// The zoom style in which the chart reports zooms of one direction.
constexpr int kOneWayZoomStyle = 8;
// The paper margin of a printed picture.
constexpr double kPrintMarginMm = 12.7;
// The time marker of the processed wave document: a medium line in yellow.
constexpr int kWaveMarkerType = kLineMediumSolid;
// Red sits in the lowest byte: 0xFFFF is red 255 and green 255 without blue.
constexpr int kWaveMarkerColor = 0xFFFF;

// An OLE date's date in the user's locale.
std::string ReadoutDate(const COleDateTime& t) {
    // The serial date is broken into year, month and day because QDate is built from these; the
    // default QLocale then decides their order and separators.
    CSystemTime st(t);
    const QDate date(st.wYear, st.wMonth, st.wDay);
    return QLocale().toString(date, QLocale::ShortFormat).toStdString();
}

// The picture as an SVG drawing of its pixels.
QByteArray SvgOfImage(const QImage& image) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(image.size());
    // Size and view box are equal, so one drawing unit is one pixel: an 800 by 600 picture gets a
    // view box of 800 by 600.
    svg.setViewBox(QRect(QPoint(0, 0), image.size()));
    svg.setDescription(QStringLiteral("ClientRect"));
    QPainter painter;
    // An empty array tells OnCopyToClipboard to offer the plain image alone.
    if (!painter.begin(&svg)) return QByteArray();
    painter.drawImage(0, 0, image);
    // The generator completes the document when painting ends, so the buffer may be read only
    // after this.
    painter.end();
    return buffer.data();
}

}  // namespace

// ---------------------------------------------------------------- zoom

void CPEContourView::OnChartHotSpot(CPEGraph*) { m_bButtonHeld = true; }

// Just lines the overlays up with the plot area again; the cells are not asked to repaint.
void CPEContourView::OnChartNotify3961(CPEGraph*, int) { PlaceWindows(false); }

void CPEContourView::OnChartZoomIn(CPEGraph* graph) {
    // Snapping comes first, so the base class handles a zoom that already lies on whole cells.
    SnapZoomAndSync(graph);
    CPEView::OnChartZoomIn(graph);
    // Makes OnChartClick swallow the next click, which would otherwise place a marker, and keeps
    // PrepareGrid from fitting the colour range to the zoomed part.
    m_bZoomJustDone = true;
}

void CPEContourView::OnChartZoomOut(CPEGraph* graph) { SnapZoomAndSync(graph); }

// Reads the chart's zoom limits, widens them to whole cells, writes them back, reports the range
// shown to the frame and rebuilds the chart. Both zooming in and zooming out come through here.
void CPEContourView::SnapZoomAndSync(CPEGraph* graph) {
    CChartModel* chart = graph ? graph->GetChart() : nullptr;
    if (!chart) return;
    chart->SetDouble(kSetting3073, graph->m_right.min);
    chart->SetDouble(kSetting3074, graph->m_right.max);
    double x0 = chart->GetDouble(kZoomMinX), x1 = chart->GetDouble(kZoomMaxX);
    double y0 = chart->GetDouble(kZoomMinY), y1 = chart->GetDouble(kZoomMaxY);
    // A zoom of the time alone keeps the rows the axis shows.
    if (!(y1 > y0)) {
        // These limits are snapped and stored below as the zoom's own, so after a zoom of the time
        // alone the chart holds a full set of four.
        y0 = chart->GetDouble(kYMin);
        y1 = chart->GetDouble(kYMax);
    }
    // Lower limits go down and upper limits go up, so the zoom can grow but not cut a cell. With
    // cell edges at each 0.5, a zoom from 1.2 to 3.1 becomes 1.0 to 3.5.
    x0 = m_data.SnapDownX(x0);
    x1 = m_data.SnapUpX(x1);
    y0 = m_data.SnapDownY(y0);
    y1 = m_data.SnapUpY(y1);
    chart->SetDouble(kZoomMinX, x0);
    chart->SetDouble(kZoomMaxX, x1);
    chart->SetDouble(kZoomMinY, y0);
    chart->SetDouble(kZoomMaxY, y1);
    CContTSDoc* doc = GetCurrentDocument();
    // While the document shows raw pings the range is not passed on, and m_visibleRange keeps its
    // last value.
    if (!(doc && doc->m_bShowRawPings)) {
        // Without an active zoom the zoom limits do not describe what is shown, so the axis limits
        // are reported instead.
        if (chart->GetInt(kZoomed) == 0) {
            x0 = chart->GetDouble(kXMin);
            x1 = chart->GetDouble(kXMax);
            y0 = chart->GetDouble(kYMin);
            y1 = chart->GetDouble(kYMax);
        }
        m_visibleRange = {x0, x1, y0, y1};
        PostToFrame(kMsgVisibleRange, 2, &m_visibleRange);
    }
    // The overlays are placed last because rebuilding the chart can move the plot area they are
    // aligned to.
    chart->Reinitialize();
    chart->RebuildImage();
    PlaceWindows(true);
}

// Handles a zoom of the time alone: just the x limits are snapped, the rows stay as they are and
// the frame is not told. Other zoom styles are left alone here.
void CPEContourView::OnChartHorzZoom(CPEGraph* graph) {
    CChartModel* chart = graph->GetChart();
    if (!chart || chart->GetInt(kZoomStyle) != kOneWayZoomStyle) return;
    chart->SetDouble(kZoomMinX, m_data.SnapDownX(chart->GetDouble(kZoomMinX)));
    chart->SetDouble(kZoomMaxX, m_data.SnapUpX(chart->GetDouble(kZoomMaxX)));
    chart->Reinitialize();
    chart->RebuildImage();
    PlaceWindows(true);
}

// The counterpart of OnChartHorzZoom for the rows: the y limits are snapped and the time limits
// stay.
void CPEContourView::OnChartVertZoom(CPEGraph* graph) {
    CChartModel* chart = graph->GetChart();
    if (!chart || chart->GetInt(kZoomStyle) != kOneWayZoomStyle) return;
    chart->SetDouble(kZoomMinY, m_data.SnapDownY(chart->GetDouble(kZoomMinY)));
    chart->SetDouble(kZoomMaxY, m_data.SnapUpY(chart->GetDouble(kZoomMaxY)));
    chart->Reinitialize();
    chart->RebuildImage();
    PlaceWindows(true);
}

void CPEContourView::OnChartScalesApplied(CPEGraph& graph, double rightMin, double rightMax) {
    // The levels are set before the zoom handler runs, since that already asks for the cells to be
    // repainted.
    SetLevels(rightMin, rightMax);
    if (IsZoomed()) OnChartZoomIn(&graph);
    // Needed for the case without a zoom, where nothing above repaints the cells in the new
    // colours.
    if (m_contourWnd) m_contourWnd->update();
}

// ---------------------------------------------------------------- readout

void CPEContourView::ClearCursor(CChartModel& chart, CPEGraph& graph) {
    // Leaves the cursor off after a marker is placed. The next mouse move over a valid column
    // finds kCursorModeNone and turns it on again.
    chart.SetInt(kCursorSubset, 0);
    chart.SetInt(kCursorPoint, 0);
    chart.SetInt(kCursorMode, kCursorModeNone);
    chart.SetInt(kMouseCursorControl, 0);
    graph.RefreshCursorAndAnnotations();
}

void CPEContourView::OnChartMouseMove(CPEGraph* graph) {
    if (!m_data.HasLevels()) return;
    if (m_bFullData) {
        // Data loaded in full for an export is dropped at the first mouse move, and the view goes
        // back to the axis frame with a grid for the cells.
        OnUpdate(nullptr, 1, nullptr);
        m_bFullData = false;
    }
    const int mode = GetSelectionMode();
    CChartModel* chart = graph->GetChart();
    // A current document has a readout in both the time-series and profile modes, the wave
    // document just in profile mode.
    const bool current =
        GetCurrentDocument() && (mode == kSelectTimeSeries || mode == kSelectProfile);
    const bool wave = GetWaveDocument() && mode == kSelectProfile;
    if (!chart || !(current || wave)) return;
    double x = 0, y = 0;
    if (!graph->PixelToGraph(x, y, 0)) {
        // The cursor is taken off once on leaving the plot. Testing its mode first avoids a redraw
        // for each further move outside, and a held button keeps it where it is.
        if (chart->GetInt(kCursorMode) != kCursorModeNone && !m_bButtonHeld) {
            chart->SetInt(kCursorMode, kCursorModeNone);
            chart->SetInt(kMouseCursorControl, 0);
            graph->RefreshCursorAndAnnotations();
        }
        return;
    }
    const int b = graph->GetPointIndex(x);
    // Over a column with a missing value the cursor stays where it was, but the readout below is
    // still brought up to date.
    if (chart->YValue(0, b) != kMissingValue) {
        if (chart->GetInt(kCursorMode) == kCursorModeNone) {
            chart->SetInt(kCursorMode,
                          mode == kSelectProfile ? kCursorModePoint : kCursorModeVertLine);
            chart->SetInt(kMouseCursorControl, 1);
        }
        if (!m_bButtonHeld) {
            chart->SetInt(kCursorSubset, 0);
            // OnChartClick takes a wave document's burst from this setting, so it has to follow
            // the mouse in profile mode.
            chart->SetInt(kCursorPoint, mode == kSelectProfile ? b : 0);
        }
    }
    ShowReadout(*graph, x, y, b);
}

void CPEContourView::ShowReadout(CPEGraph& graph, double, double y, int point) {
    CChartModel& chart = *graph.GetChart();
    const int nx = m_data.GetGridColumns(), ny = m_data.GetGridRows();
    double vx0 = 0, vx1 = 0, vy0 = 0, vy1 = 0;
    graph.GetVisibleRange(vx0, vx1, vy0, vy1);
    const int first = graph.GetPointIndex(vx0);
    // Turns a point of the document into a grid column. With the first visible point at 100 and 4
    // document columns to a grid column, point 128 falls in grid column 7.
    const int f = RoundSaturate<int>(SafeDivide(point - first, m_data.GetColumnsPerGridColumn()));
    // Outside the grid the method returns without touching the table, so the previous readout
    // stays.
    if (f < 0 || f >= nx) return;
    // The row under the mouse (a cell number), and its grid row counted
    // from the top of the window as the grid holds the visible rows.
    const int r = m_data.GetRowIndex(y);
    // The coordinate shown is the row's own, not the mouse's, so it stays the same while the mouse
    // moves within one row.
    const double coordinate = m_data.GetRowCoordinate(r);
    const int stored =
        RoundSaturate<int>(SafeDivide(r - m_data.GetFirstVisibleRow(), m_data.GetRowsPerGridRow()));
    // Grid rows run the other way when the instrument looks up. Row 12 with first visible row 4
    // and 2 rows to a grid row gives 4; of 10 grid rows that is row 4 looking down and 9 - 4 = 5
    // looking up.
    const int g = m_data.IsDownlooking() ? stored : ny - 1 - stored;
    if (g < 0 || g >= ny || stored < 0) return;
    const float value = m_data.GetCellValue(f, g);
    const COleDateTime time(chart.XValue(0, point));
    // Both formats take the same four arguments in the same order, two strings and two doubles,
    // and must stay alike in that.
    const char* format = GetWaveDocument() ? "Time: %s %s, Frequency: %7.2f, Value: %7.3f"
                                           : "Time: %s %s, Dist: %7.2f, Value: %7.3f";
    const std::string text =
        StrFormat(format, ReadoutDate(time).c_str(), time.Format("%H:%M:%S").c_str(), coordinate,
                  static_cast<double>(value));
    chart.SetInt(kTableWorking, 0);
    chart.SetElement(kTableColumnWidths, 0, static_cast<double>(text.size()));
    chart.SetTextElement(kTableText, 0, text);
    chart.RepaintReadout();
}

// ---------------------------------------------------------------- markers

void CPEContourView::OnChartClick(CPEGraph* graph) {
    // Released before any return, so a click that is swallowed or ignored does not leave the
    // cursor frozen.
    m_bButtonHeld = false;
    if (m_bZoomJustDone) {
        m_bZoomJustDone = false;
        return;
    }
    const int mode = GetSelectionMode();
    CChartModel* chart = graph->GetChart();
    double x = 0, y = 0;
    if (mode == kSelectNone || !chart || !graph->PixelToGraph(x, y, 0)) return;
    if (GetWaveDocument()) {
        if (mode != kSelectProfile) return;
        // The value SetTimeCursor returns, not the one passed in, is used for label, position and
        // message, so the three agree. Labels count from one: n = 0 gives |TP1.
        const int n = graph->SetTimeCursor(chart->GetInt(kCursorPoint));
        graph->m_horzAnnotations.Remove(0);
        graph->m_vertAnnotations.Add(StrFormat("|TP%d", n + 1), chart->XValue(0, n), n,
                                     kWaveMarkerType, kWaveMarkerColor);
        graph->Reinitialize();
        PostToFrame(kMsgGoToIndex, n);
        if (m_contourWnd) m_contourWnd->update();
        return;
    }
    CContTSDoc* doc = GetCurrentDocument();
    if (!doc) return;
    // What lies under the mouse decides first: a click on an existing marker removes it, and only
    // a click beside the markers places a new one.
    const ChartHotSpot hit = chart->GetHotSpot();
    if (hit.type == kHotSpotHorzLineAnnotation) {
        graph->m_horzAnnotations.Remove(hit.first);
        graph->Reinitialize();
        PostToFrame(kMsgCellMarkers, graph->GetQuantity());
    } else if (hit.type == kHotSpotVertLineAnnotation) {
        graph->m_vertAnnotations.Remove(hit.first);
        graph->Reinitialize();
        PostToFrame(kMsgTimeMarkers, 0);
    } else if (!(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) &&
               mode != kSelectTimeSeries) {
        // A plain click marks a time; with Shift held, or in time-series mode, the click marks a
        // cell in the last branch instead.
        const int c = graph->GetPointIndex(x);
        if (graph->m_vertAnnotations.Add(StrFormat("|TP%d", c + 1), chart->XValue(0, c), c,
                                         kLineThinSolid, CAnnotations::kLeastUsedColor) != -1) {
            // Add returns -1 when it takes no marker. Then neither the document nor the frame is
            // told, but the cursor is cleared all the same.
            doc->GoToProfile(c);
            PostToFrame(kMsgTimeMarkers, 0);
        }
        ClearCursor(*chart, *graph);
    } else {
        const int r = m_data.GetRowIndex(y);
        double at = m_data.GetRowCoordinate(r);
        // On a depth axis the line goes to the negated coordinate, so a row at 12.5 is marked at
        // -12.5.
        if (m_data.IsDepthAxis()) at = -at;
        // Just the label depends on the zero cell: row 0 reads |RC0 with one and |RC1 without. The
        // index stored with the marker is r in both cases.
        graph->m_horzAnnotations.Add(StrFormat("|RC%d", m_data.HasZeroCell() ? r : r + 1), at, r,
                                     kLineThinSolid, CAnnotations::kLeastUsedColor);
        PostToFrame(kMsgCellMarkers, graph->GetQuantity());
        ClearCursor(*chart, *graph);
    }
    if (m_contourWnd) m_contourWnd->update();
}

void CPEContourView::PostCurrentPositionChanged(int index) {
    // Queued, so the caller returns at once and the marker changes from the event loop; Qt drops
    // the call if the view is destroyed before that.
    QMetaObject::invokeMethod(
        this, [this, index] { OnCurrentPositionChanged(index); }, Qt::QueuedConnection);
}

void CPEContourView::OnCurrentPositionChanged(int index) {
    CPEContourGraph* graph = GetContourGraph();
    CChartModel* chart = graph ? graph->GetChart() : nullptr;
    if (!chart) return;
    if (GetWaveDocument()) {
        // The wave document has its time cursor moved and gets no marker, so m_nCurrentMarker is
        // not used for it.
        graph->SetTimeCursor(index);
        graph->Reinitialize();
        if (m_contourWnd) m_contourWnd->update();
        return;
    }
    if (!GetCurrentDocument()) return;
    CAnnotations& marks = graph->m_vertAnnotations;
    // The old position marker goes before the new one is added, because its index is valid for the
    // list as it stands now.
    if (m_nCurrentMarker != -1) marks.Remove(m_nCurrentMarker);
    const int count = marks.Add(StrFormat("|TP%d", index + 1), chart->XValue(0, index), index,
                                kLineThinSolid, CAnnotations::kLeastUsedColor);
    // Add reports the new number of markers, and the new one is last: a count of 3 gives index 2.
    // A refused marker leaves -1, so the next call removes nothing.
    m_nCurrentMarker = count == -1 ? -1 : count - 1;
    graph->Reinitialize();
    PostToFrame(kMsgTimeMarkers, 0);
    if (m_contourWnd) m_contourWnd->update();
}

// ---------------------------------------------------------------- menu and export

void CPEContourView::OnChartMenuCommand(CPEGraph* graph) {
    CChartModel* chart = graph->GetChart();
    // A menu command counts only while the cursor is over one of the axes; otherwise it is
    // dropped, the base class's items included.
    if (!chart || GetAxisAtCursor() < 0) return;
    switch (chart->GetInt(kMenuItemChosen)) {
        case kItemCustomization:
            // Held at 0 just while the customization dialog is shown and put back to 1 after the
            // call.
            chart->SetInt(kSetting2170, 0);
            graph->EnablePopupOptions();
            chart->ShowCustomizeDialog();
            chart->SetInt(kSetting2170, 1);
            break;
        case kItemExportData:
            RunExportDialog();
            break;
        case kItemPrint:
            OnFilePrint();
            break;
        default:
            CPEView::OnChartMenuCommand(graph);
            break;
    }
}

void CPEContourView::RunExportDialog() {
    CPEExportDlg dlg(this);
    dlg.m_destination = CPEExportDlg::kClipboard;
    dlg.m_format = CPEExportDlg::kEmf;
    dlg.m_sizeUnit = CPEExportDlg::kMillimetres;
    // The dialog opens with the same values each time, whatever was chosen before. The size is 6
    // by 4 inches: 152.4 / 25.4 = 6 and 101.6 / 25.4 = 4.
    dlg.m_width = kExportWidth;
    dlg.m_height = kExportHeight;
    dlg.m_largeFont = 0;
    dlg.m_filePath.clear();
    if (dlg.DoModal() == 1) Export(dlg.m_destination, dlg.m_format, dlg.m_filePath);
}

void CPEContourView::Export(int destination, int format, const std::string& path) {
    CPEGraph* graph = GetFirstGraph();
    CChartModel* chart = graph ? graph->GetChart() : nullptr;
    if (!chart) return;
    switch (destination) {
        case CPEExportDlg::kClipboard:
            // The dialog's metafile values are passed on unchanged, so they must lie within the 0
            // to 2 that OnCopyToClipboard accepts and differ from 2, its bitmap.
            if (format == CPEExportDlg::kEmf || format == CPEExportDlg::kWmf)
                PostCopyToClipboard(format);
            else if (format == CPEExportDlg::kBmp)
                PostCopyToClipboard(2);
            else if (format == CPEExportDlg::kTextData) {
                // The whole record goes into the chart (and is there at once).
                OnUpdate(nullptr, 2, nullptr);
                // The chart keeps the full data until a mouse move or a refresh brings the grid
                // back.
                chart->ExportDataAsText(false, std::string());
            }
            break;
        case CPEExportDlg::kFile:
            // In grid mode the chart holds just the axis frame, so the data must be loaded before
            // the text is written.
            if (format == CPEExportDlg::kTextData) OnUpdate(nullptr, 2, nullptr);
            chart->ExportDataAsText(true, path);
            break;
        case CPEExportDlg::kPrinter:
            OnFilePrint();
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- clipboard

void CPEContourView::PostCopyToClipboard(int format) {
    // The picture is taken from the event loop, after the menu or dialog code that asked for it
    // has returned.
    QMetaObject::invokeMethod(
        this, [this, format] { OnCopyToClipboard(format); }, Qt::QueuedConnection);
}

QImage CPEContourView::CreateSnapshot() {
    if (width() <= 0 || height() <= 0) return QImage();
    // grab draws the widget with its child windows, so the cells, colour bar and tick mask laid
    // over the chart are in the picture.
    return grab().toImage();
}

void CPEContourView::OnCopyToClipboard(int format) {
    if (format < 0 || format > 2) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QImage picture = CreateSnapshot();
    // Without a picture the clipboard keeps what it held.
    if (!clipboard || picture.isNull()) return;
    // Made only after the early returns, since nothing owns it until setMimeData hands it to the
    // clipboard.
    auto* mime = new QMimeData;
    mime->setImageData(picture);
    // A metafile: a drawing of the screen pixels, beside the image.
    if (format != 2) {
        const QByteArray svg = SvgOfImage(picture);
        if (!svg.isEmpty()) mime->setData(QStringLiteral("image/svg+xml"), svg);
    }
    clipboard->setMimeData(mime);
}

// ---------------------------------------------------------------- printing

void CPEContourView::OnFilePrint() {
    // Taken before the dialog opens, so the page shows the view as it was when the command was
    // given, even if it changes while the dialog is up.
    m_snapshot = CreateSnapshot();
    // The dialog keeps a bare pointer to the printer and outlives this method. The copy captured
    // by the connected lambda keeps the printer alive until then.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    auto* dlg = new QPrintDialog(printer.get(), this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // The picture fills a single page, so there is no range to choose.
    dlg->setOption(QAbstractPrintDialog::PrintPageRange, false);
    // qOverload picks the signal that carries the printer; QDialog has an accepted signal without
    // arguments as well.
    connect(dlg, qOverload<QPrinter*>(&QPrintDialog::accepted), this,
            [this, printer](QPrinter*) { PrintSnapshot(*printer, false); });
    dlg->open();
}

void CPEContourView::OnFilePrintPreview() {
    m_snapshot = CreateSnapshot();
    auto* dlg = new QPrintPreviewDialog(this);
    // The dialog is opened without blocking and outlives this call, so it frees itself when
    // closed.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    connect(dlg, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { PrintSnapshot(*printer, true); });
    dlg->open();
}

void CPEContourView::PrintSnapshot(QPrinter& printer, bool preview) {
    // Leaving on a null snapshot also keeps its zero width and height out of the divisions below.
    if (preview || m_snapshot.isNull()) return;
    QPainter painter;
    if (!painter.begin(&printer)) return;
    const int dpi = printer.resolution();
    const QRect page = printer.pageLayout().paintRectPixels(dpi);
    const QRect paper = printer.pageLayout().fullRectPixels(dpi);
    // 12.7 mm is half an inch: at 600 dpi the margin is 12.7 * 600 / 25.4 = 300 pixels.
    const int margin = static_cast<int>(kPrintMarginMm * dpi / 25.4);
    // Drawing starts at the corner of the printable area, so the strip the printer leaves free
    // already counts towards the margin. Of 300 pixels with 100 unprintable, 200 remain; with 350
    // unprintable the result is 0, not negative.
    const int mx = std::max(0, margin - (page.left() - paper.left()));
    const int my = std::max(0, margin - (page.top() - paper.top()));
    const double w = page.width() - 2.0 * mx, h = page.height() - 2.0 * my;
    // On a page smaller than its margins nothing is drawn, as the scale would be zero or negative.
    if (w > 0 && h > 0) {
        // The same scale both ways, from the top left of the margins.
        const double scale = std::min(w / m_snapshot.width(), h / m_snapshot.height());
        // The tighter direction sets the scale: a 1090 by 800 picture in an area of 4360 by 6400
        // could grow 4 times in width and 8 in height, so it is drawn at 4360 by 3200.
        painter.drawImage(QRectF(mx, my, m_snapshot.width() * scale, m_snapshot.height() * scale),
                          m_snapshot);
    }
    painter.end();
}
