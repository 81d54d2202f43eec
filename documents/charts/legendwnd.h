// The windows the contour view lays over its chart window: the colour bar
// at the chart's right edge (CLegendWnd), the cells over the plot area
// (CContourWnd) and a strip in the chart's colour just right of the plot
// area (CTickMaskWnd). They are children of the chart window and let the
// mouse through to it.
//
// The contour window asks its view to prepare the grid for its size at
// each paint, paints the cells into an image (redrawn only when the grid or
// its levels changed), and draws the graph's line annotations over them,
// whether or not cells were painted.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

#include "documents/charts/contourdata.h"

class CChartModel;
class CPEContourView;

class CLegendWnd : public QWidget {
  public:
    CLegendWnd(QWidget* chartWindow, CPEContourView* owner);

    // x = the chart's right edge less two average character widths, y =
    // plot top, two character widths wide, as high as the plot area.
    // Nothing when the chart's client area is empty.
    void PlaceBesideChart(CChartModel* chart, bool repaint);

    int AverageCharWidth() const { return m_charWidth; }
    int LineHeight() const { return m_lineHeight; }
    int Ascent() const { return m_ascent; }
    // The pixels of the levels 0 to 63 and, at 64, of missing values.
    static const uint32_t (&LevelPixels())[kContourLevels + 1];

  protected:
    void paintEvent(QPaintEvent* event) override;

    CPEContourView* m_owner;

  private:
    int m_charWidth = 0;
    int m_lineHeight = 0;
    int m_ascent = 0;
};

class CContourWnd : public CLegendWnd {
  public:
    CContourWnd(QWidget* chartWindow, CPEContourView* owner);

    // Over the plot area, inset by one pixel at the top left.
    void PlaceOnPlotArea(CChartModel* chart, bool repaint);
    // The cell layer at the window's size: the grid prepared by the view
    // and painted; a null image when nothing is painted.
    const QImage& RenderCells();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void DrawAnnotationLines(class QPainter& painter) const;

    QImage m_image;
    uint64_t m_generation = 0;
    bool m_painted = false;
};

class CTickMaskWnd : public QWidget {
  public:
    explicit CTickMaskWnd(QWidget* chartWindow);

    // Takes the chart's desk colour; x = plot right + 1, y = plot top, 10
    // pixels wide, the plot area's height + 1.
    void PlaceBesidePlotArea(CChartModel* chart, bool repaint);
    QColor Color() const { return m_color; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_color = Qt::white;
};
