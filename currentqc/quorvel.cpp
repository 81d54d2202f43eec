// The library's two exports: the packed records are copied field by field
// into aligned working copies and back, never accessed in place, since the
// caller's records are byte-packed and several members are unaligned.
#include "currentqc/Quorvel.h"

#include <cstddef>
#include <cstring>

#include "currentqc/currentquality.h"

namespace {

// The last data description. Zero until the first KVSetCurrentDataInfo; a
// description with cells outside 1-256 or beams outside 1-4 is kept as
// invalid and processed like the zero one, so nothing is read or written
// beyond the [4][256] arrays.
QcInfo g_info;

// T is deduced from the destination, so the working field's type sets how many bytes are read and
// must match the packed field's width. An array is taken whole: vel, as int16_t[4][256], moves
// 2048 bytes in one call.
template <class T>
void Load(T& out, const void* record, size_t offset) {
    std::memcpy(&out, static_cast<const unsigned char*>(record) + offset, sizeof(T));
}

// The mirror of Load, again sized by T. It writes the complete field, so it suits only members
// that go back whole; partial rows are copied with memcpy in KVCurrentQuality.
template <class T>
void Store(void* record, size_t offset, const T& value) {
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof(T));
}

}  // namespace

// The description stays in force for each later KVCurrentQuality call until the next call here, so
// it has to be set before the first ensemble and again whenever the profile layout changes.
extern "C" QUORVEL_API void KVSetCurrentDataInfo(const CurrentDataInfo* info) {
    // Starts at zero, so a null info fails the range test below and resets the stored description.
    QcInfo copy;
    if (info != nullptr) {
        Load(copy.cells, info, offsetof(CurrentDataInfo, cells));
        Load(copy.beams, info, offsetof(CurrentDataInfo, beams));
        Load(copy.frequency, info, offsetof(CurrentDataInfo, frequency));
        Load(copy.amplitudeFormat, info, offsetof(CurrentDataInfo, amplitudeFormat));
        Load(copy.coordinateSystem, info, offsetof(CurrentDataInfo, coordinateSystem));
        Load(copy.beamMatrixQ12, info, offsetof(CurrentDataInfo, beamMatrixQ12));
        Load(copy.beamAngle, info, offsetof(CurrentDataInfo, beamAngle));
        Load(copy.blanking, info, offsetof(CurrentDataInfo, blanking));
        Load(copy.cellSize, info, offsetof(CurrentDataInfo, cellSize));
    }
    // Both ends are inclusive: 256 cells with 4 beams pass, while 0, 257 or a negative count
    // fails.
    const bool valid = copy.cells >= 1 && copy.cells <= QUORVEL_MAX_CELLS && copy.beams >= 1 &&
                       copy.beams <= QUORVEL_MAX_BEAMS;
    // A rejected description replaces the previous one instead of leaving it active.
    g_info = valid ? copy : QcInfo{};
}

