// The wave burst document of a plan file (CBurstTSDoc): the burst headers
// over time, the samples of one burst at a time and the wave processing of
// that burst on demand. The processed twin (CBurstTSProcDoc, its own header)
// derives from it.
//
// A load reads only the header and the span and prepares the record
// objects. The burst index, one offset into the file per burst interval of
// the selected span, is built when the time-series graph first asks for the
// header series (GetTimeSeries); afterwards the shown burst is read from its
// offset whenever a view needs it, and processed again for its spectra.
// Every read maps the file, takes the shared lock, reads, and releases and
// closes before it returns. The document never holds more than one burst.
//
// The getters serve the value ids of burstvalues.h. Each getter that hands
// out arrays fills one or two of the document's four work arrays (series
// times, spectrum x, spectrum y, values), which it reuses from call to call:
// a caller copies what it keeps before the next call that fills the same
// array. A getter that fails returns 0 and leaves the caller's pointers as
// they were.
//
// The class is one header over two sources:
//   bursttsdoc.cpp         load, index, navigation, reading and processing a
//                          burst, commands, workspace record
//   bursttsdoc_values.cpp  the values by id, the sample series and spectra
//
// The document is large (the wave record holds up to 16,384 samples of four
// beams and 256 cells): the open-data road takes the template's existing
// document (FindOrCreate) and loads it again rather than making another.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/cmdui.h"
#include "documents/coreservices.h"
#include "documents/mydocument.h"
#include "documents/procparam.h"

class CMappedRead;

class CBurstTSDoc : public CMyDocument {
  public:
    static constexpr const char* kClassName = "CBurstTSDoc";
    // Record types of the index: wave headers of a plan file, wave
    // parameters of a processed file.
    static constexpr uint8_t kRawIndexType = 0x31;
    static constexpr uint8_t kProcessedIndexType = 0x60;
    // The slot value of a burst interval without a burst.
    static constexpr float kMissing = -99999.0f;

    CBurstTSDoc();
    ~CBurstTSDoc() override;
    static std::unique_ptr<CDocument> CreateObject() { return std::make_unique<CBurstTSDoc>(); }
    const char* GetRuntimeClassName() const override { return kClassName; }

    // The template's first document when it is a wave burst document of the
    // template's class, else a new, untitled, visible one with its frame and
    // views; null when none can be made.
    static CBurstTSDoc* FindOrCreate(CMultiDocTemplate& tmpl);

    // ---- Loading ----
    // Loads the header and span of a plan file (a processed file when its
    // extension is ".klb", in any case). planFirst and planLast are the
    // plan's record span; from and to the wanted span (null: the file's
    // first or last burst), clamped into the file's selection on return.
    // False, with "Invalid data file header" or the time-span message shown
    // for those two failures, and quietly (but for the out-of-memory
    // message) for any other.
    bool OpenDataFile(const std::string& path, const CSystemTime& planFirst,
                      const CSystemTime& planLast, CSystemTime& from, CSystemTime& to,
                      const ProgressCallback& progress = nullptr);

    // ---- The document's own operations, in slot order ----
    // The views of each frame for the workspace record, in stored order (the
    // document class's frame layout, documents/workspacerecords.h): the
    // main view, then the frame's sample (or processed parameter),
    // spectrum and direction-spectrum views, null where the frame has none.
    virtual std::vector<std::vector<CView*>> CollectFrameViews() const;
    // Every view that can (a CBurstGraphView) creates its default graph, in
    // view order.
    virtual void CreateDefaultGraphs();
    // The title from the file name and the stream's record type; into the
    // saved title and the frame titles.
    virtual void UpdateTitle();
    // The wave stream's selected start and stop.
    virtual CSystemTime GetStartTime() const;
    virtual CSystemTime GetEndTime() const;
    // Nothing: the bursts are read one at a time. Returns 0.
    virtual int LoadRecords(const ProgressCallback& progress = nullptr);
    // Rebuilds the burst index from the records of recordType and gives,
    // for each of the n ids, one value per burst slot: times (OLE dates
    // with milliseconds) and values, both id-major (id k of slot i at
    // k x count + i). A burst interval without a burst gets its expected
    // time, -99999, and the offset of the burst that follows it. Returns
    // the burst count (0 when nothing could be read).
    virtual int GetTimeSeries(uint8_t recordType, int n, const int* ids, const double** times,
                              const float** values);
    // The spectra of the ids per frequency of the shown burst: frequencies
    // and values, id-major. Returns the number of frequencies.
    virtual int GetSpectrum(int n, const int* ids, const float** x, const float** y);
    // The directional spectrum of one id over d directions (at least 2) of
    // 10 degrees: frequency, direction and value, direction-major (direction
    // j of frequency i at j x f + i), and the contour step. Returns f.
    virtual int GetDirectionSpectrum(int directions, int id, double* scale,
                                     const float** frequencies, const float** directionsOut,
                                     const float** values);
    // One value of the shown burst by id; index is a sample or frequency
    // index, or unused, by id.
    virtual float GetValue(int index, int id) const;
    // The header information of the document's file, kept by the workspace
    // document: the raw file's.
    virtual CFileInfo& GetFileInfo() const;

