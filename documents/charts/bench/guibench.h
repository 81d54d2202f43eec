// The widgets that the chart and contour benchmarks time, behind an
// interface without Qt, so that the benchmark programs themselves stay free
// of it: Qt's application on the offscreen platform, a shown chart window
// whose model the benchmark fills, and a document's contour view with its
// cell window at a chosen size.
#pragma once

#include <memory>
#include <string>

class QApplication;
class CContTSDoc;
class CPEContourGraph;
class CPEContourView;
class CContourData;
class CChartModel;
class CChartWindow;

namespace guibench {

// Qt's application for the life of the object, on the offscreen platform
// unless QT_QPA_PLATFORM names another.
class COffscreenApplication {
  public:
    COffscreenApplication(int& argc, char** argv);
    ~COffscreenApplication();
    COffscreenApplication(const COffscreenApplication&) = delete;
    COffscreenApplication& operator=(const COffscreenApplication&) = delete;

  private:
    std::unique_ptr<QApplication> m_app;
};

// A chart window of the graph kind, shown at width x height.
class CChartWindowBench {
  public:
    CChartWindowBench(int width, int height);
    ~CChartWindowBench();

    CChartModel& Model();
    // Every layer drawn again and the window painted.
    void Replot();
    // The window painted (after a light refresh of the model).
    void Repaint();
    bool SavePicture(const std::string& path);

  private:
    std::unique_ptr<CChartWindow> m_chart;
};

// The contour view of a document whose data are read, shown so large that
// its cell window is width x height.
class CContourViewBench {
  public:
    CContourViewBench(CContTSDoc& doc, int width, int height);
    ~CContourViewBench();

    // The cell window has the size asked for.
    bool Ready() const;
    void ResizeCells(int width, int height);
    // The grid built from the document's data at the window's resolution
    // and painted into the layer's image: its bits, null when nothing was
    // painted.
    const void* PaintCells();
    const CContourData& Data() const;
    CPEContourGraph* Graph();
    bool SavePicture(const std::string& path);

  private:
    std::unique_ptr<CPEContourView> m_view;
    int m_width, m_height;
};

}  // namespace guibench
