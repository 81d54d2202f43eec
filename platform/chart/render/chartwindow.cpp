/*
 * Draws a chart model with QCustomPlot and turns mouse and menu actions into property changes and
 * notifications. BuildPlot creates the titles, stacked axes and plottables from the properties,
 * ApplyRanges then sets the scales and writes them back, and BuildOverlay adds annotations and
 * cursor on a layer of their own. A change of properties shows after Reinitialize, which builds
 * the objects, and RebuildImage, which draws them. Each layout stores the axis rectangles in the
 * model, where the parent and the zoom box read them. A parent may destroy the window while it
 * handles a notification, so code that goes on afterwards tests m_destroyed first.
 */
#include "platform/chart/render/chartwindow.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/saturate.h"
#include "platform/chart/render/chartdialogs.h"

using namespace chart;

namespace {

// Marks a break in the plotted data: QCustomPlot interrupts a line at a NaN value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 1970-01-01 as an OLE date.
constexpr double kOleUnixEpoch = 25569.0;
// A picture wider or higher than this is refused by ExportImage before anything is drawn.
constexpr int kMaxExportSide = 20000;
// Bounds the subsets handed to the axes and the rows of a contour, whatever count the model gives.
constexpr int kMaxSubsets = 4096;
// The reach of a click around a data point, in pixels; FindNearestPoint uses it as a radius.
constexpr int kHotSpotPixels = 8;
// The reach of a click on either side of an annotation line. It is smaller than that of a point,
// so that lines do not take the clicks around them.
constexpr int kLineHotSpotPixels = 3;
// The strip beside the plot area that a colour bar's parent may cover.
constexpr int kColorBarMaskPixels = 10;
// A press that moves no further than this, in x and y added together, stays a click; beyond it the
// zoom box starts.
constexpr int kDragPixels = 4;

// Goes through a 64-bit integer because a colour with its opacity byte set, such as 0xFF0000FF, is
// larger than a signed 32-bit integer can hold.
uint32_t ColorValue(double v) { return static_cast<uint32_t>(SaturateCast<int64_t>(v)); }

// A colour value 0x00BBGGRR.
QColor ColorOf(double v) {
    // Red is the lowest byte, the reverse of the usual RGB order: 0x000000FF is pure red and
    // 0x00FF0000 pure blue.
    uint32_t c = ColorValue(v);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A colour value with its opacity in the top byte.
QColor ColorWithAlpha(double v) {
    // An opacity byte of 0 gives a fully transparent colour, so a plain 0x00BBGGRR value passed
    // here would not show.
    uint32_t c = ColorValue(v);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, (c >> 24) & 0xFF);
}

struct LineStyle {
    Qt::PenStyle style;
    double width;
};

// The line types of the annotations, by their codes.
constexpr LineStyle kLineStyles[] = {
    {Qt::SolidLine, 1.0},   {Qt::DashLine, 1.0},       {Qt::DotLine, 1.0},
    {Qt::DashDotLine, 1.0}, {Qt::DashDotDotLine, 1.0}, {Qt::SolidLine, 2.0},
    {Qt::SolidLine, 3.0},   {Qt::DashLine, 2.0},       {Qt::DotLine, 1.0},
};

// A code outside the table gives the thin solid line, so a bad type still draws something.
QPen LinePen(QColor color, int type) {
    LineStyle s = kLineStyles[0];
    if (type >= 0 && type < static_cast<int>(std::size(kLineStyles))) s = kLineStyles[type];
    QPen pen(color, s.width, s.style);
    return pen;
}

// Subsets know fewer types than annotations do: code 3 is dash-dot for an annotation but solid
// here.
Qt::PenStyle SubsetLineStyle(int type) {
    switch (type) {
        case 1:
            return Qt::DashLine;
        case 2:
            return Qt::DotLine;
        default:
            return Qt::SolidLine;
    }
}

// A text's placement code: "|l", "|r", "|t", "|b" or "|c" before the text.
char Placement(QString& text) {
    // Takes the code off the text and returns it: "|bStart" returns 'b' and leaves "Start". A text
    // without a leading bar, or a bar alone, stays whole and returns 0. Any letter after the bar
    // is taken off, also one that the callers do not know.
    if (text.size() >= 2 && text[0] == QLatin1Char('|')) {
        char c = text[1].toLatin1();
        text.remove(0, 2);
        return c;
    }
    return 0;
}

// Dates and times as UTC, more or less detailed by the span shown, with no
// more ticks than their labels have room for side by side on the axis.
class CUtcDateTicker : public QCPAxisTickerDateTime {
  public:
    // The ticker reads axis keys as seconds since 1970, which is what ToKey makes of the OLE
    // dates.
    explicit CUtcDateTicker(QCPAxis* axis) : m_axis(axis) { setTimeZone(QTimeZone::utc()); }

  protected:
    // Called by the ticker while it lays out the ticks. It also chooses the label format, so
    // format and step follow the same span: seconds up to two hours, minutes up to three days,
    // beyond that the date alone.
    double getTickStep(const QCPRange& range) override {
        double span = range.size();
        if (span <= 2 * 3600.0)
            setDateTimeFormat(QStringLiteral("hh:mm:ss\nyyyy-MM-dd"));
        else if (span <= 3 * 86400.0)
            setDateTimeFormat(QStringLiteral("hh:mm\nyyyy-MM-dd"));
        else
            setDateTimeFormat(QStringLiteral("yyyy-MM-dd"));
        // The date ticker rounds to the time step closest to the one asked,
        // which can be the smaller one: fewer are asked until the labels
        // fit side by side.
        const int fit = LabelsThatFit();
        double step = 0.0;
        // A range can hold at most floor(span / step) + 1 ticks. For one day with a step of six
        // hours that is 4 + 1 = 5, accepted when five labels fit; when four fit, a smaller count
        // is tried. If no count satisfies the test, the step for a count of 1 is used.
        for (int count = std::max(fit - 1, 1); count >= 1; --count) {
            setTickCount(count);
            step = QCPAxisTickerDateTime::getTickStep(range);
            if (step <= 0.0 || std::floor(span / step) + 1 <= fit) break;
        }
        return step;
    }

  private:
    static constexpr int kMostTicks = 6;

    // The labels that have room side by side. The ticks are
    // laid out before the axis is, so the width is the one of the last
    // layout (the plot's own at the first).
    int LabelsThatFit() const {
        // Without an axis or a usable width the largest count is assumed; the next layout corrects
        // it.
        if (!m_axis) return kMostTicks + 1;
        int width = m_axis->axisRect() ? m_axis->axisRect()->width() : 0;
        if (width <= 0 && m_axis->parentPlot()) width = m_axis->parentPlot()->width();
        const QFontMetrics metrics(m_axis->tickLabelFont());
        // The widest line of every format is the date; one em between labels.
        const int label = metrics.horizontalAdvance(QStringLiteral("0000-00-00")) +
                          metrics.horizontalAdvance(QLatin1Char('M'));
        if (width <= 0 || label <= 0) return kMostTicks + 1;
        // With an axis 400 pixels wide and labels of 80 pixels, 5 fit. At least two are allowed on
        // a narrow axis, so that a span can still be read from it.
        return std::clamp(width / label, 2, kMostTicks + 1);
    }

