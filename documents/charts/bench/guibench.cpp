/*
 * Puts real chart and contour widgets on a platform that needs no screen, so that their drawing
 * can be timed. The application object must exist before either bench is made, because both create
 * widgets. The chart bench hands out its model to be filled and then draws on request. The contour
 * bench joins a view to a document and settles its size while being constructed, so that later
 * calls measure the cell window alone.
 */
#include "documents/charts/bench/guibench.h"

#include <QApplication>
#include <cstdlib>

#include "documents/charts/legendwnd.h"
#include "documents/charts/pecontourview.h"
#include "documents/conttsdoc.h"
#include "platform/chart/render/chartwindow.h"

namespace guibench {

namespace {

// Before the application is made, which reads it.
int& WithOffscreenPlatform(int& argc) {
    // A variable that is set but empty also stays as it is, since only a null result counts as
    // missing.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return argc;
}

}  // namespace

// The helper runs while the argument is evaluated, so the variable is set before Qt's constructor
// starts. argc goes through by reference because QApplication keeps that reference for its whole
// life.
COffscreenApplication::COffscreenApplication(int& argc, char** argv)
    : m_app(std::make_unique<QApplication>(WithOffscreenPlatform(argc), argv)) {}

COffscreenApplication::~COffscreenApplication() = default;

CChartWindowBench::CChartWindowBench(int width, int height)
    : m_chart(std::make_unique<CChartWindow>(nullptr, nullptr, chart::kObjectGraph, 3000)) {
    m_chart->resize(width, height);
    m_chart->show();
}

CChartWindowBench::~CChartWindowBench() = default;

CChartModel& CChartWindowBench::Model() { return m_chart->Model(); }

// The immediate refresh finishes painting before the call returns; a queued one would fall outside
// the measured time.
void CChartWindowBench::Replot() { m_chart->replot(QCustomPlot::rpImmediateRefresh); }

void CChartWindowBench::Repaint() { m_chart->repaint(); }

bool CChartWindowBench::SavePicture(const std::string& path) {
    return m_chart->grab().save(QString::fromStdString(path));
}

CContourViewBench::CContourViewBench(CContTSDoc& doc, int width, int height)
    : m_view(std::make_unique<CPEContourView>()), m_width(width), m_height(height) {
    doc.AddView(m_view.get());
    m_view->resize(width + 200, height + 120);
    m_view->show();
    m_view->OnInitialUpdate();
    doc.UpdateAllViews(nullptr, 1);
    // The view made so large that its cell window has the size wanted.
    for (int k = 0; k < 3; ++k) {
        // Pending layout events run first so that the size read next is current. The view then
        // grows by the shortfall: cells 780 wide where 800 are wanted add 20 to the view's width.
        QCoreApplication::processEvents();
        const QSize cells = m_view->GetContourWnd()->size();
        m_view->resize(m_view->width() + width - cells.width(),
                       m_view->height() + height - cells.height());
    }
    m_view->grab();
    QCoreApplication::processEvents();
}

CContourViewBench::~CContourViewBench() = default;

bool CContourViewBench::Ready() const {
    // Three passes may not reach the size, so a caller can check here before timing.
    return m_view->GetContourWnd()->size() == QSize(m_width, m_height);
}

void CContourViewBench::ResizeCells(int width, int height) {
    m_view->GetContourWnd()->resize(width, height);
}

const void* CContourViewBench::PaintCells() {
    const QImage& image = m_view->GetContourWnd()->RenderCells();
    return image.isNull() ? nullptr : image.constBits();
}

const CContourData& CContourViewBench::Data() const { return m_view->GetContourData(); }

CPEContourGraph* CContourViewBench::Graph() { return m_view->GetContourGraph(); }

bool CContourViewBench::SavePicture(const std::string& path) {
    return m_view->grab().save(QString::fromStdString(path));
}

}  // namespace guibench
