// The current time-series documents: CContTSDoc shows the current profiles
// of a raw plan file (.klp), CContTSProcDoc the processed current records of
// a processed file (.klb), as time series that the time-series, contour and
// profile views read.
//
// A load maps the file, reads its header into the workspace document's file
// information (the raw one, or the processed one), checks the time span,
// sets up the record objects from the configuration and bins every record
// of the span into graph data, in one pass over the mapped file. The file is
// read inside one call only: mapped without a name, locked, read, unlocked
// and closed before the call returns. The loads show two messages of their
// own, "Invalid data file header" and the time-span message; every other
// read failure is quiet apart from the out-of-memory message.
//
// Pings of the newer instruments (records 0x2B) are gathered into ensembles
// by the profile record; the ping that closes an ensemble (the next one's
// first) is fed again as the first ping of the next ensemble. The time of an
// ensemble is that of its first ping, whose file offset is kept per bin for
// the display of the single pings.
//
// Navigation codes (GoToProfile): -1 first, -7 last, -6 next and -2 previous
// by the view settings' playback step, -3 to -5 no move, any other value the
// index itself. The result tells whether the requested position was at or
// beyond the profile count; the position is then clamped to 0 .. count - 1
// (-1 with no profiles).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "documents/cmdui.h"
#include "documents/coreservices.h"
#include "documents/graphdata.h"
#include "documents/mydocument.h"
#include "documents/procparam.h"

class CContTSDoc : public CMyDocument {
  public:
    static constexpr const char* kClassName = "CContTSDoc";
    static std::unique_ptr<CDocument> CreateObject() { return std::make_unique<CContTSDoc>(); }
    const char* GetRuntimeClassName() const override { return kClassName; }

    // Navigation codes.
    static constexpr int kFirstProfile = -1;
    static constexpr int kPreviousProfile = -2;
    static constexpr int kNextProfile = -6;
    static constexpr int kLastProfile = -7;

    // Commands.
    static constexpr unsigned kCmdProcessingStart = 32862;     // "S&tart"
    static constexpr unsigned kCmdProcessingPreview = 32884;   // tool tip "Preview"
    static constexpr unsigned kCmdProcessingSettings = 32876;  // "&Settings..."
    static constexpr unsigned kCmdViewSettings = 32908;        // "&View Settings..."
    static constexpr unsigned kCmdShowDataGaps = 33127;        // "Show data gaps"

    // The messages of the loads.
    static constexpr const char* kInvalidHeaderMessage = "Invalid data file header";
    static constexpr const char* kTimeSpanMessage =
        "Invalid data file - Time span check failed.\r\n\r\nThis may be due to an incomplete "
        "processed data file.\r\nPlease try reprocessing.";
    // The status-bar text of a re-binning and of the ping display.
    static constexpr const char* kUpdatingText = "Updating...  ";

    CContTSDoc();
    ~CContTSDoc() override;

    // ---- Views ----
    // Asks every view of the document that can (a CContTSGraphView), in
    // view order, to add its default current time-series graph.
    virtual void CreateDefaultGraphs();
    // Title copy and frame titles: the file's name and ":curr(raw)" for the
    // profile stream's record types 0x01, 0x20, 0x21, 0x24, 0x2A and 0x2B.
    virtual void UpdateTitle();
    // The selected start and stop of the profile stream.
    virtual CSystemTime GetStartTime();
    virtual CSystemTime GetEndTime();

    // ---- Load ----
    // Loads the data file: planFirst and planLast are the plan's first and
    // last record times, from and to the span wanted (null: the first or
    // last record of the profile stream), both clamped to the selection.
    // False on an empty path, a file that cannot be mapped, a bad header or
    // a refused time span; otherwise true, whatever the binning gave.
    virtual bool OpenDataFile(const std::string& path, const CSystemTime& planFirst,
                              const CSystemTime& planLast, CSystemTime& from, CSystemTime& to,
                              const ProgressCallback& progress);
    // Bins the selection anew from the file; the bin count (0 when nothing
    // could be read).
    virtual int LoadRecords(const ProgressCallback& progress);
    // The workspace document's raw-file information (an own empty one when
    // there is no workspace document).
    virtual CFileInfo& GetFileInfo();

    // ---- Profiles ----
    bool GoToProfile(int code);
    int GetCurrentProfile() const { return m_nCurrentProfile; }
    int GetProfileCount() const { return m_nProfileCount; }
    int GetBinCount() const { return m_graphData.GetBinCount(); }
    CGraphData& GetGraphData() { return m_graphData; }
    const CGraphData& GetGraphData() const { return m_graphData; }
    // The single pings of the current profile's ensemble (the nearest bin at
    // or before it that has one), read into the ping data; null when there is
    // none or the file cannot be read.
    CGraphData* GetPingGraphData();
    // The file offset of the first ping of the ensemble in a bin; 0 when none.
    int64_t GetEnsembleOffset(int bin) const;

