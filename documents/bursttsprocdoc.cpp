/*
 * Serves spectra and a spectrogram from the stored records of a processed wave file. For a single
 * burst, the getters map the file, seek to the shown burst and read its records into m_waveData;
 * directional spectra are then derived from the coefficients just loaded, so reading has to come
 * first. The spectrogram instead walks the file burst by burst from a start time through the same
 * ReadBurstRecords, overwriting m_waveData as it goes. Axis limits, step and method come from the
 * workspace's wave parameters at each call.
 */
#include "documents/bursttsprocdoc.h"

#include <algorithm>
#include <cmath>

#include "documents/appservices.h"
#include "documents/burstvalues.h"
#include "documents/mappedread.h"
#include "documents/ondrelguidoc.h"
#include "documents/workspacerecords.h"

namespace {

constexpr uint8_t kIdWaveSpectrum = 0x62;

CFrameWnd* AddDocumentFrame(CMyDocument& doc) {
    // The cast is unchecked: it holds because this function is registered below under the class
    // name of CBurstTSProcDoc alone.
    return static_cast<CBurstTSProcDoc&>(doc).AddFrame();
}

// Frequencies from start to end by step: nearest((end - start) / step) + 1,
// within the surface-tracking axis' capacity; none for a step that is not
// positive.
int AxisCount(double start, double end, double step) {
    // Written as a negated comparison so that a NaN step gives 0 too. With start 0.02, end 0.99
    // and step 0.01 the quotient is 97 and the count 98, as both ends belong to the axis. An end
    // well below the start makes the count negative, which the clamp turns into 0.
    if (!(step > 0.0)) return 0;
    return std::clamp(NearestCount((end - start) / step) + 1, 0, kWaveAxisCapacity);
}

// A step of the spectrogram that is no positive number counts as 1.
double PositiveStep(float step) { return std::isfinite(step) && step > 0.0f ? step : 1.0; }

}  // namespace

const CDocumentRecordRegistration kBurstTSProcRecord(
    CBurstTSProcDoc::kClassName,
    FramedDocumentRecordKind(CBurstTSProcDoc::kClassName, &AddDocumentFrame));

void CBurstTSProcDoc::UpdateTitle() {
    const std::string title = GetFileInfo().GetFname() + ":wave";
    m_strSavedTitle = title;
    SetTitle(title);
}

int CBurstTSProcDoc::LoadRecords(const ProgressCallback&) { return 0; }

// The reference is to the workspace's own object when there is a workspace, so a change made
// through it is seen by every other user of that information.
CFileInfo& CBurstTSProcDoc::GetFileInfo() const {
    COndrelGUIDoc* workspace = GetApp().m_pWorkspaceDoc;
    return workspace ? workspace->m_processedFileInfo : CBurstTSDoc::GetFileInfo();
}

// ---------------------------------------------------------------------------
// The shown burst

bool CBurstTSProcDoc::LoadShownProcessedBurst() {
    CMappedRead file;
    // The order matters: seeking places the cursor, reading fills m_waveData from there, and the
    // coefficients need the filled record. The first failure skips the rest.
    return SeekShownBurst(file) && ReadProcessedBurst(file) && SetFourierCoefficients();
}

bool CBurstTSProcDoc::ReadProcessedBurst(CMappedRead& file) {
    return ReadBurstRecords(file) == BurstRead::WithSpectra;
}

CBurstTSProcDoc::BurstRead CBurstTSProcDoc::ReadBurstRecords(CMappedRead& file) {
    CKvDataBuffer& buffer = file.Buffer();
    // The filter jumps straight to the next parameters record, whatever lies between; it is opened
    // to all records once the burst's clock is known.
    buffer.SetWantedType(kProcessedIndexType);
    const uint8_t* r = nullptr;
    // A parameters record too short for its fields is passed over.
    do {
        r = buffer.NextRecord();
        if (!r) return BurstRead::None;
    } while (!m_waveData.AddRecord(nullptr, r, file.Available(r), true));
    const CSystemTime clock = GetRecordTime(r, file.Available(r));
    int spectra = 0;
    buffer.SetWantedType(CKvDataBuffer::kAnyRecord);
    while (const uint8_t* q = buffer.NextRecord()) {
        const size_t available = file.Available(q);
        const CSystemTime t = GetRecordTime(q, available);
        // A record without a readable time ends the burst just like one with a different clock.
        // The cursor has already passed it, hence the seek back; without it the next call would
        // miss a parameters record that starts the following burst.
        if (t.IsNull() || t != clock) {
            // Another burst's: left for the next read.
            buffer.Seek(std::streampos(file.OffsetOf(q)));
            break;
        }
        // The type byte is looked at only after the record was accepted, so a rejected spectrum
        // record does not count towards WithSpectra.
        if (m_waveData.AddRecord(nullptr, q, available, true) && q[1] == kIdWaveSpectrum) ++spectra;
    }
    return spectra > 0 ? BurstRead::WithSpectra : BurstRead::WithoutSpectra;
}