    // The axis holds its ticker by a shared pointer, so the ticker could outlive it; the guarded
    // pointer turns null when the axis is deleted.
    QPointer<QCPAxis> m_axis;
};

// The smallest and largest value added so far. It starts inverted, so that the first value sets
// both ends and an empty range is not Valid. A NaN changes neither end, because comparisons with
// it are false.
struct Range {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void Add(double v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool Valid() const { return lo <= hi; }
};

// The smallest of 1, 2, 2.5, 5 and 10 times a power of ten at or above raw.
double NiceStep(double raw) {
    // raw must be positive for the logarithm. For raw 0.3 the magnitude is 0.1; 0.1, 0.2 and 0.25
    // are too small, so the step is 0.5.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (m * magnitude >= raw) return m * magnitude;
    return 10.0 * magnitude;
}

// The range a scale shows: fixed ends from the settings, the others from
// the data with a margin.
QCPRange ScaleRange(int mode, double min, double max, Range data, bool logScale) {
    // Values from 10 to 30 get a margin of 1 and show 9 to 31. A single value 5 has no span and
    // gets a margin of 1, so 4 to 6. On a log scale the margin is a factor, 10 to 1000 showing 8
    // to 1250, because subtracting could bring the lower end to zero.
    double lo = data.lo, hi = data.hi;
    if (data.Valid()) {
        double pad = (hi - lo) * 0.05;
        if (pad == 0.0) pad = std::max(std::fabs(hi) * 0.1, 1.0);
        if (logScale) {
            lo /= 1.25;
            hi *= 1.25;
        } else {
            lo -= pad;
            hi += pad;
        }
    } else {
        // Without data the ends stored in the properties are used, which are those of the last
        // range shown or set.
        lo = min;
        hi = max;
    }
    if (mode == kScaleModeMin || mode == kScaleModeMinMax) lo = min;
    if (mode == kScaleModeMax || mode == kScaleModeMinMax) hi = max;
    // The last tests run in this order so that each can rely on the one before: finite ends first,
    // then a positive lower end for a log scale (0 to 100 becomes 0.1 to 100), then an upper end
    // above the lower. The axis thus gets a range that it can draw.
    if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0.0, hi = 1.0;
    if (logScale && lo <= 0.0) lo = hi > 0.0 ? hi / 1000.0 : 0.1;
    if (logScale && hi <= lo) hi = lo * 10.0;
    if (hi <= lo) hi = lo + 1.0;
    return QCPRange(lo, hi);
}

}  // namespace

CChartWindow::CChartWindow(QWidget* parent, CChartParent* notify, int objectType, int controlId)
    : QCustomPlot(parent), m_model(objectType, controlId), m_notify(notify) {
    // The model reaches this window through its host pointer; the destructor takes it back.
    m_model.SetHost(this);
    // The legends are built by hand in BuildAxis, one per axis and with the listed subsets, so
    // plottables must not enter a legend by themselves.
    setAutoAddPlottableToLegend(false);
    setNoAntialiasingOnDrag(true);
    setPlottingHint(QCP::phCacheLabels, true);
    // A rebuilt image is shown at the next paint, never painted from within
    // the call that rebuilt it.
    setPlottingHint(QCP::phImmediateRefresh, false);
    // Cursor and annotations on a buffered layer of their own, so that a
    // light refresh redraws them alone.
    addLayer(QStringLiteral("annotations"), layer(QStringLiteral("legend")), QCustomPlot::limAbove);
    // The pointer is kept because each item of the overlay, and the table's text, is put on this
    // layer by it.
    m_overlayLayer = layer(QStringLiteral("annotations"));
    m_overlayLayer->setMode(QCPLayer::lmBuffered);
    // Connected before the first BuildPlot, since wrapping the legends there can already run a
    // layout.
    connect(this, &QCustomPlot::afterLayout, this, [this] { StoreLayout(); });
    // Without tracking, Qt reports moves only while a button is down, and the parent would get no
    // mouse position while the pointer just hovers.
    setMouseTracking(true);
    BuildPlot();
    ApplyRanges();
}

// The model must not call a window that is being taken apart, neither from the base destructor nor
// from the model's own.
CChartWindow::~CChartWindow() { m_model.SetHost(nullptr); }

// The key is the x value itself, or seconds since 1970 in date-time mode: the OLE date 25570 is
// one day after the epoch and gives 86400. Every x value passes here before it reaches an axis.
double CChartWindow::ToKey(double x) const {
    return m_model.GetInt(kDateTimeMode) ? (x - kOleUnixEpoch) * 86400.0 : x;
}

// The inverse of ToKey, for positions read from the screen: 86400 seconds give 25570 in date-time
// mode.
double CChartWindow::FromKey(double key) const {
    return m_model.GetInt(kDateTimeMode) ? key / 86400.0 + kOleUnixEpoch : key;
}

// Checks against the axes that are really built, which can lag behind the model's count until the
// next full Reinitialize.
QCPAxisRect* CChartWindow::AxisRectAt(int axis) const {
    if (axis < 0 || axis >= AxisRectCount()) return nullptr;
    return m_axes[axis].rect;
}

// The points are those at a size factor of 1. A label of 9 points at factor 1.5 has 13.5; factors
// beyond 0.25 to 4 are held at those ends.
QFont CChartWindow::LabelFont(double points) const {
    QFont f(QString::fromStdString(m_model.GetText(kLabelFont)));
    double factor = std::clamp(m_model.GetDouble(kFontSizeFactor), 0.25, 4.0);
    f.setPointSizeF(points * factor);
    return f;
}

// A full call builds plot, ranges and overlay anew; a light one replaces the overlay alone and
// keeps plottables and scales. Neither draws: RebuildImage must follow, and m_fullReplot tells it
// how much to redraw.
void CChartWindow::Reinitialize(bool full) {
    if (m_destroyed) return;
    if (full) {
        BuildPlot();
        ApplyRanges();
        // Set after the rebuild, because the axis rectangles are new and have no valid place until
        // the next layout; ConvertCoordinates looks at m_layoutDirty for this.
        m_fullReplot = true;
        m_layoutDirty = true;
    }
    ClearOverlay();
    BuildOverlay();
}

void CChartWindow::RebuildImage() {
    // A window of no size has no picture; the next size rebuilds it whole.
    if (m_destroyed) return;
    // The request is kept in m_fullReplot, so that a light refresh in between cannot lose it.
    if (width() <= 0 || height() <= 0) {
        m_fullReplot = true;
        return;
    }
    // After a resize the paint buffers have no valid contents, and the overlay layer cannot be
    // redrawn by itself. A full replot is then needed even if just the cursor moved.
    if (m_fullReplot || hasInvalidatedPaintBuffers()) {
        m_fullReplot = false;
        replot(rpRefreshHint);
    } else {
        m_overlayLayer->replot();
    }
}

void CChartWindow::Invalidate() { update(); }

// removeItem deletes the item, so the list must be emptied with it; it would otherwise hold
// dangling pointers.
void CChartWindow::ClearOverlay() {
    for (QCPAbstractItem* item : m_overlay) removeItem(item);
    m_overlay.clear();
}

// Takes the whole plot apart and builds it from the properties. The order matters: each list of
// raw pointers is emptied together with the objects it points to, rows are then added from top to
// bottom, and the axes are filled once all rectangles exist.
void CChartWindow::BuildPlot() {
    // Must come before clearItems, which would delete the same items and leave m_overlay with
    // pointers to be deleted again.
    ClearOverlay();
    clearItems();
    clearPlottables();
    m_axes.clear();
    plotLayout()->clear();
    // The colour scale was an element of the layout just cleared and is gone with it; AddContour
    // sets a new one if the chart is a contour.
    m_colorScale = nullptr;
    delete m_marginGroup;
    m_marginGroup = new QCPMarginGroup(this);
    // Stacked axes share one x axis and stand directly on each other.
    plotLayout()->setRowSpacing(0);

    QColor text = ColorOf(m_model.GetDouble(kTextColor));
    setBackground(QBrush(ColorOf(m_model.GetDouble(kDeskColor))));
    int row = 0;
    auto addTitle = [&](int id, double points, bool bold) {
        QString t = QString::fromStdString(m_model.GetText(id));
        // A blank title takes no row, so the plot gets its room.
        if (t.trimmed().isEmpty()) return;
        QFont f = LabelFont(points);
        if (id == kMainTitle) f.setFamily(QString::fromStdString(m_model.GetText(kMainTitleFont)));
        f.setBold(bold);
        auto* e = new QCPTextElement(this, t, f);
        e->setTextColor(text);
        plotLayout()->addElement(row++, 0, e);
    };
    addTitle(kMainTitle, 12.0, true);
    addTitle(kSubTitle, 9.0, false);
    // The lines under the subtitle, placed by their bars.
    const auto& lines = m_model.Texts(kMultiSubTitles);
    // At most eight lines are shown, so that a long list cannot push the plot out of the window.
    for (size_t i = 0; i < lines.size() && i < 8; ++i) {
        QString t = QString::fromStdString(lines[i]);
        // A text with no bars is centred like one with two, since the test below compares the two
        // flags. A lone "|" counts as a leading bar only, becomes empty and is skipped.
        const bool barBefore = t.startsWith(QLatin1Char('|'));
        const bool barAfter = t.size() > 1 && t.endsWith(QLatin1Char('|'));
        if (barBefore) t.remove(0, 1);
        if (barAfter) t.chop(1);
        if (t.trimmed().isEmpty()) continue;
        auto* e = new QCPTextElement(this, t, LabelFont(9.0));
        e->setTextColor(text);
        e->setTextFlags(barBefore == barAfter ? Qt::AlignCenter
                        : barBefore           ? Qt::AlignLeft | Qt::AlignVCenter
                                              : Qt::AlignRight | Qt::AlignVCenter);
        plotLayout()->addElement(row++, 0, e);
    }
    // The text table's line; its text comes with the overlay.
    m_table = nullptr;
    if (m_model.GetInt(kTableShow) && m_model.GetInt(kTableRows) > 0) {
        // The blank holds the height of a line until BuildOverlay puts in the text.
        m_table = new QCPTextElement(this, QStringLiteral(" "), LabelFont(8.0));
        m_table->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter);
        m_table->setTextColor(text);
        m_table->setMargins(QMargins(6, 0, 6, 0));
        // On the overlay layer a new text appears with a light refresh, without drawing the curves
        // again.
        m_table->setLayer(m_overlayLayer);
        plotLayout()->addElement(row++, 0, m_table);
    }

    int axes = m_model.AxisCount();
    int total = std::min(m_model.SubsetCount(), kMaxSubsets);
    const auto& perAxis = m_model.Numbers(kSubsetsPerAxis);
    const auto& proportions = m_model.Numbers(kAxisProportions);
    m_axes.resize(axes);
    int first = 0;
    for (int k = 0; k < axes; ++k) {
        AxisView& v = m_axes[k];
        // Without counts the single axis takes all subsets. Otherwise they are dealt out in order
        // and cut to what is left: counts of 2 and 3 with four subsets give the axes 0 to 1 and 2
        // to 3.
        int count = perAxis.empty() ? total : SaturateCast<int>(perAxis[k]);
        v.firstSubset = first;
        v.subsets = std::clamp(count, 0, total - first);
        first += v.subsets;
        // The right scale cannot take more subsets than the axis has; a count equal to that number
        // leaves the left scale without any.
        v.rightSubsets =
            std::clamp(SaturateCast<int>(m_model.AxisDouble(kRightSubsets, k)), 0, v.subsets);
        v.rect = new QCPAxisRect(this, true);
        plotLayout()->addElement(row + k, 0, v.rect);
        double weight = static_cast<size_t>(k) < proportions.size() ? proportions[k] : 1.0;
        // The negated test also catches NaN. A weight that is missing, zero, negative or not
        // finite counts as 1, so the axis does not vanish.
        if (!(weight > 0.0) || !std::isfinite(weight)) weight = 1.0;
        plotLayout()->setRowStretchFactor(row + k, weight);
    }
    // Title rows keep their own height.
    for (int r = 0; r < row; ++r) plotLayout()->setRowStretchFactor(r, 0.001);
    // All rectangles are in the layout by now. The last axis is the lowest and carries the x
    // labels for the whole stack.
    for (int k = 0; k < axes; ++k) BuildAxis(k, m_axes[k], k == axes - 1);
    WrapLegends();
    if (m_colorScale) {
        // Beside the plot, as high as its axis rectangle.
        plotLayout()->addElement(row, 1, m_colorScale);
        plotLayout()->setColumnStretchFactor(1, 0.001);
        delete m_scaleMarginGroup;
        m_scaleMarginGroup = new QCPMarginGroup(this);
        // Sharing the top and bottom margins keeps the ends of the colour scale level with those
        // of the plot, though their labels need different room.
        m_axes[0].rect->setMarginGroup(QCP::msTop | QCP::msBottom, m_scaleMarginGroup);
        m_colorScale->setMarginGroup(QCP::msTop | QCP::msBottom, m_scaleMarginGroup);
    }
}