extern "C" QUORVEL_API void KVCurrentQuality(const CurrentQcSettings* settings,
                                             CurrentQcEnsemble* ensemble, CurrentQcFlags* flags,
                                             CurrentQcResult* result) {
    // One null pointer ends the call before anything is read or written.
    if (settings == nullptr || ensemble == nullptr || flags == nullptr || result == nullptr) return;

    QcSettings s;
    Load(s.snrThreshold, settings, offsetof(CurrentQcSettings, snrThreshold));
    Load(s.surfaceMethod, settings, offsetof(CurrentQcSettings, surfaceMethod));
    Load(s.depthFactor, settings, offsetof(CurrentQcSettings, depthFactor));
    Load(s.spikeThreshold, settings, offsetof(CurrentQcSettings, spikeThreshold));
    Load(s.outlierFactor, settings, offsetof(CurrentQcSettings, outlierFactor));
    Load(s.corrThreshold, settings, offsetof(CurrentQcSettings, corrThreshold));
    Load(s.declination, settings, offsetof(CurrentQcSettings, declination));
    Load(s.binMapping, settings, offsetof(CurrentQcSettings, binMapping));
    Load(s.beamSelection, settings, offsetof(CurrentQcSettings, beamSelection));
    Load(s.beamMask, settings, offsetof(CurrentQcSettings, beamMask));
    Load(s.declinationOn, settings, offsetof(CurrentQcSettings, declinationOn));
    Load(s.surfaceTestOn, settings, offsetof(CurrentQcSettings, surfaceTestOn));
    Load(s.snrTestOn, settings, offsetof(CurrentQcSettings, snrTestOn));
    Load(s.spikeTestOn, settings, offsetof(CurrentQcSettings, spikeTestOn));
    Load(s.outlierTestOn, settings, offsetof(CurrentQcSettings, outlierTestOn));
    Load(s.corrTestOn, settings, offsetof(CurrentQcSettings, corrTestOn));

    // The arrays are loaded at full size whatever the profile's counts, so the caller's record
    // must always span all beams and cells.
    QcEnsemble e;
    Load(e.heading, ensemble, offsetof(CurrentQcEnsemble, heading));
    Load(e.pitch, ensemble, offsetof(CurrentQcEnsemble, pitch));
    Load(e.roll, ensemble, offsetof(CurrentQcEnsemble, roll));
    Load(e.depth, ensemble, offsetof(CurrentQcEnsemble, depth));
    Load(e.noise, ensemble, offsetof(CurrentQcEnsemble, noise));
    Load(e.orientation, ensemble, offsetof(CurrentQcEnsemble, orientation));
    Load(e.vel, ensemble, offsetof(CurrentQcEnsemble, vel));
    Load(e.amp, ensemble, offsetof(CurrentQcEnsemble, amp));
    Load(e.corr, ensemble, offsetof(CurrentQcEnsemble, corr));

    // Every velocity is rewritten; the other results only for the profile's
    // beams and cells, so that the entries beyond it keep what the caller
    // left there.
    QcFlags f;
    QcResult r;
    RunCurrentQuality(g_info, s, e, f, r);

    // The stored counts are never negative, so the casts cannot wrap to huge lengths. With the
    // zero description both are 0, and only the whole-field stores below change the caller's
    // records.
    const size_t cells = static_cast<size_t>(g_info.cells);
    const size_t beams = static_cast<size_t>(g_info.beams);
    unsigned char* res = reinterpret_cast<unsigned char*>(result);
    unsigned char* ens = reinterpret_cast<unsigned char*>(ensemble);
    // Noise goes back whole; a level the run leaves alone returns with the value loaded above.
    Store(ensemble, offsetof(CurrentQcEnsemble, noise), e.noise);
    // Rows keep a stride of 256 entries however few cells are used. With 3 beams and 40 cells, the
    // last amplitude row starts 512 bytes into its array and receives 40 bytes, while the last snr
    // row starts at 2048 and receives 160.
    for (size_t b = 0; b < beams; ++b) {
        std::memcpy(ens + offsetof(CurrentQcEnsemble, amp) + b * QUORVEL_MAX_CELLS, e.amp[b],
                    cells);
        std::memcpy(ens + offsetof(CurrentQcEnsemble, corr) + b * QUORVEL_MAX_CELLS, e.corr[b],
                    cells);
        std::memcpy(res + offsetof(CurrentQcResult, snr) + b * QUORVEL_MAX_CELLS * sizeof(float),
                    r.snr[b], cells * sizeof(float));
    }
    // Flags are output only: the caller's earlier flags are never loaded, and both arrays are
    // replaced in full, beyond the profile too.
    Store(flags, offsetof(CurrentQcFlags, beam), f.beam);
    Store(flags, offsetof(CurrentQcFlags, cell), f.cell);
    Store(result, offsetof(CurrentQcResult, vel), r.vel);
    // Per-cell results are copied as a prefix: with 40 cells, entries 0 to 39 are replaced.
    std::memcpy(res + offsetof(CurrentQcResult, speed), r.speed, cells * sizeof(float));
    std::memcpy(res + offsetof(CurrentQcResult, direction), r.direction, cells * sizeof(float));
    std::memcpy(res + offsetof(CurrentQcResult, distance), r.distance, cells * sizeof(float));
    std::memcpy(res + offsetof(CurrentQcResult, quality), r.quality, cells * sizeof(int32_t));
}