bool CBurstTSProcDoc::SetFourierCoefficients() {
    SetupWaveProcessing();
    m_waveData.SetFourierCoefficientSpectra(true);
    return true;
}

bool CBurstTSProcDoc::ComputeFullDirSpectra(int32_t spectrumType) {
    SetupWaveProcessing();
    m_waveData.ComputeFullDirSpectra(spectrumType);
    return true;
}

// ---------------------------------------------------------------------------
// Spectra

int CBurstTSProcDoc::GetSpectrum(int n, const int* ids, const float** x, const float** y) {
    if (n <= 0 || !ids || !LoadShownProcessedBurst()) return 0;
    ComputeFullDirSpectra(-1);
    const CWaveProcParam& p = WorkspaceWaveParam();
    const int o = AxisCount(p.StartFrequency, p.EndFrequency, p.FrequencyStep);
    const int a = AxisCount(p.AstStartFrequency, p.AstEndFrequency, p.FrequencyStep);
    // Only method 4 moves the common axis to the surface-tracking range. The plain count is passed
    // along as well, and each range has its own function from index to frequency: with start 0.02
    // and step 0.01, index 3 is 0.05.
    const int f = p.WaveMethod == kWaveProcMlmAst ? a : o;
    return FillSpectrum(
        n, ids, f, o,
        [&](int i) { return static_cast<float>(i * p.FrequencyStep + p.StartFrequency); },
        [&](int i) { return static_cast<float>(i * p.FrequencyStep + p.AstStartFrequency); }, x, y);
}

int CBurstTSProcDoc::GetDirectionSpectrum(int directions, int id, double* scale,
                                          const float** frequencies, const float** directionsOut,
                                          const float** values) {
    if (directions < 2 || directions > kWaveLibDirections * 10) return 0;
    // The library's spectrum type for each id: 233 gives 0, 232 gives 1 and everything else 3.
    const int32_t type = id == kWavePressureSpectrum ? 0 : id == kWaveVelocitySpectrum ? 1 : 3;
    if (!LoadShownProcessedBurst()) return 0;
    ComputeFullDirSpectra(type);
    if (!HasDirectionSpectrum(id)) return 0;
    const FullDirSpectraWithEnergy& energy = m_waveData.GetFullDirSpectraWithEnergy();
    return FillDirectionSpectrum(directions, false, scale, frequencies, directionsOut, values,
                                 [&](int i, int bin) {
                                     // The library's -9 included.
                                     const float v = energy.values[i][bin];
                                     // A cell of exactly 0 passes unchanged; just the negative
                                     // ones become 1e-7.
                                     return v < 0.0f ? kWaveNoEnergy : v;
                                 });
}

// ---------------------------------------------------------------------------
// The spectrogram