// Sets up one stacked axis, with background, scales, labels and grid, then adds its plottables and
// its legend. It sets the scale types that ApplyRanges reads later.
void CChartWindow::BuildAxis(int axis, AxisView& view, bool last) {
    QCPAxisRect* rect = view.rect;
    // One group for all stacked axes: each gets the widest left and right margin, so that equal x
    // values lie exactly below each other.
    rect->setMarginGroup(QCP::msLeft | QCP::msRight, m_marginGroup);
    QColor text = ColorOf(m_model.GetDouble(kTextColor));
    int grid = m_model.GetInt(kGridLines);
    bool dates = m_model.GetInt(kDateTimeMode) != 0;

    if (m_model.GetInt(kGraphGradientStyle)) {
        QLinearGradient g(0, 0, 0, 1);
        if (m_model.GetInt(kGraphGradientDirection) == 0) g = QLinearGradient(0, 0, 1, 0);
        // The gradient runs from 0 to 1 over the rectangle, whatever its size, so a resize needs
        // no new brush. Direction 0 goes from left to right, any other from top to bottom.
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        g.setColorAt(0.0, ColorWithAlpha(m_model.GetDouble(kGraphGradientStart)));
        g.setColorAt(1.0, ColorWithAlpha(m_model.GetDouble(kGraphGradientEnd)));
        rect->setBackground(QBrush(g));
    } else {
        rect->setBackground(QBrush(ColorOf(m_model.GetDouble(kGraphBackColor))));
    }

    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* top = rect->axis(QCPAxis::atTop);
    QCPAxis* left = rect->axis(QCPAxis::atLeft);
    QCPAxis* right = rect->axis(QCPAxis::atRight);
    // Times stay linear even when the log type is set: their keys are seconds since 1970, zero or
    // negative up to that date.
    bool xLog = m_model.GetInt(kXScaleType) == kScaleTypeLog && !dates;
    if (dates)
        x->setTicker(QSharedPointer<QCPAxisTicker>(new CUtcDateTicker(x)));
    else if (xLog)
        x->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTickerLog));
    x->setScaleType(xLog ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    // Upper axes show no x labels, as they have the same range as the lowest one.
    x->setTickLabels(last);
    if (last) x->setLabel(QString::fromStdString(m_model.GetText(kXAxisLabel)));
    top->setVisible(false);

    bool leftLog = m_model.AxisDouble(kYScaleType, axis) == kScaleTypeLog;
    bool rightLog = m_model.AxisDouble(kRightScaleType, axis) == kScaleTypeLog;
    // Both value axes are set up alike; they differ in their scale type and in the property that
    // holds the label.
    auto setupValueAxis = [&](QCPAxis* a, bool log, int labelId) {
        if (log) a->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTickerLog));
        a->setScaleType(log ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
        a->setLabel(QString::fromStdString(m_model.AxisText(labelId, axis)));
        a->setTicks(m_model.AxisDouble(kShowAxisTicks, axis) != 0);
    };
    setupValueAxis(left, leftLog, kYAxisLabel);
    setupValueAxis(right, rightLog, kRightYAxisLabel);
    left->setVisible(m_model.AxisDouble(kShowYAxis, axis) != 0);
    // A colour bar's scale shows also before its data.
    bool colorBar = m_model.GetInt(kColorBarSpace) != 0;
    right->setVisible((view.rightSubsets > 0 || colorBar) &&
                      m_model.AxisDouble(kShowRightYAxis, axis) != 0);
    right->setTickLabels(true);
    if (colorBar) {
        // Moves the tick labels 13 pixels away from the plot, past the strip that the bar may
        // cover, with three pixels to spare.
        right->setTickLabelPadding(kColorBarMaskPixels + 3);
        // Two average characters of the bar's own font, and a little more, stay free outside the
        // labels.
        right->setPadding(2 * QFontMetrics(ColorBarFont()).averageCharWidth() + 4);
    }

    for (QCPAxis* a : {x, left, right}) {
        a->setLabelFont(LabelFont(9.0));
        a->setTickLabelFont(LabelFont(8.0));
        a->setLabelColor(text);
        a->setTickLabelColor(text);
        a->grid()->setPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
        a->grid()->setSubGridVisible(false);
    }
    x->grid()->setVisible(grid == 2 || grid == 3);
    left->grid()->setVisible(grid == 1 || grid == 3);
    right->grid()->setVisible(false);

    int method = SaturateCast<int>(m_model.AxisDouble(kPlottingMethod, axis));
    int rightMethod = SaturateCast<int>(m_model.AxisDouble(kPlottingMethodRight, axis));
    // A contour replaces the curves of the first axis. Returning here leaves view.views empty, so
    // there is no legend and no data point to hit, and ApplyRanges has to take the data ends of a
    // contour from the grid itself.
    if (axis == 0 && IsContourPlot()) {
        right->setVisible(false);
        AddContour(view);
        return;
    }
    for (int i = 0; i < view.subsets; ++i) {
        // The right subsets are the last ones of the axis: with five subsets and two on the right,
        // i = 3 and 4 go right. AddCursorMarker repeats this rule, so the two must change
        // together.
        bool onRight = i >= view.subsets - view.rightSubsets;
        AddSubset(view, view.firstSubset + i, onRight, onRight ? rightLog : leftLog,
                  onRight ? rightMethod : method);
    }

    // The legend of the axis lists its subsets that the legend list names.
    const auto& inLegend = m_model.Numbers(kSubsetsInLegend);
    std::vector<QCPAbstractPlottable*> listed;
    // The legend keeps the order of the subsets, not that of the list. A subset number in the list
    // that belongs to another axis is found there instead.
    for (const SubsetView& s : view.views)
        if (std::find(inLegend.begin(), inLegend.end(), static_cast<double>(s.subset)) !=
            inLegend.end())
            listed.push_back(s.plottable);
    if (!listed.empty()) {
        // The legend has to be in the layout before setLayer is called, because it belongs to no
        // plot until then and could not find a layer by name.
        auto* legend = new QCPLegend;
        rect->insetLayout()->addElement(legend, Qt::AlignTop | Qt::AlignRight);
        legend->setLayer(QStringLiteral("legend"));
        legend->setFont(LabelFont(7.5));
        legend->setTextColor(text);
        legend->setBrush(QBrush(QColor(255, 255, 255, 200)));
        legend->setBorderPen(QPen(QColor(128, 128, 128)));
        legend->setRowSpacing(0);
        legend->setMargins(QMargins(4, 2, 4, 2));
        view.legend = legend;
        for (QCPAbstractPlottable* p : listed)
            legend->addItem(new QCPPlottableLegendItem(legend, p));
    }
}

// Turns one subset into a plottable: first the points with their breaks, then the style, then a
// graph or a curve depending on the order of the x values. A second plottable may follow for
// points that stand alone.
void CChartWindow::AddSubset(AxisView& view, int subset, bool right, bool logScale, int method) {
    QCPAxis* keyAxis = view.rect->axis(QCPAxis::atBottom);
    QCPAxis* valueAxis = view.rect->axis(right ? QCPAxis::atRight : QCPAxis::atLeft);
    int points = m_model.PointCount();
    double nullY = m_model.GetDouble(kNullDataValue);
    double nullX = m_model.GetDouble(kNullDataValueX);
    double gap = m_model.GetDouble(kGapThreshold);

    // Keys and values with NaN where the line breaks: missing values, values
    // a log scale cannot show, and steps in x beyond the gap threshold.
    QVector<double> keys, values;
    keys.reserve(points + 16);
    values.reserve(points + 16);
    // NaN says that no point was taken yet, so nothing is inserted before the first one.
    double prevX = kNaN;
    bool sorted = true, breakNext = false;
    for (int p = 0; p < points; ++p) {
        double xv = m_model.XValue(subset, p);
        double yv = m_model.YValue(subset, p);
        // A point without an x has no place and is left out; the flag makes the line break there
        // instead of joining its neighbours.
        if (xv == nullX || !std::isfinite(xv)) {
            breakNext = true;
            continue;
        }
        // A missing y keeps its x with a NaN value, which breaks the line by itself.
        bool missing = yv == nullY || !std::isfinite(yv) || (logScale && yv <= 0.0);
        if (std::isfinite(prevX)) {
            if (xv < prevX) sorted = false;
            if (breakNext || (gap > 0.0 && xv - prevX > gap)) {
                // The break goes halfway between the neighbours, which keeps the keys in order:
                // with a threshold of 3, points at 1 and 5 get a NaN at 3. The midpoint is taken
                // before ToKey, in the units of the data.
                keys.push_back(ToKey(prevX + (xv - prevX) * 0.5));
                values.push_back(kNaN);
            }
        }
        breakNext = false;
        keys.push_back(ToKey(xv));
        values.push_back(missing ? kNaN : yv);
        prevX = xv;
    }

    // A subset beyond the end of the colour array is drawn in black.
    QColor color = ColorOf(m_model.Numbers(kSubsetColors).size() > static_cast<size_t>(subset)
                               ? m_model.Numbers(kSubsetColors)[subset]
                               : 0.0);
    double lineType = 0, pointSize = 3;
    m_model.GetElement(kSubsetLineTypes, subset, &lineType);
    m_model.GetElement(kSubsetPointSizes, subset, &pointSize);
    QPen pen(color, 1.0, SubsetLineStyle(SaturateCast<int>(lineType)));
    // The usual size 3 gives a marker of 4.5 pixels; the limits keep a marker visible and stop it
    // from covering the plot.
    double markerSize = std::clamp(pointSize * 1.5, 2.0, 20.0);
    bool lines = method != kPlotPoint;
    bool markers = method == kPlotPoint || method == kPlotPointsPlusLine;
    std::string name;
    if (!m_model.GetTextElement(kSubsetLabels, subset, &name)) name = "Subset";

    // A point with no neighbour to join gets a marker of its own.
    QVector<double> loneKeys, loneValues;
    // A line needs two neighbouring values, so for NaN, 4, NaN nothing would be seen. The other
    // methods draw something at each point anyway and need no such markers.
    if (method == kPlotLine) {
        for (int i = 0; i < keys.size(); ++i) {
            if (std::isnan(values[i])) continue;
            bool before = i > 0 && !std::isnan(values[i - 1]);
            bool after = i + 1 < keys.size() && !std::isnan(values[i + 1]);
            if (!before && !after) {
                loneKeys.push_back(keys[i]);
                loneValues.push_back(values[i]);
            }
        }
    }

    // Makes the plottable of the subset and also that of its lone points, so both have the same
    // colour, axes and kind.
    auto makeGraph = [&](const QVector<double>& k, const QVector<double>& v, bool withLine,
                         bool withMarkers) -> QCPAbstractPlottable* {
        QCPScatterStyle scatter(withMarkers ? QCPScatterStyle::ssDisc : QCPScatterStyle::ssNone,
                                color, color, markerSize);
        // A graph orders its points by key and would join x values that run backwards in the wrong
        // order. Such a subset becomes a curve, which joins points in the order of the index given
        // to each.
        if (sorted) {
            auto* g = new QCPGraph(keyAxis, valueAxis);
            QVector<QCPGraphData> data(k.size());
            for (int i = 0; i < k.size(); ++i) data[i] = QCPGraphData(k[i], v[i]);
            // True says that the data is already sorted, which holds here because no x was smaller
            // than the one before; the sort is saved.
            g->data()->set(data, true);
            g->setLineStyle(!withLine            ? QCPGraph::lsNone
                            : method == kPlotBar ? QCPGraph::lsImpulse
                                                 : QCPGraph::lsLine);
            g->setScatterStyle(scatter);
            g->setPen(pen);
            return g;
        }
        auto* c = new QCPCurve(keyAxis, valueAxis);
        QVector<QCPCurveData> data(k.size());
        for (int i = 0; i < k.size(); ++i) data[i] = QCPCurveData(i, k[i], v[i]);
        c->data()->set(data, true);
        c->setLineStyle(withLine ? QCPCurve::lsLine : QCPCurve::lsNone);
        c->setScatterStyle(scatter);
        c->setPen(pen);
        return c;
    };
    SubsetView sv;
    sv.subset = subset;
    sv.right = right;
    sv.plottable = makeGraph(keys, values, lines, markers);
    sv.plottable->setName(QString::fromStdString(name));
    sv.plottable->setAntialiased(false);
    view.views.push_back(sv);
    if (!loneKeys.isEmpty()) {
        // This plottable is not put into view.views, so the legend, the ranges and the search for
        // the nearest point meet the subset once. clearPlottables removes it with the others.
        QCPAbstractPlottable* lone = makeGraph(loneKeys, loneValues, false, true);
        lone->setName(QString::fromStdString(name));
        lone->setAntialiasedScatters(true);
    }
}

