// COndrelGUIDoc: the processed wave export.
//
// The wave results of the processed file as text: wave parameters, energy
// spectra, mean directions, full directional spectra, Fourier coefficients,
// the surface-tracking series and the combined file of an outside
// wave-analysis import, plus the header report. Every line comes from the
// wave record's formatters, which read the processed wave records back and
// ask the wave library again for the full directional spectra.
#include <algorithm>
#include <cerrno>
#include <new>

#include "core/processedrecords.h"
#include "documents/appservices.h"
#include "documents/ondrelguidoc.h"
#include "platform/base/fileerror.h"

namespace {

constexpr uint32_t kFlagHeaderReport = 0x8000000;
constexpr uint32_t kFlagWaveParameters = 0x100000;

// The files in the order they are created and written.
enum { kWhr, kWap, kWas, kWdr, kWds, kWcf, kWst, kWft, kWaveFiles };
struct WaveOutput {
    uint32_t flag;
    const char* suffix;
};
constexpr WaveOutput kWaveOutputs[kWaveFiles] = {
    {kFlagHeaderReport, ".whr"}, {kFlagWaveParameters, ".wap"},
    {0x200000, ".was"},          {0x400000, ".wdr"},
    {0x800000, ".wds"},          {0x1000000, ".wcf"},
    {0x2000000, ".wst"},         {0x4000000, ".wft"}};

constexpr const char* kWaveForceTitle =
    "MM DD YYYY hh mm ss Spec Hm0   H3    H10   Hmax  Tm02   Tp    Tz   DirTp SpdTp   Mdir   "
    "UI  Mpres  No  Bad   CurS  CurD  Err";

// Any of the spectra (pressure, velocity, surface tracking) present.
constexpr uint8_t kAnySpectrum = 0x7;

}  // namespace

bool COndrelGUIDoc::PrepareFullDirSpectra() {
    WaveProcParRecord par{};
    m_waveProcParam.ToProcParRecord(par);
    m_waveData.SetupProcessing(par);
    // The processed file stores no mean direction and spread per frequency:
    // the library gives them back from the burst's Fourier coefficients.
    m_waveData.SetFourierCoefficientSpectra(true);
    m_waveData.ComputeFullDirSpectra(par.spectrumSelected);
    return true;
}

bool COndrelGUIDoc::ReadNextProcessedBurst(const CSystemTime& from, const CSystemTime& to,
                                           CKvDataBuffer& cursor) {
    const uint8_t* end = cursor.GetData() + cursor.GetDataLength();
    for (;;) {
        cursor.SetWantedType(kWaveParametersId);
        const uint8_t* parameters = cursor.NextRecord();
        if (!parameters) return false;
        size_t available = static_cast<size_t>(end - parameters);
        const CSystemTime burstTime = GetRecordTime(parameters, available);
        if (!IsInTimeWindow(burstTime, from, to, true)) continue;
        m_waveData.AddRecord(nullptr, parameters, available, true);

        // The other records of the burst carry its clock; the first that does
        // not is left for the next read.
        cursor.SetWantedType(CKvDataBuffer::kAnyRecord);
        for (;;) {
            const std::streampos before = cursor.Tell();
            const uint8_t* record = cursor.NextRecord();
            if (!record) break;
            available = static_cast<size_t>(end - record);
            const CSystemTime t = GetRecordTime(record, available);
            if (t.IsNull() || t != burstTime) {
                cursor.Seek(before);
                break;
            }
            m_waveData.AddRecord(nullptr, record, available, true);
        }
        // A burst without any spectrum cannot be written; the next one can.
        if (m_waveData.GetSpectrum().present & kAnySpectrum) return true;
        ++m_nSkippedBurstCount;
    }
}