bool CBurstTSProcDoc::GetSpectrogram(int id, int firstFrequency, int lastFrequency,
                                     const CSystemTime& from, const CSystemTime& to, float binStep,
                                     float frequencyStep, std::span<double> times,
                                     std::span<float> values, int* rowsWritten) {
    // Set before the first early return, so a caller never reads a stale count after a failure.
    if (rowsWritten) *rowsWritten = 0;
    if (m_burstCount <= 0) return false;
    CMappedRead file;
    if (!MapForRead(file)) return false;
    const int32_t slots = CountIntervals(from, to);
    // The first burst at or after `from`: a burst at the span's start is the
    // first row, not a gap.
    CSystemTime before = from;
    before.AddMilliseconds(-1);
    if (!file.Buffer().SeekFirstRecordAfter(kProcessedIndexType, before)) return false;
    StepBurstProgress(0);

    const double b = PositiveStep(binStep);
    const double s = PositiveStep(frequencyStep);
    const int k = std::max(lastFrequency - firstFrequency + 1, 0);
    // With 10 frequencies and a step of 2.5 the row length is 4, and the loop below takes places
    // 0, 3, 5 and 8: the multiples 0, 2.5, 5 and 7.5 rounded, halves upwards.
    const size_t rowLength = static_cast<size_t>(std::max(NearestCount(k / s), 0));
    // The frequencies a row takes, by their place from the first.
    std::vector<int> taken;
    for (int j = 0; j < k && taken.size() < rowLength; ++j)
        if (j >= NearestCount(static_cast<double>(taken.size()) * s)) taken.push_back(j);

    int32_t rows = 0;
    // One row at time t, its values from valueOf; false once the blocks are
    // full.
    auto writeRow = [&](const CSystemTime& t, const auto& valueOf) {
        const size_t r = static_cast<size_t>(rows);
        // Both blocks are checked before anything is stored, so a row is written with its time or
        // not at all.
        if (r >= times.size() || (r + 1) * rowLength > values.size()) return false;
        times[r] = t.ToVariantTimeMs();
        for (size_t q = 0; q < taken.size(); ++q)
            values[r * rowLength + q] = valueOf(firstFrequency + taken[q]);
        ++rows;
        return true;
    };
    const bool showGaps = m_viewSettings.ShowDataGaps != 0;
    // Direction and spread are not in the file and have to be derived per burst; for other ids
    // that library call is spared.
    const bool directional = id == kWaveDirection || id == kWaveSpread;
    const int32_t interval = GetBurstInterval();
    int32_t g = 0;
    CSystemTime expected = from;
    int lastPercent = 0;
    bool full = false;
    // Here g counts burst slots, filled or empty, while rows counts the rows written. A burst
    // without spectra still takes its slot; only the end of the readable bursts ends the loop
    // early.
    while (!full && g < slots && ReadBurstRecords(file) != BurstRead::None) {
        if (directional) SetFourierCoefficients();
        const CSystemTime t(m_waveData.GetBurstTime());
        // Each pass fills one empty slot. With an interval of 3600 s, a start at 12:00 and the
        // first burst at 15:00, slots 0 to 2 are gaps and the burst takes slot 3. Less than a
        // second of lateness is no gap.
        while (g < slots && t.DiffSeconds(expected) >= 1) {
            // A row is due once the slot reaches the rounded multiple of the bin step: a step of 2
            // writes slots 0, 2, 4, and 2.5 writes 0, 3, 5, 8. Gaps and bursts share this rule, so
            // binning stays even across both.
            if (g >= NearestCount(rows * b)) {
                full = !writeRow(expected, [&](int i) {
                    if (showGaps) return kMissing;
                    // m_waveData already holds the burst after the gap, so its negative values
                    // show through here.
                    const float v = GetValue(i, id);
                    return v < 0.0f ? v : 0.0f;
                });
                if (full) break;
            }
            ++g;
            // Counted from the start of the span rather than from the last burst, so the times of
            // gap rows lie on a fixed grid.
            expected = from;
            expected.AddSeconds(static_cast<int64_t>(g) * interval);
        }
        // The gap may have used up the remaining slots; the burst just read then lies past the
        // span and is dropped.
        if (full || g >= slots) break;
        if (g >= NearestCount(rows * b)) {
            // The used spectrum goes relative to its largest value.
            float scale = 1.0f;
            if (id == kWaveUsedSpectrum2) {
                float largest = 0.0f;
                // The search covers the whole range, including frequencies that thinning leaves
                // out, so a thinned row may peak below 1. With a largest value of 4, a value of 1
                // is written as 0.25.
                for (int i = 0; i < k; ++i) largest = std::max(largest, GetValue(i, id));
                if (largest > 0.0f) scale = largest;
            }
            full = !writeRow(t, [&](int i) {
                const float v = GetValue(i, id);
                // Missing values (-99999) end up as 0 in a burst's row, unlike in a gap row.
                return v > 0.0f ? v / scale : 0.0f;
            });
        }
        // The slot is taken whether a row was written or binned away.
        ++g;
        // The next burst is expected one interval after this one's real time, so small clock drift
        // does not add up to a false gap.
        expected = t;
        expected.AddSeconds(interval);
        // The product is formed in 64 bits because g * 100 could overflow an int on a long span.
        const int percent = slots > 0 ? static_cast<int>(static_cast<int64_t>(g) * 100 / slots) : 0;
        if (percent > lastPercent) {
            lastPercent = percent;
            StepBurstProgress(percent);
        }
    }
    file.Close();
    StepBurstProgress(100);
    if (rowsWritten) *rowsWritten = rows;
    return true;
}

// ---------------------------------------------------------------------------
// The frequency axis

int32_t CBurstTSProcDoc::GetProcessingMethod() const { return WorkspaceWaveParam().WaveMethod; }

double CBurstTSProcDoc::GetStartFrequency() const {
    const CWaveProcParam& p = WorkspaceWaveParam();
    const bool ast = p.WaveMethod == kWaveProcSuv || p.WaveMethod == kWaveProcMlmAst;
    return ast ? p.AstStartFrequency : p.StartFrequency;
}

double CBurstTSProcDoc::GetEndFrequency() const {
    const CWaveProcParam& p = WorkspaceWaveParam();
    const bool ast = p.WaveMethod == kWaveProcSuv || p.WaveMethod == kWaveProcMlmAst;
    return ast ? p.AstEndFrequency : p.EndFrequency;
}

double CBurstTSProcDoc::GetFrequencyStep() const { return WorkspaceWaveParam().FrequencyStep; }

int32_t CBurstTSProcDoc::GetFrequencyCount() const {
    const CWaveProcParam& p = WorkspaceWaveParam();
    return AxisCount(p.StartFrequency, p.EndFrequency, p.FrequencyStep);
}