void CChartWindow::WrapLegends() {
    // A legend of more entries than its axis is high goes on in further
    // columns; the heights are known once the plot is laid out.
    bool any = false;
    // Without a legend of at least two entries the additional layout is saved.
    for (const AxisView& v : m_axes) any = any || (v.legend && v.legend->elementCount() > 1);
    if (!any || width() <= 0 || height() <= 0) return;
    // The rectangles have no real height until a layout has run, and the rows that fit depend on
    // it.
    updateLayout();
    for (const AxisView& v : m_axes) {
        QCPLegend* legend = v.legend;
        if (!legend || legend->itemCount() < 2) continue;
        const int itemHeight = std::max(legend->item(0)->minimumOuterSizeHint().height(), 1);
        const int space =
            v.rect->rect().height() - legend->margins().top() - legend->margins().bottom() - 8;
        // An axis 200 pixels high with margins of 2 and 2 leaves 188; entries 15 pixels high then
        // fit in 12 rows. At least one row is used, however low the axis is.
        const int rows = std::max(space / itemHeight, 1);
        if (legend->itemCount() <= rows) continue;
        legend->setWrap(rows);
        // Fills a column from top to bottom before the next begins; true also moves the entries
        // already there.
        legend->setFillOrder(QCPLayoutGrid::foRowsFirst, true);
    }
}

bool CChartWindow::IsContourPlot() const {
    // All three conditions are needed: a chart set to contour but still without z data goes the
    // usual way. The test for points also protects AddContour, which divides by their number.
    return SaturateCast<int>(m_model.AxisDouble(kPlottingMethod, 0)) == kPlotContourColors &&
           m_model.PointCount() > 0 && !m_model.Numbers(kZData).empty();
}

void CChartWindow::AddContour(AxisView& view) {
    // The grid: subset s is row s (its y), point p column p (its x), as a
    // regular grid between the first and the last row and column.
    const int points = m_model.PointCount();
    const auto& z = m_model.Numbers(kZData);
    // Only complete rows count: 1000 z values with 300 points a subset give three rows, and the
    // rest is not read. This keeps zAt within the array.
    const int rows = std::min({m_model.GetInt(kSubsets), kMaxSubsets,
                               static_cast<int>(z.size() / static_cast<size_t>(points))});
    // Without a row there is neither map nor colour scale; m_colorScale stays null and BuildPlot
    // adds no second column.
    if (rows < 1) return;
    const double nullZ = m_model.GetDouble(kNullDataValueZ);
    auto zAt = [&](int s, int p) {
        double v = z[static_cast<size_t>(s) * points + p];
        return v == nullZ || !std::isfinite(v) ? kNaN : v;
    };
    Range data;
    for (int s = 0; s < rows; ++s)
        for (int p = 0; p < points; ++p)
            if (double v = zAt(s, p); !std::isnan(v)) data.Add(v);

    // The bands: one colour a band, each kContourStep wide from the lowest
    // value (or the fixed z minimum); without a step, the range in even bands.
    std::vector<QColor> colors;
    for (double c : m_model.Numbers(kSubsetColors)) {
        // There are no more bands than rows, so colours left over from a larger chart are ignored.
        if (colors.size() >= static_cast<size_t>(rows)) break;
        colors.push_back(ColorOf(c));
    }
    // At least two bands are needed, as the places of the colour stops are divided by bands - 1.
    if (colors.size() < 2) colors = {QColor(0, 0, 143), QColor(143, 0, 0)};
    const int bands = static_cast<int>(colors.size());
    const int zMode = m_model.GetInt(kZScaleMode);
    double lo = data.Valid() ? data.lo : 0.0;
    if (zMode == kScaleModeMin || zMode == kScaleModeMinMax) lo = m_model.GetDouble(kZMin);
    double step = m_model.GetDouble(kContourStep);
    // A step that is zero, negative or not finite divides the range evenly: from 0 to 10 in five
    // bands each is 2 wide. If the range has no extent the step is 1, so the division by it below
    // stays valid.
    if (!(step > 0.0) || !std::isfinite(step)) {
        double hi = data.Valid() ? data.hi : lo + 1.0;
        if (zMode == kScaleModeMax || zMode == kScaleModeMinMax) hi = m_model.GetDouble(kZMax);
        step = hi > lo ? (hi - lo) / bands : 1.0;
    }
    if (!std::isfinite(lo)) lo = 0.0;

    QCPColorGradient gradient;
    gradient.clearColorStops();
    // With five bands the colours sit at 0, 0.25, 0.5, 0.75 and 1. The level count equals the
    // number of bands, so each band number meets exactly its own colour and no blend.
    for (int b = 0; b < bands; ++b) gradient.setColorStopAt(double(b) / (bands - 1), colors[b]);
    gradient.setLevelCount(bands);
    gradient.setColorInterpolation(QCPColorGradient::ciRGB);
    gradient.setNanHandling(QCPColorGradient::nhTransparent);

    // The cells hold band numbers of the grid refined by linear
    // interpolation, so that the bands follow the values between the grid
    // points; a cell next to a missing value is missing.
    const int kFine = 8;
    // Ten points give 9 x 8 + 1 = 73 cells, so that each data point falls on a cell. The limit of
    // 2048 bounds memory and time for a large grid.
    const int nx = points == 1 ? 1 : std::min((points - 1) * kFine + 1, 2048);
    const int ny = rows == 1 ? 1 : std::min((rows - 1) * kFine + 1, 2048);
    QCPAxis* keyAxis = view.rect->axis(QCPAxis::atBottom);
    QCPAxis* valueAxis = view.rect->axis(QCPAxis::atLeft);
    auto* map = new QCPColorMap(keyAxis, valueAxis);
    map->data()->setSize(nx, ny);
    map->data()->setRange(
        QCPRange(ToKey(m_model.XValue(0, 0)), ToKey(m_model.XValue(0, points - 1))),
        QCPRange(m_model.YValue(0, 0), m_model.YValue(rows - 1, 0)));
    for (int i = 0; i < nx; ++i) {
        // The place of the cell in units of points: two points give nine cells, and cell 4 lies at
        // 0.5, halfway between them. The minimum on the next line keeps the last cell from reading
        // past the last point.
        const double fp = nx == 1 ? 0.0 : double(i) * (points - 1) / (nx - 1);
        const int p0 = std::min(static_cast<int>(fp), points - 1),
                  p1 = std::min(p0 + 1, points - 1);
        const double tp = fp - p0;
        for (int j = 0; j < ny; ++j) {
            const double fs = ny == 1 ? 0.0 : double(j) * (rows - 1) / (ny - 1);
            const int s0 = std::min(static_cast<int>(fs), rows - 1),
                      s1 = std::min(s0 + 1, rows - 1);
            const double ts = fs - s0;
            // Weights the four surrounding values by their nearness. A NaN among them makes the
            // sum NaN even with a weight of zero, which is how missing values reach the cells
            // beside them.
            const double v = (1 - ts) * ((1 - tp) * zAt(s0, p0) + tp * zAt(s0, p1)) +
                             ts * ((1 - tp) * zAt(s1, p0) + tp * zAt(s1, p1));
            // With lo 0 and a step of 2, a value of 5 is in band 2. The upper end 10 would give
            // band 5 of five and is held at 4; values below lo fall into band 0.
            const double band =
                std::isnan(v) ? kNaN
                              : std::clamp(std::floor((v - lo) / step), 0.0, double(bands - 1));
            map->data()->setCell(i, j, band);
        }
    }
    map->setGradient(gradient);
    map->setDataRange(QCPRange(0.0, bands - 1));
    // Smoothing between cells would mix band numbers and show colours of bands that are not there.
    map->setInterpolate(false);
    map->setTightBoundary(false);
    map->setName(QStringLiteral("Contour"));

    // The scale is not tied to the map, because the map holds band numbers while the scale has to
    // show z values. It goes into the layout back in BuildPlot, after all axes are done.
    auto* scale = new QCPColorScale(this);
    scale->setType(QCPAxis::atRight);
    scale->setGradient(gradient);
    scale->setDataRange(QCPRange(lo, lo + step * (bands - 1)));
    scale->setBarWidth(14);
    QCPAxis* scaleAxis = scale->axis();
    scaleAxis->setLabel(QString::fromStdString(m_model.AxisText(kRightYAxisLabel, 0)));
    scaleAxis->setLabelFont(LabelFont(9.0));
    scaleAxis->setTickLabelFont(LabelFont(8.0));
    QColor text = ColorOf(m_model.GetDouble(kTextColor));
    scaleAxis->setLabelColor(text);
    scaleAxis->setTickLabelColor(text);
    m_colorScale = scale;
}