bool COndrelGUIDoc::WriteProcessedWaveExport(const COleDateTime& from, const COleDateTime& to,
                                             const std::string& folder, int /*includeVelocityTime*/,
                                             int /*profileInterpolation*/, int rawPings,
                                             int /*analogInputScaling*/,
                                             const std::string& /*delimiter*/, uint32_t flags,
                                             const ProgressCallback& progress) {
    if (m_strProcessedFilePath.empty()) return false;
    if (!CheckExportFolder(folder)) return false;
    const std::string base = MakeExportBase(folder, m_strProcessedFilePath);
    const CSystemTime start(from), stop(to);
    WaveProcParRecord par{};
    m_waveProcParam.ToProcParRecord(par);
    m_waveData.SetupProcessing(par);

    const size_t mark = m_exportCreatedFiles.size();
    CTextFileWriter files[kWaveFiles];
    auto open = [&files](int i) { return files[i].IsOpen(); };
    // After a failure: every file closed quietly (the first failure is the
    // one reported) and removed.
    auto abandon = [&] {
        for (CTextFileWriter& f : files) {
            try {
                f.Close();
            } catch (const CFileError&) {
            }
        }
        RemoveExportFiles(mark);
        return false;
    };
    try {
        for (int i = 0; i < kWaveFiles; ++i) {
            if (!(flags & kWaveOutputs[i].flag)) continue;
            CreateExportFile(files[i], base + kWaveOutputs[i].suffix);
        }
        if (open(kWas)) files[kWas].Write(m_waveData.FormatFrequencyAxis("%8.6f", true));
        if (open(kWdr)) files[kWdr].Write(m_waveData.FormatFrequencyAxis("%7.2f", false));
        if (open(kWds)) files[kWds].Write(m_waveData.FormatDirectionAxis());
        if (open(kWcf)) files[kWcf].Write(m_waveData.FormatFrequencyAxis("%7.4f", false));
        if (open(kWft)) files[kWft].Write(m_waveData.FormatProcessingConfig(false));

        SProcessedExportRead read(*this, m_processedFileInfo.m_stream2, progress, start, stop);
        CKvDataBuffer& cursor = read.cursor;
        SExportProgress& p = read.progress;
        p.Start();
        m_nWaveBurstCount = 0;
        m_nBadBurstCount = 0;
        m_nSkippedBurstCount = 0;
        while (ReadNextProcessedBurst(start, stop, cursor) && PrepareFullDirSpectra()) {
            ++m_nWaveBurstCount;
            // A burst is bad when the processing could not give results or
            // its parameters carry an error code.
            if (!m_waveData.IsResultValid() || m_waveData.GetWaveParameters().err != 0)
                ++m_nBadBurstCount;
            if (open(kWap)) files[kWap].Write(m_waveData.FormatWaveParameterLine());
            if (open(kWas)) files[kWas].Write(m_waveData.FormatEnergySpectrumLine());
            if (open(kWdr)) files[kWdr].Write(m_waveData.FormatDirectionLine());
            if (open(kWds)) files[kWds].Write(m_waveData.FormatFullDirSpectrumLines());
            if (open(kWcf)) files[kWcf].Write(m_waveData.FormatFourierCoefficientLines());
            if (open(kWst)) files[kWst].Write(m_waveData.FormatAstTimeSeries(m_nWaveBurstCount));
            if (open(kWft)) {
                CTextFileWriter& f = files[kWft];
                f.Write("\n");
                f.Write(kWaveForceTitle);
                f.Write("\n");
                f.Write(m_waveData.FormatWaveParameterLine());
                f.Write("\n");
                f.Write(m_waveData.FormatFrequencyAxis("%8.6f", true));
                f.Write(m_waveData.FormatEnergySpectrumLine());
                f.Write("\n");
                f.Write(m_waveData.FormatDirectionAxis());
                f.Write(m_waveData.FormatFullDirSpectrumLines());
                f.Write("\n");
            }
            p.Step(static_cast<uint64_t>(cursor.Tell()));
        }
        if (open(kWhr)) files[kWhr].Write(BuildProcessedExportReport(base, flags, rawPings));
        p.Finish();
        for (CTextFileWriter& f : files) f.Close();
    } catch (const CFileError& e) {
        ReportExportFileError(e);
        return abandon();
    } catch (const std::bad_alloc&) {
        GetApp().ShowOutOfMemoryMessage(ENOMEM);
        return abandon();
    }
    return true;
}