    // ---- Queries of the views, the child frame and the application ----
    int GetPingsPerEnsemble();
    int GetInstrumentType();
    bool IsWaveInstrumentType();
    bool HasWaveData();
    bool IsQv3rtInstrument();
    bool IsSerialSuffixA();
    bool IsZCellEnabled();
    int GetNumberOfBeams();
    int GetNumberOfCells();  // at least 1
    bool HasSeveralCells();
    int GetMeasurementInterval();  // s
    double GetMeasurementIntervalDays();
    // (stop - start) in whole seconds / the measurement interval (below 2
    // counts as 1) + 1.
    int64_t CountIntervals(const CSystemTime& start, const CSystemTime& stop);
    // CountIntervals over the selection: the bin capacity of a load.
    int64_t EstimateBinCount();
    // The larger of the bin interval and the measurement interval, s.
    int GetBinInterval();
    // The same, stored back as the bin interval, in days.
    double GetBinIntervalDays();
    double GetBlankingDistance();  // vertical, m
    double GetCellSize();          // vertical, m
    double GetMountingDepth() const { return m_viewSettings.MountingDepth; }
    bool IsDepthAxis() const { return m_viewSettings.DepthAxis != 0; }
    bool IsDownlooking() const { return m_viewSettings.Downlooking != 0; }
    // View quantity codes that need a cell (0-5, 13-34) / a single cell
    // (13-34).
    static bool IsPerCellQuantity(int code);
    static bool IsSingleCellQuantity(int code);
    const CSystemTime& GetShownStart() const { return m_shownStart; }
    const CSystemTime& GetShownStop() const { return m_shownStop; }

    // ---- Commands ----
    // Runs the command's handler; false when the document has none.
    bool OnCmdMsg(unsigned id);
    // Runs the command's update handler; false when it has none.
    bool OnUpdateCmdUI(CCmdUI& ui);
    void OnProcessingStart();
    void OnUpdateProcessingStart(CCmdUI& ui);
    void OnProcessingPreview();
    void OnUpdateProcessingPreview(CCmdUI& ui);
    void OnProcessingSettings();
    void OnViewSettings();
    void OnUpdateViewSettings(CCmdUI& ui);
    void OnShowDataGaps();
    void OnUpdateShowDataGaps(CCmdUI& ui);

    // The record in the workspace file: the title copy, the placement, the
    // frames and each frame's contour, time-series and profile views (the
    // framed document record). Loading reads the record whole, then opens
    // the further frames and hands the views their records; a damaged
    // record throws CArchiveError with nothing opened.
    void Serialize(CArchive& ar) override;

    // The document's own view settings, edited by the view-settings sheet.
    CViewSettings m_viewSettings;
    // Set by the child frame: the time-series graph shows the ping data.
    bool m_bShowRawPings = false;

  protected:
    // What the walk does with a record: the processed document's own steps.
    enum class EStep { Next, Stop };
    // The processed-file flag with which a record is decoded.
    virtual bool DecodeAsProcessed(bool ping) const;
    // Called after a record was added to the profile and sensor records (not
    // for the ping that closes an ensemble); the cursor stands after it.
    virtual EStep AfterRecordAdded(CKvDataBuffer& buffer, const uint8_t* record, size_t available,
                                   bool ping);
    // The walk's counters go into the profile stream's statistics.
    virtual bool SetsCounters() const { return true; }
    // A new ensemble begins (the processed document resets its flag).
    virtual void BeginEnsemble() {}

    // The bin interval (s), set by every load.
    int32_t m_nBinInterval = 1;
    int32_t m_nProfileCount = 0;
    int32_t m_nCurrentProfile = 0;
    CProfileData m_profileData;
    CSensorData m_sensorData;
    CGraphData m_graphData;

  private:
    struct FreeDeleter {
        void operator()(void* p) const { std::free(p); }
    };
    // The geometry and scale factors of the view settings on graph data.
    void ApplyGraphSettings(CGraphData& graph);
    void ClearEnsembleOffsets();

    // One per bin of the last load: the offset of the first ping of the
    // ensemble binned there, 0 when none.
    std::unique_ptr<int64_t[], FreeDeleter> m_ensembleOffsets;
    int64_t m_ensembleOffsetCount = 0;
    int32_t m_nPingsPerEnsemble = 1;
    CGraphData m_pingData;
    CSystemTime m_shownStart;
    CSystemTime m_shownStop;
    // The file information used without a workspace document.
    CFileInfo m_ownFileInfo;
};

// The processed twin: the processed-file information, ":curr(proc)", and
// the processed profile 0x6A that follows each current record decoded with
// it. The statistics counters are not set.
class CContTSProcDoc : public CContTSDoc {
  public:
    static constexpr const char* kClassName = "CContTSProcDoc";
    static std::unique_ptr<CDocument> CreateObject() { return std::make_unique<CContTSProcDoc>(); }
    const char* GetRuntimeClassName() const override { return kClassName; }

    void UpdateTitle() override;
    // The processed-file information: the load and the walk of the raw
    // document run against it.
    CFileInfo& GetFileInfo() override;

  protected:
    bool DecodeAsProcessed(bool ping) const override;
    EStep AfterRecordAdded(CKvDataBuffer& buffer, const uint8_t* record, size_t available,
                           bool ping) override;
    bool SetsCounters() const override { return false; }
    void BeginEnsemble() override { m_bProcessedPings = true; }

  private:
    // Pings are decoded as processed while each has its processed profile.
    bool m_bProcessedPings = true;
    CFileInfo m_ownProcessedInfo;
};

// A view that can add the default current time-series graph (the
// time-series pane of a current document's frame).
class CContTSGraphView {
  public:
    virtual ~CContTSGraphView() = default;
    virtual void CreateDefaultGraph() = 0;
};

// Adds the ContTS and ContTSProc templates to the registry: their documents
// with the child frame and the main view that the GUI gives.
void RegisterCurrentDocTemplates(CTemplateRegistry& registry, const FrameFactory& frame,
                                 const ViewFactory& view);
