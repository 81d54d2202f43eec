// The contour view: the main view of the current documents (and of the
// processed wave document), one quantity as a colour contour of time
// against range cells.
//
// It holds one CPEContourGraph, whose chart draws the axes, titles, grid
// and annotations, and lays three windows over the chart (legendwnd.h): the
// cells over the plot area, painted from a grid sized to that window's
// pixels and prepared lazily at its paint (PrepareGrid), the colour bar and
// the tick mask. The windows follow the plot area whenever the chart lays
// itself out anew, so the two layers stay aligned when the view is
// resized, zoomed or scrolled.
//
// Interaction: the readout of time, row and value under the mouse (in the
// profile and time-series selection modes), time markers ("|TP%d") and cell
// markers ("|RC%d") placed by clicks and removed by clicking on them, the
// zoom snapped to whole cells and passed on to the pane views, the popup
// menu with export, clipboard pictures and printing. The frame hears the
// view through its signals (peview.h); it tells the view the document's
// current profile with PostCurrentPositionChanged (2025).
//
// Workspace record: the graph's record (CPEGraph) and the quantity
// (int32). A view without a graph writes the record of a graph that has no
// chart (no state block) and its quantity, and reads such a record back
// as no graph, so that what it writes is what it reads.
#pragma once

#include <QImage>
#include <QPointer>
#include <cstdint>
#include <string>

#include "documents/charts/contourdata.h"
#include "documents/charts/legendwnd.h"
#include "documents/charts/pecontourgraph.h"
#include "documents/charts/peview.h"

class CBurstTSProcDoc;
class CContTSDoc;
class QPrinter;

// The contour view's workspace record, read before the view exists.
struct SContourViewRecord {
    bool hasGraph = false;
    std::vector<uint8_t> graph;  // the graph's record
    int32_t quantity = 0;
};

class CPEContourView : public CPEView {
    Q_OBJECT

  public:
    static constexpr const char* kClassName = "CPEContourView";
    static constexpr int kLevels = kContourLevels;
    // Status-bar texts of the grid's reads.
    static constexpr const char* kReadingRawText = "Reading raw profile data...  ";
    static constexpr const char* kReadingProcessedText = "Reading processed profile data...  ";
    // Commands of the toolbars "Profile" and "Wave spectrum".
    static constexpr unsigned kFirstProfileCommand = 33002, kLastProfileCommand = 33023;
    static constexpr unsigned kFirstSpectrumCommand = 33042, kLastSpectrumCommand = 33045;
    // The starting values of the export dialog: 152.4 x 101.6 mm.
    static constexpr double kExportWidth = 152.4, kExportHeight = 101.6;

    explicit CPEContourView(QWidget* parent = nullptr);
    ~CPEContourView() override;

    const char* GetRuntimeClassName() const override { return kClassName; }

    void OnInitialUpdate() override;
    // The graph, its three windows, its set-up and the first quantity.
    void CreateDefaultGraph();
    void OnUpdate(CView* sender, int64_t hint, void* object) override;
    // The grid for the contour window's client rectangle; false when there
    // is nothing to paint. Called by the contour window's paint.
    bool PrepareGrid(const RECT& rect);
    void SelectQuantity(int id);
    CPEContourGraph* GetContourGraph() const;

    bool OnCmdMsg(unsigned id) override;
    bool OnUpdateCmdUI(CCmdUI& ui) override;
    void OnQuantity(unsigned command);
    void OnUpdateQuantity(CCmdUI& ui);

    // Notification handlers.
    void OnChartHotSpot(CPEGraph* graph) override;
    void OnChartNotify3961(CPEGraph* graph, int controlId) override;
    void OnChartZoomIn(CPEGraph* graph) override;
    void OnChartZoomOut(CPEGraph* graph) override;
    void OnChartMouseMove(CPEGraph* graph) override;
    void OnChartClick(CPEGraph* graph) override;
    void OnChartMenuCommand(CPEGraph* graph) override;
    void OnChartHorzZoom(CPEGraph* graph) override;
    void OnChartVertZoom(CPEGraph* graph) override;
    void SnapZoomAndSync(CPEGraph* graph);
    // The scaling dialog set the chart's scales: the colour levels follow,
    // and the other views follow a zoom.
    void OnChartScalesApplied(CPEGraph& graph, double rightMin, double rightMax) override;