// Finds the data ends of each scale, combines them with the fixed ends and the zoom, and sets the
// axes. It must follow BuildPlot, as it uses the subset views and scale types made there.
void CChartWindow::ApplyRanges() {
    if (m_axes.empty()) return;
    bool zoomed = m_model.GetInt(kZoomed) != 0;
    double nullY = m_model.GetDouble(kNullDataValue);
    double nullX = m_model.GetDouble(kNullDataValueX);
    int points = m_model.PointCount();
    bool xLog = m_axes[0].rect->axis(QCPAxis::atBottom)->scaleType() == QCPAxis::stLogarithmic;

    Range xData;
    std::vector<Range> leftData(m_axes.size()), rightData(m_axes.size());
    for (size_t k = 0; k < m_axes.size(); ++k) {
        const AxisView& v = m_axes[k];
        bool leftLog = v.rect->axis(QCPAxis::atLeft)->scaleType() == QCPAxis::stLogarithmic;
        bool rightLog = v.rect->axis(QCPAxis::atRight)->scaleType() == QCPAxis::stLogarithmic;
        for (const SubsetView& s : v.views) {
            Range& r = s.right ? rightData[k] : leftData[k];
            bool log = s.right ? rightLog : leftLog;
            for (int p = 0; p < points; ++p) {
                double xv = m_model.XValue(s.subset, p);
                double yv = m_model.YValue(s.subset, p);
                // The x of a point counts even if its y is missing, so a gap at the end of a
                // series stays within the axis. Values that a log scale cannot show count on
                // neither axis.
                if (xv == nullX || !std::isfinite(xv) || (xLog && xv <= 0.0)) continue;
                xData.Add(xv);
                if (yv == nullY || !std::isfinite(yv) || (log && yv <= 0.0)) continue;
                r.Add(yv);
            }
        }
    }

    if (IsContourPlot()) {
        const int rows = std::min(m_model.GetInt(kSubsets), kMaxSubsets);
        // Visits the first and the last point: the step is points - 1, or 1 for a single point,
        // which would otherwise loop for ever. The rows below do the same.
        for (int p = 0; p < points; p += std::max(points - 1, 1)) xData.Add(m_model.XValue(0, p));
        for (int r = 0; r < rows; r += std::max(rows - 1, 1)) leftData[0].Add(m_model.YValue(r, 0));
    }

    // The x axis shows the data end to end, within the fixed ends. The
    // ranges shown without the zoom go back into the scale properties, so
    // that the layer reads the current scales there (fixing a scale keeps
    // the picture).
    int mode = m_model.GetInt(kXScaleMode);
    const bool dates = m_model.GetInt(kDateTimeMode) != 0;
    double lo = xData.Valid() ? xData.lo : m_model.GetDouble(kXMin);
    double hi = xData.Valid() ? xData.hi : m_model.GetDouble(kXMax);
    // A linear x axis of values (not times) ends its automatic ends on
    // whole steps of its ticks, so that no curve lies on the frame.
    if (xData.Valid() && !dates && !xLog && xData.hi > xData.lo) {
        // Data from 0.3 to 9.7 spans 9.4, a sixth of it is about 1.57, and the step becomes 2; the
        // axis then shows 0 to 10.
        const double step = NiceStep((xData.hi - xData.lo) / 6.0);
        lo = std::floor(lo / step) * step;
        hi = std::ceil(hi / step) * step;
    }
    // Fixed ends come after the rounding, so they are shown exactly as they were set.
    if (mode == kScaleModeMin || mode == kScaleModeMinMax) lo = m_model.GetDouble(kXMin);
    if (mode == kScaleModeMax || mode == kScaleModeMinMax) hi = m_model.GetDouble(kXMax);
    if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0.0, hi = 1.0;
    if (xLog && lo <= 0.0) lo = hi > 0.0 ? hi / 1000.0 : 0.1;
    if (!(hi > lo)) hi = xLog ? lo * 10.0 : lo + 1.0;
    m_model.SetDouble(kXMin, lo);
    m_model.SetDouble(kXMax, hi);
    QCPRange xr(lo, hi);
    double zoomLo = m_model.GetDouble(kZoomMinX), zoomHi = m_model.GetDouble(kZoomMaxX);
    // The zoom changes what is shown but not the stored scale, so undoing it needs no saved copy
    // of the old range.
    if (zoomed && zoomHi > zoomLo) xr = QCPRange(zoomLo, zoomHi);
    QCPRange keyRange(ToKey(xr.lower), ToKey(xr.upper));
    if (!(keyRange.upper > keyRange.lower)) keyRange.upper = keyRange.lower + 1.0;

    double zoomYLo = m_model.GetDouble(kZoomMinY), zoomYHi = m_model.GetDouble(kZoomMaxY);
    // A vertical zoom needs a single axis, as one pair of y ends cannot fit several scales. Equal
    // ends, such as the zeros ZoomTo stores, mean that y is not zoomed.
    bool zoomY = zoomed && m_axes.size() == 1 && zoomYHi > zoomYLo;
    for (size_t k = 0; k < m_axes.size(); ++k) {
        QCPAxisRect* rect = m_axes[k].rect;
        rect->axis(QCPAxis::atBottom)->setRange(keyRange);
        rect->axis(QCPAxis::atTop)->setRange(keyRange);
        int axis = static_cast<int>(k);
        QCPAxis* left = rect->axis(QCPAxis::atLeft);
        QCPAxis* right = rect->axis(QCPAxis::atRight);
        QCPRange leftRange =
            ScaleRange(SaturateCast<int>(m_model.AxisDouble(kYScaleMode, axis)),
                       m_model.AxisDouble(kYMin, axis), m_model.AxisDouble(kYMax, axis),
                       leftData[k], left->scaleType() == QCPAxis::stLogarithmic);
        QCPRange rightRange =
            ScaleRange(SaturateCast<int>(m_model.AxisDouble(kRightScaleMode, axis)),
                       m_model.AxisDouble(kRightMin, axis), m_model.AxisDouble(kRightMax, axis),
                       rightData[k], right->scaleType() == QCPAxis::stLogarithmic);
        // Written back in every scale mode. An automatic end is computed anew at the next call as
        // long as there is data, so the stored value does not freeze it.
        m_model.SetAxisDouble(kYMin, axis, leftRange.lower);
        m_model.SetAxisDouble(kYMax, axis, leftRange.upper);
        m_model.SetAxisDouble(kRightMin, axis, rightRange.lower);
        m_model.SetAxisDouble(kRightMax, axis, rightRange.upper);
        left->setRange(zoomY ? QCPRange(zoomYLo, zoomYHi) : leftRange);
        right->setRange(rightRange);
    }
}

// Adds the parts that a light refresh can change: table text, annotation lines and cursor. It
// expects an empty overlay, so ClearOverlay comes first.
void CChartWindow::BuildOverlay() {
    if (m_table) {
        std::string t;
        m_model.GetTextElement(kTableText, 0, &t);
        // An empty text becomes a blank, which keeps the line's height and so the place of the
        // plot.
        m_table->setText(t.empty() ? QStringLiteral(" ") : QString::fromStdString(t));
    }
    if (m_axes.empty()) return;
    if (m_model.GetInt(kShowAnnotations)) {
        bool texts = m_model.GetInt(kShowAnnotationText) != 0;
        auto element = [this](int id, int i, double fallback) {
            double v = fallback;
            m_model.GetElement(id, i, &v);
            return v;
        };
        auto textOf = [&](int id, int i) {
            std::string t;
            if (texts) m_model.GetTextElement(id, i, &t);
            return QString::fromStdString(t);
        };
        const auto& vert = m_model.Numbers(kVertLineAnnotation);
        // The arrays come from the caller; the bound keeps a very long one from filling the layer
        // with items. FindLineAnnotation has the same bound, so what is drawn and what can be hit
        // agree.
        for (size_t i = 0; i < vert.size() && i < 4096; ++i) {
            int n = static_cast<int>(i);
            if (element(kVertLineAnnotationFlag, n, 1) == 0) continue;
            AddVerticalLine(vert[i], textOf(kVertLineAnnotationText, n),
                            ColorOf(element(kVertLineAnnotationColor, n, 0)),
                            SaturateCast<int>(element(kVertLineAnnotationType, n, 0)), false);
        }
        const auto& horz = m_model.Numbers(kHorzLineAnnotation);
        for (size_t i = 0; i < horz.size() && i < 4096; ++i) {
            int n = static_cast<int>(i);
            if (element(kHorzLineAnnotationFlag, n, 1) == 0) continue;
            int axis = SaturateCast<int>(element(kHorzLineAnnotationAxis, n, 0));
            // A line for an axis that the chart does not have is left out, not moved to another
            // one; AddHorizontalLine uses the index unchecked.
            if (axis < 0 || axis >= AxisRectCount()) continue;
            AddHorizontalLine(axis, horz[i], textOf(kHorzLineAnnotationText, n),
                              ColorOf(element(kHorzLineAnnotationColor, n, 0)),
                              SaturateCast<int>(element(kHorzLineAnnotationType, n, 0)));
        }
    }
    // The chart's own cursor.
    int mode = m_model.GetInt(kCursorMode);
    int subset = m_model.GetInt(kCursorSubset), point = m_model.GetInt(kCursorPoint);
    // The cursor may still point into older, longer data, so both indices are checked before any
    // value is read.
    if (mode != kCursorModeNone && subset >= 0 && subset < m_model.SubsetCount() && point >= 0 &&
        point < m_model.PointCount()) {
        QColor c = ColorOf(m_model.GetDouble(kTextColor));
        double xv = m_model.XValue(subset, point);
        double yv = m_model.YValue(subset, point);
        if (mode == kCursorModePoint) {
            // The point itself is marked, on the scale of its side.
            if (yv != m_model.GetDouble(kNullDataValue)) AddCursorMarker(subset, xv, yv, c);
            return;
        }
        AddVerticalLine(xv, QString(), c, kLineDash, true);
        // The vertical-line mode stops at the line above. A mode below it adds a horizontal line
        // through the point, on the axis that holds the subset.
        if (mode < kCursorModeVertLine && yv != m_model.GetDouble(kNullDataValue)) {
            for (size_t k = 0; k < m_axes.size(); ++k) {
                const AxisView& v = m_axes[k];
                if (subset >= v.firstSubset && subset < v.firstSubset + v.subsets)
                    AddHorizontalLine(static_cast<int>(k), yv, QString(), c, kLineDash);
            }
        }
    }
}

