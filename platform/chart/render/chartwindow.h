// The chart window on screen: a CChartModel drawn with QCustomPlot.
//
// A full re-initialise turns the model into the plot: the titles (title,
// subtitle and the lines under it), one axis rectangle per stacked axis, in
// their proportions, aligned by a margin group and sharing the x range;
// subsets as graphs (missing values as gaps, lone points as markers), or the
// z data as filled contour bands with their colour scale; the legend of each
// axis; then the overlay. A light one rebuilds
// only the overlay (cursor and line annotations), which lies on a layer of
// its own so that it is redrawn without the data. In date-time mode the x
// values are OLE dates, shown as UTC dates and times.
//
// The mouse gives the zoom box (left drag), clicks with hot spots and the
// cursor, and the popup menu (right button); each reaches the parent as a
// notification. Nothing here waits for a paint: printing and copying render
// directly.
#pragma once

#include <qcustomplot.h>

#include <QPointer>
#include <QRubberBand>
#include <memory>
#include <vector>

#include "platform/chart/chartmodel.h"

class QPrinter;

class CChartWindow : public QCustomPlot, public CChartHost {
  public:
    enum class ImageFormat { Png, Jpeg, Bmp, Svg, Pdf };

    // notify may be null; it hears the chart's notifications.
    CChartWindow(QWidget* parent, CChartParent* notify, int objectType, int controlId);
    ~CChartWindow() override;

    CChartModel& Model() { return m_model; }
    const CChartModel& Model() const { return m_model; }

    // CChartHost.
    void Reinitialize(bool full) override;
    void RebuildImage() override;
    void Invalidate() override;
    bool ConvertCoordinates(int axis, double& px, double& py, double& gx, double& gy, bool right,
                            bool top, bool toPixel) const override;
    void ShowCustomizeDialog() override;
    void ShowExportDialog() override;
    void ShowPrintDialog(bool fullPage) override;
    bool CopyTextToClipboard(const std::string& text) override;
    void MoveWindow(int x, int y, int width, int height, bool repaint) override;
    ChartPoint CursorPosition() const override;
    void DestroyWindow() override;

    // The picture at the given size (the window's size for 0).
    QPixmap RenderPixmap(int width = 0, int height = 0);
    // Writes the picture to a file; false, and no file left behind, when it
    // cannot be written.
    bool ExportImage(const QString& path, ImageFormat format, int width = 0, int height = 0);
    // The picture as an SVG drawing.
    QByteArray SvgBytes(int width, int height);
    // Draws the picture on a printer's page: the whole page, or the page's
    // width at the top of it.
    void PrintTo(QPrinter& printer, bool fullPage);
    static QString FormatSuffix(ImageFormat format);
    // The font of a colour bar laid over the chart; the room that
    // kColorBarSpace keeps at the right edge is two of its average character
    // widths.
    static QFont ColorBarFont();

    // The axis rectangles of the picture, top to bottom.
    int AxisRectCount() const { return static_cast<int>(m_axes.size()); }
    QCPAxisRect* AxisRectAt(int axis) const;
    // The plot key of an x value (seconds since 1970 in date-time mode).
    double ToKey(double x) const;
    double FromKey(double key) const;

    // The open dialogs, for tests.
    QDialog* OpenDialog() const { return m_dialog; }
    QMenu* OpenMenu() const { return m_menu; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct SubsetView {
        int subset = 0;
        bool right = false;
        QCPAbstractPlottable* plottable = nullptr;
    };
    struct AxisView {
        QCPAxisRect* rect = nullptr;
        int firstSubset = 0;
        int subsets = 0;
        int rightSubsets = 0;
        std::vector<SubsetView> views;
        QCPLegend* legend = nullptr;
    };

    void BuildPlot();
    void BuildAxis(int axis, AxisView& view, bool last);
    void WrapLegends();
    void AddSubset(AxisView& view, int subset, bool right, bool logScale, int method);
    // The z data drawn as filled bands on the first axis (kPlotContourColors).
    bool IsContourPlot() const;
    void AddContour(AxisView& view);
    void ApplyRanges();
    void BuildOverlay();
    void ClearOverlay();
    void AddVerticalLine(double x, const QString& text, QColor color, int type, bool cursor);
    // The point cursor: a square around the point.
    void AddCursorMarker(int subset, double x, double y, QColor color);
    void AddHorizontalLine(int axis, double y, const QString& text, QColor color, int type);
    void StoreLayout();
    void Notify(int code);
    int AxisAt(QPoint pos) const;
    bool FindNearestPoint(QPoint pos, int* subset, int* point) const;
    bool FindLineAnnotation(QPoint pos, int* type, int* index) const;
    void NotifyLayoutChanged();
    void MoveCursorTo(QPoint pos);
    void ZoomTo(const QRect& box);
    void ShowPopupMenu(QPoint pos);
    void OnDialogClosed(int notification);
    QFont LabelFont(double points) const;

    CChartModel m_model;
    CChartParent* m_notify;
    std::vector<AxisView> m_axes;
    std::vector<QCPAbstractItem*> m_overlay;
    QCPMarginGroup* m_marginGroup = nullptr;
    // The colour scale of a contour plot and what keeps it level with the plot.
    QCPColorScale* m_colorScale = nullptr;
    QCPMarginGroup* m_scaleMarginGroup = nullptr;
    QCPLayer* m_overlayLayer = nullptr;
    // The text table's line, drawn with the overlay; null when not shown.
    QCPTextElement* m_table = nullptr;
    // The plot area last reported to the parent.
    QRect m_notifiedArea;
    bool m_layoutNotifyPending = false;
    mutable bool m_layoutDirty = true;
    bool m_fullReplot = true;
    bool m_destroyed = false;
    // Zoom box and clicks.
    QRubberBand* m_rubberBand = nullptr;
    QPoint m_pressPos;
    bool m_leftDown = false;
    QPointer<QDialog> m_dialog;
    QPointer<QMenu> m_menu;
};