    // ---- Bursts ----
    // Moves the shown burst by a navigation code (navigation.h) with the
    // view settings' playback step; true when the request reached or passed
    // the end. The samples of the wave record are cleared.
    bool GoToBurst(int32_t code);
    int32_t GetCurrentBurst() const { return m_currentBurst; }
    int32_t GetBurstCount() const { return m_burstCount; }
    // Reads the shown burst from its index entry into the wave record;
    // false without an index entry or when the file cannot be read.
    bool LoadCurrentBurst();
    // Reads one burst from the cursor's position: a header (0x31, or an
    // older 0x06 header turned into one, or a 0x12 burst start) and the
    // samples that follow it, up to the next burst or a record of another
    // kind. Always true.
    bool ReadBurst(CMappedRead& file);
    // Processes the burst the wave record holds with the workspace's wave
    // parameters when it is complete and valid; true when the library gave
    // results, which stay until the next burst is read.
    bool ProcessShownBurst();
    // The sample series of the shown burst for n ids: times (OLE dates) and
    // values, id-major, m points each (2400 samples give 2048, at most
    // 16,384; doubled at half the sample interval for surface tracking on a
    // file not converted from the newer platform). Returns m; 0 when the
    // burst cannot be read or holds no samples.
    int GetBurstSeries(int n, const int* ids, const double** times, const float** values);

    // ---- Queries ----
    // Seconds between bursts by the wave stream's record type.
    int32_t GetBurstInterval() const;
    double GetBurstIntervalDays() const { return GetBurstInterval() / 86400.0; }
    // Burst intervals in [start, stop].
    int32_t CountIntervals(const CSystemTime& start, const CSystemTime& stop) const;
    int32_t EstimateBurstCount() const;
    int32_t GetSamplesPerBurst() const;
    int32_t GetNumberOfBeams() const;
    bool IsQv3rtInstrument() const;
    bool IsAstInstrument() const;
    // Seconds between two samples of a burst.
    double GetSampleInterval() const { return m_sampleInterval; }
    const CSystemTime& GetShownStart() const { return m_shownStart; }
    const CSystemTime& GetShownStop() const { return m_shownStop; }
    const std::vector<int64_t>& GetBurstIndex() const { return m_burstIndex; }
    const CWaveDataEx& GetWaveData() const { return m_waveData; }
    // The wave-processing parameters the document works with: the
    // workspace's (defaults without a workspace).
    const CWaveProcParam& GetWaveProcParam() const { return WorkspaceWaveParam(); }

    // ---- Commands ----
    static constexpr unsigned kCmdProcessingStart = 32862;
    static constexpr unsigned kCmdProcessingPreview = 32884;
    static constexpr unsigned kCmdProcessingSettings = 32876;
    static constexpr unsigned kCmdViewSettings = 32908;
    static constexpr unsigned kCmdShowDataGaps = 33127;
    // Runs the handler of a command id; false when the document has none.
    bool OnCmdMsg(unsigned id);
    // Runs the update handler of a command id; false when the document has
    // none for it (the item is left as it is).
    bool OnUpdateCmdUI(CCmdUI& ui);
    void OnProcessingStart();
    void OnProcessingPreview();
    void OnProcessingSettings();
    void OnViewSettings();
    void OnShowDataGaps();
    void OnUpdateProcessingStart(CCmdUI& ui);
    void OnUpdateProcessingPreview(CCmdUI& ui);
    void OnUpdateViewSettings(CCmdUI& ui);
    void OnUpdateShowDataGaps(CCmdUI& ui);

