// The graphs of the one burst that a wave document shows (its current
// burst):
//   CBurstGraph ("Wave burst data"): the burst's samples over its time:
//     beam velocities, signal strength, amplitude, correlation, analog
//     input, and the surface position by pressure and by acoustic surface
//     tracking (AST);
//   CBurstProcGraph ("Wave spectrum"): the energy density spectra, and the
//     mean direction and spread, over frequency, with Hm0, Tp and DirTp in a
//     line under the subtitle;
//   CBurstContourGraph ("Wave spectrum"): the directional spectrum of the
//     AST, velocity or pressure spectrum as filled contour bands over
//     frequency and direction, in the 37 colours stepped from the contour
//     palette (contourdata.h).
// The catalogues of the first two are tables in burstgraph.cpp; their
// series carry the sample and spectrum ids of burstvalues.h, cell 0. Every
// load reads the burst (and, for the spectra, processes it) through the
// document; a burst that gives nothing empties the chart's data and keeps
// its titles and axes.
#pragma once

#include <span>

#include "documents/charts/pegraph.h"
#include "documents/charts/plotcatalogue.h"

class CBurstTSDoc;

class CBurstGraph : public CPEGraph {
  public:
    static constexpr const char* kClassName = "CBurstGraph";

    void SetupChart() override;
    // Plots 35, 3, 4 and 6.
    virtual void AddDefaultPlots();
    virtual CPEAxis* AddPlot(int plotType);
    bool LoadData(CBurstTSDoc& doc);

    int PlotTypeOfSubsets(const CPEAxis& axis) const override;
    static std::span<const SPlotEntry> Catalogue();
    static bool IsKnownKey(int key) { return IsCatalogueKey(Catalogue(), key); }

    // Set by the view when it creates its default graph; a graph read back
    // from a workspace file keeps these.
    bool m_bNewerPlatform = false;
    int32_t m_nBeams = 3;

  private:
    bool Shows(EPlotCondition c) const;
};

class CBurstProcGraph : public CPEGraph {
  public:
    static constexpr const char* kClassName = "CBurstProcGraph";
    static constexpr const char* kFrequencyTitle = "Frequency (Hz)";
    // The line under the subtitle: Hm0, Tp and DirTp of the burst.
    static constexpr const char* kParametersFormat = "|Hm0: %.2lf  -  Tp: %.2lf  -  DirTp: %.1lf|";

    void SetupChart() override;
    // Plots 49 and 50.
    virtual void AddDefaultPlots();
    // A catalogue plot, then a linear automatic frequency axis of 0 to 0.5 Hz.
    virtual CPEAxis* AddPlot(int plotType);
    bool LoadData(CBurstTSDoc& doc);

    int PlotTypeOfSubsets(const CPEAxis& axis) const override;
    static std::span<const SPlotEntry> Catalogue();
    static bool IsKnownKey(int key) { return IsCatalogueKey(Catalogue(), key); }
};

class CBurstContourGraph : public CPEGraph {
  public:
    static constexpr const char* kClassName = "CBurstContourGraph";
    static constexpr int kDirections = 37;  // 0, 10, ... 360 degrees
    static constexpr const char* kColorScaleTitle = "Spectrum (m2/Hz)";

    void SetupChart() override;
    // The graph's own scales: x and y, never z or the right one.
    void FixScaling() override;
    void AutoScaling() override;
    // The spectrum (232 velocity, 233 pressure, 234 AST) as the graph's
    // quantity, its title, and a fixed direction axis of 0 to 360 degrees.
    void SetSpectrumType(int type);
    int GetSpectrumType() const { return m_quantity; }
    bool LoadData(CBurstTSDoc& doc);

    // A spectrum type the document gives.
    static bool IsSpectrumType(int type);
    // The chart title of a spectrum type (" " for any other).
    static const char* SpectrumTitle(int type);
};