// Looks for the axis whose subsets include the given one and puts a square there; a subset that no
// axis holds gets no marker.
void CChartWindow::AddCursorMarker(int subset, double x, double y, QColor color) {
    for (const AxisView& v : m_axes) {
        if (subset < v.firstSubset || subset >= v.firstSubset + v.subsets) continue;
        const bool right = subset >= v.firstSubset + v.subsets - v.rightSubsets;
        auto* marker = new QCPItemTracer(this);
        marker->setLayer(m_overlayLayer);
        marker->setClipAxisRect(v.rect);
        // An item starts out on the axes of the first rectangle, so the position has to be given
        // those of this one, or the marker would appear in the wrong plot.
        marker->position->setAxes(v.rect->axis(QCPAxis::atBottom),
                                  v.rect->axis(right ? QCPAxis::atRight : QCPAxis::atLeft));
        marker->position->setAxisRect(v.rect);
        marker->position->setCoords(ToKey(x), y);
        marker->setStyle(QCPItemTracer::tsSquare);
        marker->setSize(9);
        marker->setPen(QPen(color, 1.5));
        marker->setBrush(Qt::NoBrush);
        m_overlay.push_back(marker);
    }
}

// Draws one line in each stacked axis, which together look like a single line through the whole
// chart, and at most one label.
void CChartWindow::AddVerticalLine(double x, const QString& textIn, QColor color, int type,
                                   bool cursor) {
    double key = ToKey(x);
    // A missing or endless x has no place on the axis.
    if (!std::isfinite(key)) return;
    for (const AxisView& v : m_axes) {
        auto* line = new QCPItemStraightLine(this);
        line->setLayer(m_overlayLayer);
        line->setClipAxisRect(v.rect);
        for (QCPItemPosition* p : {line->point1, line->point2}) {
            p->setAxes(v.rect->axis(QCPAxis::atBottom), v.rect->axis(QCPAxis::atLeft));
            p->setAxisRect(v.rect);
            // x follows the scale while y is a share of the rectangle, 0 at the top and 1 at the
            // bottom. The line thus fills the height whatever the y range is and stays right after
            // a zoom.
            p->setTypeX(QCPItemPosition::ptPlotCoords);
            p->setTypeY(QCPItemPosition::ptAxisRectRatio);
        }
        line->point1->setCoords(key, 0.0);
        line->point2->setCoords(key, 1.0);
        line->setPen(LinePen(color, type));
        m_overlay.push_back(line);
    }
    QString text = textIn;
    // Taken off before the empty test, so a text that is only a placement code gives no label.
    char where = Placement(text);
    if (cursor || text.isEmpty()) return;
    bool bottom = where == 'b';
    // A label at the bottom belongs to the lowest axis; any other stands at the top of the first
    // one.
    const AxisView& v = bottom ? m_axes.back() : m_axes.front();
    auto* label = new QCPItemText(this);
    label->setLayer(m_overlayLayer);
    label->setClipAxisRect(v.rect);
    label->position->setAxes(v.rect->axis(QCPAxis::atBottom), v.rect->axis(QCPAxis::atLeft));
    label->position->setAxisRect(v.rect);
    label->position->setTypeX(QCPItemPosition::ptPlotCoords);
    label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    label->position->setCoords(key, bottom ? 1.0 : 0.0);
    label->setPositionAlignment((bottom ? Qt::AlignBottom : Qt::AlignTop) | Qt::AlignLeft);
    label->setText(text);
    label->setColor(color);
    // The size is a percentage of 8 points, 150 giving 12, and LabelFont then applies the chart's
    // own factor to it.
    label->setFont(
        LabelFont(8.0 * std::clamp(m_model.GetDouble(kAnnotationTextSize), 10.0, 400.0) / 100.0));
    label->setPadding(QMargins(3, 1, 3, 1));
    m_overlay.push_back(label);
}

// The axis must be a valid index into m_axes. The y value is read on the left scale, and the line
// spans the width as a share of the rectangle, so it does not depend on the x range.
void CChartWindow::AddHorizontalLine(int axis, double y, const QString& textIn, QColor color,
                                     int type) {
    const AxisView& v = m_axes[axis];
    QCPAxis* valueAxis = v.rect->axis(QCPAxis::atLeft);
    // Zero and negative values have no place on a log scale.
    if (!std::isfinite(y) || (valueAxis->scaleType() == QCPAxis::stLogarithmic && y <= 0.0)) return;
    auto* line = new QCPItemStraightLine(this);
    line->setLayer(m_overlayLayer);
    line->setClipAxisRect(v.rect);
    for (QCPItemPosition* p : {line->point1, line->point2}) {
        p->setAxes(v.rect->axis(QCPAxis::atBottom), valueAxis);
        p->setAxisRect(v.rect);
        p->setTypeX(QCPItemPosition::ptAxisRectRatio);
        p->setTypeY(QCPItemPosition::ptPlotCoords);
    }
    line->point1->setCoords(0.0, y);
    line->point2->setCoords(1.0, y);
    line->setPen(LinePen(color, type));
    m_overlay.push_back(line);
    QString text = textIn;
    char where = Placement(text);
    if (text.isEmpty()) return;
    // The text stands at the right end unless its code is 'l'. Its lower edge is on the line, so
    // it is written above it.
    bool atLeft = where == 'l';
    auto* label = new QCPItemText(this);
    label->setLayer(m_overlayLayer);
    label->setClipAxisRect(v.rect);
    label->position->setAxes(v.rect->axis(QCPAxis::atBottom), valueAxis);
    label->position->setAxisRect(v.rect);
    label->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
    label->position->setTypeY(QCPItemPosition::ptPlotCoords);
    label->position->setCoords(atLeft ? 0.0 : 1.0, y);
    label->setPositionAlignment(Qt::AlignBottom | (atLeft ? Qt::AlignLeft : Qt::AlignRight));
    label->setText(text);
    // A light line keeps a readable text.
    label->setColor(color.lightness() > 150 ? QColor(96, 96, 96) : color);
    label->setFont(
        LabelFont(7.5 * std::clamp(m_model.GetDouble(kAnnotationTextSize), 10.0, 400.0) / 100.0));
    label->setPadding(QMargins(3, 0, 3, 0));
    m_overlay.push_back(label);
}

// Runs after every layout, also those made for an export. Callers that draw at another size must
// therefore lay out again afterwards, or the model would keep the rectangles of the picture.
void CChartWindow::StoreLayout() {
    m_layoutDirty = false;
    QRect all;
    for (size_t k = 0; k < m_axes.size(); ++k) {
        QRect r = m_axes[k].rect->rect();
        all = all.united(r);
        // Right and bottom are stored as the first pixel outside. QRect::right() would be one
        // less: left 50 and width 400 give 450 here, not 449.
        double rect[4] = {double(r.left()), double(r.top()), double(r.left() + r.width()),
                          double(r.top() + r.height())};
        m_model.SetAxisArray(kAxisRect, static_cast<int>(k), rect, 4);
    }
    // Axes that existed before and are gone now lose their rectangles, so no old ones can be read.
    for (int k = static_cast<int>(m_axes.size()); k < kMaxAxes; ++k)
        m_model.SetAxisArray(kAxisRect, k, nullptr, 0);
    m_model.SetArray(kPlotAreaRect,
                     {double(all.left()), double(all.top()), double(all.left() + all.width()),
                      double(all.top() + all.height())});
    if (all != m_notifiedArea) NotifyLayoutChanged();
}

void CChartWindow::NotifyLayoutChanged() {
    // Reported after the layout that moved it, once the event loop runs: an
    // export lays the picture out at its own size and back again, and the
    // parent must not move its windows in between.
    if (m_layoutNotifyPending || !m_notify) return;
    m_layoutNotifyPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_layoutNotifyPending = false;
            ChartRect r = m_model.GetRect(kPlotAreaRect);
            QRect area(r.left, r.top, r.Width(), r.Height());
            // Compared again at delivery: if the layout went to an export size and came back, the
            // area is the old one and the parent hears nothing. The old area is replaced before
            // Notify, so that a layout caused by the parent is compared with the new one.
            if (area == m_notifiedArea) return;
            m_notifiedArea = area;
            Notify(kNotifyLayoutChanged);
        },
        Qt::QueuedConnection);
}