    // ---- Frames and the workspace file ----
    // One more frame with its views through the document's template, shown;
    // null when there is no template or no frame can be made.
    CFrameWnd* AddFrame();
    using CDocument::AddFrame;
    // The record in the workspace file (the framed document record): the
    // title copy, the placement, the frames and each frame's four views.
    // Loading reads the record whole, then opens the further frames and
    // hands the views their records; a damaged record throws CArchiveError.
    void Serialize(CArchive& ar) override;

    // The document's own view settings; it reads ShowDataGaps and
    // PlaybackStep.
    CViewSettings m_viewSettings;

  protected:
    // The workspace's wave parameters (defaults without a workspace).
    CWaveProcParam& WorkspaceWaveParam() const;
    // The workspace's wave parameters packed and handed to the wave record.
    void SetupWaveProcessing();
    // Maps the document's file for one read, with the burst interval.
    bool MapForRead(CMappedRead& file) const;
    // Maps the file and puts the cursor on the shown burst's index entry,
    // checked against the mapping; false without an index, an entry or the
    // file.
    bool SeekShownBurst(CMappedRead& file) const;
    // The work arrays: sized to n entries, zeroed, reused.
    static bool Reserve(std::vector<double>& a, size_t n);
    static bool Reserve(std::vector<float>& a, size_t n);
    static bool Reserve(std::vector<int64_t>& a, size_t n);
    static void StepBurstProgress(int percent);
    // The spectra of both documents: f frequencies for each of the n ids,
    // o of them on the main axis; the surface-tracking spectrum on its own
    // axis, missing when out of bounds; the other ids missing beyond o, the
    // spread missing above its limit.
    int FillSpectrum(int n, const int* ids, int f, int o, const std::function<float(int)>& mainX,
                     const std::function<float(int)>& astX, const float** x, const float** y);
    // The directional cells and the contour step, shared by both
    // documents: valueAt(i, bin) gives the value of frequency i, direction
    // bin; the cells at or above the cut-off get no energy.
    int FillDirectionSpectrum(int directions, bool roundUp, double* scale,
                              const float** frequencies, const float** directionsOut,
                              const float** values, const std::function<float(int, int)>& valueAt);
    // The frequency above which the burst's spectra are cut off (Hz); no
    // limit when the wave parameters give none.
    float CutOffFrequency() const;
    // The directional spectrum of an id can be shown: the estimate is
    // reliable and was processed, and for the surface-tracking spectrum the
    // method tracks the surface and the tracking stayed in bounds.
    bool HasDirectionSpectrum(int id) const;

    CCurrentData m_currentData;
    CSensorData m_sensorData;
    CWaveDataEx m_waveData;
    std::vector<int64_t> m_burstIndex;
    int32_t m_burstCount = 0;
    int32_t m_currentBurst = 0;
    int32_t m_samplesPerBurst = 0;
    double m_sampleInterval = 1.0;
    // The four work arrays.
    std::vector<double> m_seriesTimes;
    std::vector<float> m_spectrumX;
    std::vector<float> m_spectrumY;
    std::vector<float> m_values;
    CSystemTime m_shownStart;
    CSystemTime m_shownStop;

  private:
    float SampleValue(int index, int id) const;
    float HeaderValue(int id) const;

    // Header information when no workspace holds it (tests, start-up).
    mutable CFileInfo m_ownFileInfo;
    mutable CWaveProcParam m_ownWaveParam;
};

// A view that can add its default wave graph (the views of a wave
// document's frame: time series, burst samples, spectrum, direction
// spectrum).
class CBurstGraphView {
  public:
    virtual ~CBurstGraphView() = default;
    virtual void CreateDefaultGraph() = 0;
};

// Adds the BurstTS and BurstTSProc templates to the registry: their
// documents with the child frame the GUI gives, the raw one with the
// time-series view as its main view, the processed one with the contour
// view.
void RegisterWaveDocTemplates(CTemplateRegistry& registry, const FrameFactory& frame,
                              const ViewFactory& rawView, const ViewFactory& processedView);