    // 2025: the document's current profile (or burst), posted by the frame.
    void PostCurrentPositionChanged(int index);
    void OnCurrentPositionChanged(int index);
    // 2030: the picture to the clipboard, posted by the view itself: 0 and 1
    // a metafile (an image and an SVG drawing of it), 2 a bitmap.
    void PostCopyToClipboard(int format);
    void OnCopyToClipboard(int format);
    // The export dialog's choices carried out (destination, format and
    // path as CPEExportDlg has them).
    void Export(int destination, int format, const std::string& path);
    void OnFilePrint();
    void OnFilePrintPreview();
    // The picture of the view as it shows now.
    QImage CreateSnapshot();
    // Draws the snapshot on a printer's page within margins of 12.7 mm,
    // keeping its shape; nothing in a print preview.
    void PrintSnapshot(QPrinter& printer, bool preview);

    void Serialize(CArchive& ar) override;
    static SContourViewRecord ParseRecord(CArchive& ar);
    bool ApplyRecord(const SContourViewRecord& record);

    // For the overlay windows and the tests.
    const CContourData& GetContourData() const { return m_data; }
    bool IsPaintingCells() const { return m_bPaintCells; }
    uint64_t GridGeneration() const { return m_gridGeneration; }
    const SVisibleRange& GetVisibleRange() const { return m_visibleRange; }
    CContourWnd* GetContourWnd() const { return m_contourWnd; }
    CLegendWnd* GetLegendWnd() const { return m_legendWnd; }
    CTickMaskWnd* GetTickMaskWnd() const { return m_tickMaskWnd; }
    int GetCurrentPositionMarker() const { return m_nCurrentMarker; }
    bool IsFullDataLoaded() const { return m_bFullData; }

  protected:
    void OnSize(int cx, int cy) override;

  private:
    // The document shown: a current document, or the processed wave document.
    CContTSDoc* GetCurrentDocument() const;
    CBurstTSProcDoc* GetWaveDocument() const;
    // A current document's file has one beam (three taken without a document).
    bool IsSingleBeam() const;
    // A graph through the factory with its three windows; null when the
    // chart window cannot be made.
    CPEContourGraph* CreateGraph();
    void PlaceWindows(bool repaintCells);
    void SetLevels(double zmin, double zmax);
    // The grid's axes from the document; false without one.
    bool SetupAxes();
    void SetupWaveRows(CBurstTSProcDoc& doc);
    void ClearCursor(CChartModel& chart, CPEGraph& graph);
    void ShowReadout(CPEGraph& graph, double x, double y, int point);
    void RunExportDialog();

    SVisibleRange m_visibleRange;
    // What the grid was last filled for.
    RECT m_cacheRect;
    double m_cacheColumns = 0.0;
    double m_cacheRows = 0.0;
    CSystemTime m_cacheStart;
    int m_cacheFirstRow = 0;
    CContourData m_data;
    QPointer<CContourWnd> m_contourWnd;
    QPointer<CLegendWnd> m_legendWnd;
    QPointer<CTickMaskWnd> m_tickMaskWnd;
    bool m_bRescale = false;
    bool m_bPaintCells = true;
    bool m_bZoomJustDone = false;
    bool m_bFullData = false;
    // The grid holds the data of the cached extent.
    bool m_bGridFilled = false;
    int m_nCurrentMarker = -1;
    QImage m_snapshot;
    uint64_t m_gridGeneration = 0;
    // The quantity of a view that has no graph (from its record).
    int32_t m_pendingQuantity = 0;
};