// Converts in the direction that toPixel gives: gx and gy are read and px and py written, or the
// other way round. It returns false and writes nothing for an axis that does not exist.
bool CChartWindow::ConvertCoordinates(int axis, double& px, double& py, double& gx, double& gy,
                                      bool right, bool top, bool toPixel) const {
    if (axis < 0 || axis >= AxisRectCount()) return false;
    // After a resize or a rebuild the rectangles are out of date until the next layout, so it is
    // done now; it ends in StoreLayout, which clears the flag.
    if (m_layoutDirty) const_cast<CChartWindow*>(this)->updateLayout();
    QCPAxisRect* rect = m_axes[axis].rect;
    QCPAxis* keyAxis = rect->axis(top ? QCPAxis::atTop : QCPAxis::atBottom);
    QCPAxis* valueAxis = rect->axis(right ? QCPAxis::atRight : QCPAxis::atLeft);
    if (toPixel) {
        px = keyAxis->coordToPixel(ToKey(gx));
        py = valueAxis->coordToPixel(gy);
    } else {
        gx = FromKey(keyAxis->pixelToCoord(px));
        gy = valueAxis->pixelToCoord(py);
    }
    return true;
}

// The parent runs within this call and may destroy the window. The object then lives until the
// event loop deletes it, but a caller must test m_destroyed before it goes on.
void CChartWindow::Notify(int code) {
    if (m_notify && !m_destroyed) m_notify->OnChartNotify(m_model, code);
}

// Titles, labels and margins belong to no axis and give -1.
int CChartWindow::AxisAt(QPoint pos) const {
    for (size_t k = 0; k < m_axes.size(); ++k)
        if (m_axes[k].rect->rect().contains(pos)) return static_cast<int>(k);
    return -1;
}

// Looks at the subsets of the axis under the mouse and measures in pixels, so the reach is the
// same at any zoom. The results are written only when a point is found.
bool CChartWindow::FindNearestPoint(QPoint pos, int* subset, int* point) const {
    int axis = AxisAt(pos);
    if (axis < 0) return false;
    const AxisView& v = m_axes[axis];
    double nullY = m_model.GetDouble(kNullDataValue);
    // One more than 8 x 8, as the comparison below is strict: a point exactly 8 pixels away has 64
    // and still counts.
    double best = kHotSpotPixels * kHotSpotPixels + 1;
    bool found = false;
    for (const SubsetView& s : v.views) {
        QCPAxis* keyAxis = v.rect->axis(QCPAxis::atBottom);
        QCPAxis* valueAxis = v.rect->axis(s.right ? QCPAxis::atRight : QCPAxis::atLeft);
        for (int p = 0; p < m_model.PointCount(); ++p) {
            double yv = m_model.YValue(s.subset, p);
            if (yv == nullY || !std::isfinite(yv)) continue;
            double dx = keyAxis->coordToPixel(ToKey(m_model.XValue(s.subset, p))) - pos.x();
            // Points too far in x are dropped before the y is converted, which is most of the work
            // saved in a long series.
            if (std::fabs(dx) > kHotSpotPixels) continue;
            double dy = valueAxis->coordToPixel(yv) - pos.y();
            double d = dx * dx + dy * dy;
            // At equal distance the point found first is kept, that of the lower subset.
            if (d < best) {
                best = d;
                *subset = s.subset;
                *point = p;
                found = true;
            }
        }
    }
    return found;
}

// Vertical lines are tried before horizontal ones, so a click where two cross reports the
// vertical. Hidden lines are passed over, and so are horizontal lines of other axes.
bool CChartWindow::FindLineAnnotation(QPoint pos, int* type, int* index) const {
    int axis = AxisAt(pos);
    if (axis < 0 || !m_model.GetInt(kShowAnnotations)) return false;
    const AxisView& v = m_axes[axis];
    // A line without a flag of its own counts as shown, as it does in BuildOverlay.
    auto shown = [this](int flagId, int i) {
        double flag = 1;
        m_model.GetElement(flagId, i, &flag);
        return flag != 0;
    };
    QCPAxis* keyAxis = v.rect->axis(QCPAxis::atBottom);
    const auto& vert = m_model.Numbers(kVertLineAnnotation);
    for (size_t i = 0; i < vert.size() && i < 4096; ++i) {
        int n = static_cast<int>(i);
        double px = keyAxis->coordToPixel(ToKey(vert[i]));
        if (shown(kVertLineAnnotationFlag, n) && std::fabs(px - pos.x()) <= kLineHotSpotPixels) {
            *type = kHotSpotVertLineAnnotation;
            *index = n;
            return true;
        }
    }
    QCPAxis* valueAxis = v.rect->axis(QCPAxis::atLeft);
    const auto& horz = m_model.Numbers(kHorzLineAnnotation);
    for (size_t i = 0; i < horz.size() && i < 4096; ++i) {
        int n = static_cast<int>(i);
        double on = 0;
        m_model.GetElement(kHorzLineAnnotationAxis, n, &on);
        if (on != axis || !shown(kHorzLineAnnotationFlag, n)) continue;
        if (std::fabs(valueAxis->coordToPixel(horz[i]) - pos.y()) <= kLineHotSpotPixels) {
            *type = kHotSpotHorzLineAnnotation;
            *index = n;
            return true;
        }
    }
    return false;
}

// Moves the cursor along its own subset to the point nearest in x; the height of the click plays
// no part.
void CChartWindow::MoveCursorTo(QPoint pos) {
    int subset = m_model.GetInt(kCursorSubset);
    if (subset < 0 || subset >= m_model.SubsetCount() || m_axes.empty()) return;
    // The first axis serves for a click in any of them, because all have the same x range and the
    // same margins.
    QCPAxis* keyAxis = m_axes[0].rect->axis(QCPAxis::atBottom);
    double x = FromKey(keyAxis->pixelToCoord(pos.x()));
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int p = 0; p < m_model.PointCount(); ++p) {
        double d = std::fabs(m_model.XValue(subset, p) - x);
        // A point whose x is NaN never passes this comparison, so the cursor cannot land on it.
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    if (best < 0) return;
    m_model.SetInt(kCursorPoint, best);
    // The curves did not change, so the overlay alone is built and drawn again.
    Reinitialize(false);
    RebuildImage();
}

// Turns a box in pixels into zoom ends. They are read with the ranges shown at present, so zooming
// within a zoom works, and must be read before Reinitialize changes the axes.
void CChartWindow::ZoomTo(const QRect& box) {
    int allow = m_model.GetInt(kAllowZoom);
    if (allow <= 0 || m_axes.empty() || box.width() < 2) return;
    // A box whose centre is in no axis uses the first one; for x this makes no difference.
    int axis = std::max(AxisAt(box.center()), 0);
    QCPAxisRect* rect = m_axes[axis].rect;
    double x0 = FromKey(rect->axis(QCPAxis::atBottom)->pixelToCoord(box.left()));
    double x1 = FromKey(rect->axis(QCPAxis::atBottom)->pixelToCoord(box.right()));
    m_model.SetDouble(kZoomMinX, std::min(x0, x1));
    m_model.SetDouble(kZoomMaxX, std::max(x0, x1));
    if (allow >= 2 && m_axes.size() == 1 && box.height() >= 2) {
        double y0 = rect->axis(QCPAxis::atLeft)->pixelToCoord(box.bottom());
        double y1 = rect->axis(QCPAxis::atLeft)->pixelToCoord(box.top());
        m_model.SetDouble(kZoomMinY, std::min(y0, y1));
        m_model.SetDouble(kZoomMaxY, std::max(y0, y1));
    } else {
        // The zeros clear the y ends of an earlier zoom, which would otherwise be applied again.
        m_model.SetDouble(kZoomMinY, 0.0);
        m_model.SetDouble(kZoomMaxY, 0.0);
    }
    m_model.SetInt(kZoomed, 1);
    Reinitialize(true);
    RebuildImage();
    // Sent after the picture is rebuilt, so the parent finds the new ranges in the model.
    Notify(kNotifyZoomIn);
}

// The base class is not called, so its own dragging and selecting stay out of the way of the zoom
// box and the clicks.
void CChartWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_leftDown = true;
        m_pressPos = event->pos();
    } else if (event->button() == Qt::RightButton) {
        Notify(kNotifyRightButton);
    }
}

void CChartWindow::mouseMoveEvent(QMouseEvent* event) {
    QPoint pos = event->pos();
    // Stored before the notification, which carries no position of its own.
    m_model.SetArray(kLastMouseMove, {double(pos.x()), double(pos.y())});
    if (m_leftDown && m_model.GetInt(kAllowZoom) > 0 &&
        (pos - m_pressPos).manhattanLength() > kDragPixels) {
        if (!m_rubberBand) m_rubberBand = new QRubberBand(QRubberBand::Rectangle, this);
        QRect box = QRect(m_pressPos, pos).normalized();
        // A zoom of the x range alone spans the whole height of the axes.
        if (!(m_model.GetInt(kAllowZoom) >= 2 && m_axes.size() == 1)) {
            ChartRect all = m_model.GetRect(kPlotAreaRect);
            box.setTop(all.top);
            // The stored bottom is the first pixel outside, while a QRect names its last pixel,
            // hence the 1.
            box.setBottom(all.bottom - 1);
        }
        m_rubberBand->setGeometry(box);
        m_rubberBand->show();
    }
    Notify(kNotifyMouseMove);
}

