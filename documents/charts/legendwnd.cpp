/*
 * Draws three transparent-to-mouse layers over a chart window: a colour bar, the contour cells
 * with the annotation lines, and a plain strip beside the plot area. Each layer starts with no
 * size and takes its place from the chart's current plot rectangle, so it must be placed again
 * when the chart's layout changes. The colour bar and the cells share one pixel table, which keeps
 * a level the same colour in both. The cell layer keeps its last image and repaints it only when
 * its size or the grid's generation changes.
 */
#include "documents/charts/legendwnd.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

#include "documents/charts/pecontourview.h"
#include "platform/base/saturate.h"
#include "platform/chart/render/chartwindow.h"

using namespace chart;

namespace {

constexpr int kTickMaskWidth = 10;

// A colour value 0x00BBGGRR.
QColor ColorOf(double value) {
    // Red sits in the low byte, so 0x00FF8000 (16744448) gives red 0, green 128 and blue 255.
    const auto c = static_cast<uint32_t>(SaturateCast<int64_t>(value));
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A window over the chart that paints only itself and lets the mouse
// through to the chart.
void SetUpOverlay(QWidget* w) {
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setAttribute(Qt::WA_NoSystemBackground);
    w->setFocusPolicy(Qt::NoFocus);
    // The layer has no area until its first placing, so nothing shows at a wrong position before
    // that.
    w->setGeometry(0, 0, 0, 0);
    w->show();
}

// Moves a window: with a repaint, or just shown where it is put.
void Place(QWidget* w, int x, int y, int width, int height, bool repaint) {
    // A plot area smaller than the margins taken off it can give a negative size, which becomes 0
    // here.
    w->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
    if (!w->isVisible()) w->show();
    if (repaint) w->update();
}

}  // namespace

// ---------------------------------------------------------------- legend

CLegendWnd::CLegendWnd(QWidget* chartWindow, CPEContourView* owner)
    : QWidget(chartWindow), m_owner(owner) {
    const QFontMetrics metrics(CChartWindow::ColorBarFont());
    m_charWidth = metrics.averageCharWidth();
    m_lineHeight = metrics.lineSpacing();
    m_ascent = metrics.ascent();
    SetUpOverlay(this);
}

// The table is built once, at the first call, and the returned reference stays valid. Its words
// are ARGB with blue in the low byte, the reverse of ColorOf: red 255, green 128, blue 0 is
// 0xFFFF8000. Full alpha lets the same words serve a premultiplied image unchanged.
const uint32_t (&CLegendWnd::LevelPixels())[kContourLevels + 1] {
    static const auto table = [] {
        struct Table {
            uint32_t pixels[kContourLevels + 1];
        } t{};
        const auto& palette = ContourPalette();
        for (int i = 0; i < kContourLevels; ++i) {
            const ContourRgb c = palette[static_cast<size_t>(i)];
            t.pixels[i] = 0xFF000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
        }
        t.pixels[kMissingLevel] = 0xFF000000u;  // black
        return t;
    }();
    return table.pixels;
}

// With a window 800 wide and a character width of 7 the bar starts at 786 and is 14 wide. When
// there is nothing to measure, the bar keeps its earlier place.
void CLegendWnd::PlaceBesideChart(CChartModel* chart, bool repaint) {
    QWidget* window = parentWidget();
    if (!chart || !window || window->width() <= 0 || window->height() <= 0) return;
    const ChartRect plot = chart->GetRect(kPlotAreaRect);
    Place(this, window->width() - 2 * m_charWidth, plot.top, 2 * m_charWidth,
          plot.bottom - plot.top, repaint);
}

void CLegendWnd::paintEvent(QPaintEvent*) {
    // A bar lower than two text lines stays unpainted.
    if (height() < 2 * m_lineHeight) return;
    QPainter painter(this);
    const auto& pixels = LevelPixels();
    for (const LegendBand& b : LegendBands(height()))
        painter.fillRect(QRect(0, b.top, width(), b.bottom - b.top),
                         QColor::fromRgba(pixels[b.level]));
}

// ---------------------------------------------------------------- cells

CContourWnd::CContourWnd(QWidget* chartWindow, CPEContourView* owner)
    : CLegendWnd(chartWindow, owner) {}

void CContourWnd::PlaceOnPlotArea(CChartModel* chart, bool repaint) {
    if (!chart) return;
    // A chart of no size has no plot area to cover.
    QWidget* window = parentWidget();
    // Unlike the colour bar, this layer shrinks to nothing here instead of keeping its old place.
    if (!window || window->width() <= 0 || window->height() <= 0) {
        Place(this, 0, 0, 0, 0, repaint);
        return;
    }
    const ChartRect plot = chart->GetRect(kPlotAreaRect);
    const int x = plot.left + 1, y = plot.top + 1;
    // For a plot from 50 to 450 the window starts at 51 and is 399 wide, so it ends at 449 and
    // leaves the edge pixels to the chart.
    Place(this, x, y, plot.right - x, plot.bottom - y, repaint);
}

// The result refers to the member image or to a static null image, so a later call can change what
// the caller holds. PrepareGrid must come before the generation is compared, or the image could be
// checked against a grid not yet brought up to date.
const QImage& CContourWnd::RenderCells() {
    static const QImage kNothing;
    m_painted = false;
    RECT r;
    r.right = width();
    r.bottom = height();
    if (!m_owner || !m_owner->PrepareGrid(r) || !m_owner->IsPaintingCells()) return kNothing;
    if (m_image.size() != size() || m_generation != m_owner->GridGeneration()) {
        m_image = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        // Pixels that PaintCells leaves alone stay transparent and let the chart show through.
        m_image.fill(Qt::transparent);
        m_owner->GetContourData().PaintCells(
            reinterpret_cast<uint32_t*>(m_image.bits()), width(), height(),
            static_cast<size_t>(m_image.bytesPerLine()) / 4, LevelPixels());
        m_generation = m_owner->GridGeneration();
    }
    m_painted = true;
    return m_image;
}

void CContourWnd::paintEvent(QPaintEvent*) {
    const QImage& cells = RenderCells();
    QPainter painter(this);
    if (m_painted) painter.drawImage(0, 0, cells);
    DrawAnnotationLines(painter);
}

// The lines are drawn here because the cells cover the plot area beneath this window.
void CContourWnd::DrawAnnotationLines(QPainter& painter) const {
    CPEGraph* graph = m_owner ? m_owner->GetFirstGraph() : nullptr;
    CChartModel* chart = graph ? graph->GetChart() : nullptr;
    if (!chart) return;
    const ChartRect plot = chart->GetRect(kPlotAreaRect);
    auto color = [chart](int id, int i) {
        // An element that is not written leaves 0, which is black.
        double c = 0;
        chart->GetElement(id, i, &c);
        return ColorOf(c);
    };
    for (int i = 0; i < graph->m_horzAnnotations.GetCount(); ++i) {
        double px = 0, py = 0, gx = 0, gy = 0;
        if (!chart->GetElement(kHorzLineAnnotation, i, &gy) ||
            !chart->ConvertCoordinates(0, px, py, gx, gy, false, false, true))
            continue;
        // Chart pixels become window pixels by taking off the same inset as in PlaceOnPlotArea: py
        // 120.4 with plot top 20 gives row 99.
        const int row = static_cast<int>(std::lround(py)) - (plot.top + 1);
        painter.setPen(QPen(color(kHorzLineAnnotationColor, i), 1));
        painter.drawLine(0, row, width(), row);
    }
    for (int i = 0; i < graph->m_vertAnnotations.GetCount(); ++i) {
        double px = 0, py = 0, gx = 0, gy = 0;
        if (!chart->GetElement(kVertLineAnnotation, i, &gx) ||
            !chart->ConvertCoordinates(0, px, py, gx, gy, false, false, true))
            continue;
        const int column = static_cast<int>(std::lround(px)) - (plot.left + 1);
        painter.setPen(QPen(color(kVertLineAnnotationColor, i), 1));
        painter.drawLine(column, 0, column, height());
    }
}

// ---------------------------------------------------------------- tick mask

CTickMaskWnd::CTickMaskWnd(QWidget* chartWindow) : QWidget(chartWindow) { SetUpOverlay(this); }

void CTickMaskWnd::PlaceBesidePlotArea(CChartModel* chart, bool repaint) {
    QWidget* window = parentWidget();
    if (!chart || !window || window->width() <= 0 || window->height() <= 0) return;
    // The colour is read only here, so a new desk colour shows after the next placing.
    m_color = ColorOf(chart->GetDouble(kDeskColor));
    const ChartRect plot = chart->GetRect(kPlotAreaRect);
    Place(this, plot.right + 1, plot.top, kTickMaskWidth, plot.bottom - plot.top + 1, repaint);
}

void CTickMaskWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
}