void CChartWindow::mouseReleaseEvent(QMouseEvent* event) {
    QPoint pos = event->pos();
    if (event->button() == Qt::LeftButton && m_leftDown) {
        m_leftDown = false;
        // The visible box is the sign that the press became a drag; a press that moved too little
        // goes on as a click below.
        bool dragged = m_rubberBand && m_rubberBand->isVisible();
        if (m_rubberBand) m_rubberBand->hide();
        if (dragged) {
            ZoomTo(QRect(m_pressPos, pos).normalized());
            // The button that ended the box goes up as any other.
            if (!m_destroyed) Notify(kNotifyClick);
            return;
        }
        m_model.SetArray(kLastMouseMove, {double(pos.x()), double(pos.y())});
        // The record tells what this click hit, or nothing.
        int type = kHotSpotNone, first = 0, second = 0;
        bool found =
            m_model.GetInt(kAllowAnnotationHotSpots) && FindLineAnnotation(pos, &type, &first);
        if (!found && m_model.GetInt(kAllowDataHotSpots) &&
            FindNearestPoint(pos, &first, &second)) {
            type = kHotSpotPoint;
            found = true;
        }
        // Clears what a search may have left, so the record holds either a hit or three zeros.
        if (!found) type = kHotSpotNone, first = second = 0;
        // Written at every click, before any notification, so a parent never reads the hit of an
        // earlier click.
        m_model.SetArray(kHotSpotData, {double(type), double(first), double(second)});
        if (type != kHotSpotNone) {
            Notify(kNotifyHotSpot);
            if (m_destroyed) return;
        }
        if (m_model.GetInt(kMouseCursorControl) && m_model.GetInt(kCursorMode) != kCursorModeNone)
            MoveCursorTo(pos);
        Notify(kNotifyClick);
    } else if (event->button() == Qt::RightButton) {
        // The parent sets the custom items while it handles this, so the menu is built only
        // afterwards.
        Notify(kNotifyMenuPrepare);
        if (m_destroyed) return;
        ShowPopupMenu(event->globalPosition().toPoint());
    }
}

void CChartWindow::resizeEvent(QResizeEvent* event) {
    m_layoutDirty = true;
    // The base class would draw at once, which has no meaning without an area. The viewport is
    // still updated, and the full redraw is kept for the next size.
    if (width() <= 0 || height() <= 0) {
        setViewport(rect());
        m_fullReplot = true;
        return;
    }
    QCustomPlot::resizeEvent(event);
}

// Builds the menu from the properties at each call: custom items marked for the top, the chart's
// own items that are switched on, then the remaining custom items.
void CChartWindow::ShowPopupMenu(QPoint globalPos) {
    if (m_menu) m_menu->close();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto& texts = m_model.Texts(kMenuItemText);
    const auto& places = m_model.Numbers(kMenuItemLocation);
    auto addCustom = [&](bool below) {
        for (size_t i = 0; i < texts.size() && i < 64; ++i) {
            bool isBelow = i < places.size() && places[i] == 3;
            if (isBelow != below) continue;
            if (texts[i] == "|") {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString::fromStdString(texts[i]));
            double state = 0;
            m_model.GetElement2(kMenuItemState, static_cast<int>(i), 0, &state);
            a->setCheckable(state != 0);
            a->setChecked(state != 0);
            int item = static_cast<int>(i);
            // The menu opens without blocking, so the choice comes later; the index is copied into
            // the handler.
            connect(a, &QAction::triggered, this, [this, item] {
                if (m_destroyed) return;
                m_model.SetInt(kMenuItemChosen, item);
                Notify(kNotifyMenuCommand);
            });
        }
    };
    addCustom(false);
    bool own = false;
    auto addOwn = [&](int flag, const char* text, auto action) {
        if (!m_model.GetInt(flag)) return;
        // The separator comes before the first own item, and only when something stands above it.
        if (!own && !menu->isEmpty()) menu->addSeparator();
        own = true;
        connect(menu->addAction(QString::fromUtf8(text)), &QAction::triggered, this, action);
    };
    if (m_model.GetInt(kZoomed))
        addOwn(kMenuUndoZoom, "Undo Zoom", [this] {
            m_model.SendCommand(kCommandUndoZoom);
            Notify(kNotifyZoomOut);
        });
    addOwn(kMenuCustomize, "Customize...", [this] { ShowCustomizeDialog(); });
    addOwn(kMenuExport, "Export...", [this] { ShowExportDialog(); });
    addOwn(kMenuPrint, "Print...", [this] { ShowPrintDialog(true); });
    if (own) menu->addSeparator();
    addCustom(true);
    if (menu->isEmpty()) {
        // An empty menu was never shown, so it would not be closed and deleted by its attribute.
        delete menu;
        return;
    }
    m_menu = menu;
    menu->popup(globalPos);
}

void CChartWindow::OnDialogClosed(int notification) {
    // Cleared before the parent is told, so that it can open another dialog at once.
    m_dialog = nullptr;
    Notify(notification);
}

void CChartWindow::ShowCustomizeDialog() {
    // One dialog of any kind is open at a time; a second request brings the open one to the front.
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    auto* dlg = new CChartCustomizeDialog(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // OK, Cancel and closing the window all end here, so the parent is told in each case.
    connect(dlg, &QDialog::finished, this, [this] { OnDialogClosed(kNotifyCustomizeDone); });
    m_dialog = dlg;
    dlg->open();
}

void CChartWindow::ShowExportDialog() {
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    auto* dlg = new CChartExportDialog(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    connect(dlg, &QDialog::finished, this, [this] { OnDialogClosed(kNotifyExportDone); });
    m_dialog = dlg;
    dlg->open();
}

void CChartWindow::ShowPrintDialog(bool fullPage) {
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    auto* dlg = new QPrintPreviewDialog(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // The preview asks for the pages whenever its settings change, so PrintTo can run several
    // times for one dialog.
    connect(dlg, &QPrintPreviewDialog::paintRequested, this,
            [this, fullPage](QPrinter* printer) { PrintTo(*printer, fullPage); });
    connect(dlg, &QDialog::finished, this, [this] { m_dialog = nullptr; });
    m_dialog = dlg;
    dlg->open();
}

bool CChartWindow::CopyTextToClipboard(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(QString::fromStdString(text));
    return true;
}

void CChartWindow::MoveWindow(int x, int y, int width, int height, bool repaint) {
    // A negative width or height becomes 0, a size that resizeEvent and RebuildImage handle as
    // having no picture.
    setGeometry(x, y, std::max(width, 0), std::max(height, 0));
    if (repaint) update();
}

ChartPoint CChartWindow::CursorPosition() const {
    QPoint p = mapFromGlobal(QCursor::pos());
    return ChartPoint{p.x(), p.y()};
}

void CChartWindow::DestroyWindow() {
    if (m_destroyed) return;
    // Set first: closing the dialog below ends in OnDialogClosed, and the flag keeps its
    // notification from the parent.
    m_destroyed = true;
    if (m_dialog) m_dialog->close();
    hide();
    // Deleted from the event loop, since this may be called from within a notification that the
    // window itself is sending.
    deleteLater();
}

QPixmap CChartWindow::RenderPixmap(int width, int height) {
    QPixmap p = toPixmap(width, height);
    // toPixmap laid the plot out at the size of the picture; this brings the rectangles, and those
    // stored in the model, back to the window's size.
    updateLayout();
    return p;
}

// Draws into memory, so the bytes can go to a file or to the clipboard. An empty result means that
// the drawing failed.
QByteArray CChartWindow::SvgBytes(int width, int height) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(width, height));
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setTitle(QString::fromStdString(m_model.GetText(kMainTitle)));
    QCPPainter painter;
    bool ok = painter.begin(&svg);
    if (ok) {
        toPainter(&painter, width, height);
        // The generator finishes the document when the painter ends, so the buffer is read only
        // after this.
        ok = painter.end();
    }
    updateLayout();
    return ok ? buffer.data() : QByteArray();
}

// A fixed size that the font size factor does not change; BuildAxis measures it to leave room for
// the bar.
QFont CChartWindow::ColorBarFont() {
    QFont f;
    f.setPointSizeF(8.0);
    f.setBold(true);
    return f;
}

QString CChartWindow::FormatSuffix(ImageFormat format) {
    switch (format) {
        case ImageFormat::Png:
            return QStringLiteral("png");
        case ImageFormat::Jpeg:
            return QStringLiteral("jpg");
        case ImageFormat::Bmp:
            return QStringLiteral("bmp");
        case ImageFormat::Svg:
            return QStringLiteral("svg");
        case ImageFormat::Pdf:
            return QStringLiteral("pdf");
    }
    return QString();
}

bool CChartWindow::ExportImage(const QString& path, ImageFormat format, int width, int height) {
    // A size of zero or less stands for that of the window. If the window has none either, the
    // export fails.
    if (width <= 0) width = this->width();
    if (height <= 0) height = this->height();
    if (width <= 0 || height <= 0 || width > kMaxExportSide || height > kMaxExportSide)
        return false;
    // Noted before writing: a failed export removes a broken file that it made itself, but never
    // one that was there before.
    bool existed = QFileInfo::exists(path);
    bool ok = false;
    switch (format) {
        case ImageFormat::Png:
            ok = savePng(path, width, height);
            break;
        case ImageFormat::Jpeg:
            ok = saveJpg(path, width, height, 1.0, 90);
            break;
        case ImageFormat::Bmp:
            ok = saveBmp(path, width, height);
            break;
        case ImageFormat::Pdf:
            ok = savePdf(path, width, height);
            break;
        case ImageFormat::Svg: {
            QByteArray bytes = SvgBytes(width, height);
            QFile f(path);
            // The file is opened only when there is something to write, because opening it would
            // empty an existing one.
            ok = !bytes.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
            f.close();
            break;
        }
    }
    updateLayout();
    // A file that is missing or empty counts as a failure, whatever the save call returned.
    if (ok) ok = QFileInfo(path).size() > 0;
    if (!ok && !existed) QFile::remove(path);
    return ok;
}

// Draws the chart at its size on screen and enlarges it to the page, so fonts and lines keep their
// proportions to the plot.
void CChartWindow::PrintTo(QPrinter& printer, bool fullPage) {
    QCPPainter painter;
    if (!painter.begin(&printer)) return;
    QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // A window too small to give a readable layout is replaced by 1000 x 700.
    int w = width() >= 200 ? width() : 1000;
    int h = height() >= 150 ? height() : 700;
    double scale = page.width() / static_cast<double>(w);
    // The whole page: the picture takes the page's shape.
    if (fullPage && page.width() > 0) h = std::max(1, static_cast<int>(page.height() / scale));
    // Vector output without cached labels, since cached ones are bitmaps and would look coarse
    // when enlarged to the printer's resolution.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.scale(scale, scale);
    toPainter(&painter, w, h);
    painter.end();
    updateLayout();
}
