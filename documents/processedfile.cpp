/*
 * Turns processing results into the bytes of a processed file: a head of configuration blocks,
 * then framed records for current profiles and waves. Each record builder checks its input before
 * touching the caller's buffer, reserves a zeroed, framed area at its end, encodes the fields
 * there and writes the checksum last. A wave burst becomes a run of records sharing one clock,
 * which is how the export reader finds where the burst ends. Two finished profile records can also
 * be merged in place. Values cross from float to integer through field tables or scale constants,
 * with reserved codes for missing values.
 */
#include "documents/processedfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/currentdata.h"
#include "core/recordframe.h"
#include "core/wavedataex.h"
#include "platform/base/bytes.h"
#include "platform/base/saturate.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;

// User-block words of the wave settings.
constexpr size_t kUserWaveMethod = 384;
constexpr size_t kUserStartFrequency = 386;
constexpr size_t kUserEndFrequency = 388;
constexpr size_t kUserAstStartFrequency = 390;
constexpr size_t kUserAstEndFrequency = 392;
constexpr size_t kUserFrequencyStep = 394;

// One record being built at the end of a buffer.
class CRecordArea {
  public:
    // Appends `size` zero bytes framed as record `id` (sync, id, size word);
    // the clock goes to bytes 4-9 when given.
    CRecordArea(ProcessedBytes& out, uint8_t id, size_t size, const uint8_t* clock = nullptr)
        : m_out(out), m_start(out.size()), m_size(size) {
        // Growing the buffer may move it, so the writer is taken after this. The zero fill is what
        // a reader gets from bytes that a builder leaves unwritten, such as the millisecond word
        // of a source without one.
        out.resize(m_start + size, 0);
        CByteWriter w = Writer();
        w.PutU8(0, kRecordSync);
        w.PutU8(1, id);
        // The size word counts 16-bit words, frame and checksum included: 512 bytes are stored as
        // 256.
        w.PutU16(2, static_cast<uint16_t>(size / 2));
        if (clock) w.PutBytes(kRecordClockOffset, clock, 6);
    }
    // A writer over the record's bytes; valid until the buffer grows.
    CByteWriter Writer() const { return CByteWriter(m_out.data() + m_start, m_size); }
    // The checksum of every word before the last, into the last.
    void Finish() {
        // For a 60-byte record, 29 words are summed and the result goes to byte 58. A byte changed
        // after this call makes the checksum stale, so it has to be the last step of a builder.
        const int words = static_cast<int>(m_size / 2) - 1;
        Writer().PutU16(m_size - 2, CalcRecordChecksum(m_out.data() + m_start, words));
    }

  private:
    ProcessedBytes& m_out;
    // An offset instead of a pointer, so that it still holds after the buffer has been
    // reallocated.
    size_t m_start;
    size_t m_size;
};

// Copies the value out by bytes, since the offset need not be aligned for T. T must be the type
// the block really holds at that offset; nothing here checks it.
template <class T>
T BlockValue(const uint8_t* block, size_t off) {
    T v;
    std::memcpy(&v, block + off, sizeof v);
    return v;
}

// The inverse of DecodeProcessedFields: each field of the block into the
// record at its offset plus base.
void EncodeProcessedFields(CByteWriter& w, std::span<const ProcessedField> fields,
                           const void* block, size_t base = 0) {
    const uint8_t* in = static_cast<const uint8_t*>(block);
    for (const ProcessedField& f : fields) {
        const size_t off = base + f.recordOffset;
        // The first four codings read a float and scale it; the rest read integers and store them
        // unscaled. S32 and Distance32 differ just in the code handed over for a missing value.
        switch (f.coding) {
            case ProcessedCoding::U16:
                w.PutU16(off, EncodeU16(BlockValue<float>(in, f.blockOffset), f.scale));
                break;
            case ProcessedCoding::S16:
                w.PutI16(off, EncodeS16(BlockValue<float>(in, f.blockOffset), f.scale));
                break;
            case ProcessedCoding::S32:
                w.PutI32(off, EncodeS32(BlockValue<float>(in, f.blockOffset), f.scale,
                                        kProcessedMissingS32));
                break;
            case ProcessedCoding::Distance32:
                w.PutI32(off, EncodeS32(BlockValue<float>(in, f.blockOffset), f.scale,
                                        kProcessedMissingDistance));
                break;
            case ProcessedCoding::Int8:
                // Narrowing keeps the low bits: -1 is stored as 0xFF, and 300 would become 44.
                // Int16 behaves the same way with 16 bits.
                w.PutU8(off, static_cast<uint8_t>(BlockValue<int32_t>(in, f.blockOffset)));
                break;
            case ProcessedCoding::Int16:
                w.PutU16(off, static_cast<uint16_t>(BlockValue<int32_t>(in, f.blockOffset)));
                break;
            case ProcessedCoding::Int32:
                w.PutI32(off, BlockValue<int32_t>(in, f.blockOffset));
                break;
            case ProcessedCoding::Word16:
                w.PutU16(off, BlockValue<uint16_t>(in, f.blockOffset));
                break;
        }
    }
}
template <class Block>
void EncodeProcessedFields(CByteWriter& w, std::span<const ProcessedField> fields,
                           const Block& block, size_t base = 0) {
    // The cast picks the overload taking const void*. With a plain &block the template would be
    // the better match and would call itself with a pointer to a pointer, and so on.
    EncodeProcessedFields(w, fields, static_cast<const void*>(&block), base);
}

// The count is passed in and not derived here because it may have been cut to the library's
// capacity. It can then be smaller than start, end and step suggest, and it is the count that
// matches the values in the record.
void PutFrequencyWords(CByteWriter& w, int count, uint16_t start, uint16_t end, uint16_t step) {
    w.PutU16(kWaveFrequencyCountOffset, static_cast<uint16_t>(count));
    w.PutU16(kWaveFrequencyStartOffset, start);
    w.PutU16(kWaveFrequencyEndOffset, end);
    w.PutU16(kWaveFrequencyStepOffset, step);
}

// The spectrum record's source of each type: presence bit, multiplier and
// values of the scaled spectra, frequency words and the values the library
// holds.
struct SpectrumSource {
    // Written to the record's type byte and matched against the caller's request.
    int type;
    uint8_t presentBit;
    // An index into ScaledEnergySpectra::multiplier, which is not the type: type 3 uses entry 2.
    int multiplier;
    size_t valuesOffset;  // in ScaledEnergySpectra
    // Selects the settings' separate start and end for this spectrum; the step is shared by all
    // types.
    bool astAxis;
    // Upper limit of the frequency count, which keeps the copy loop inside the source array.
    int capacity;
};
// The table's order is the order of the spectrum records within a burst. Type 2 has no row, so
// asking for it yields no record.
constexpr SpectrumSource kSpectrumSources[] = {
    {0, 0x01, 0, offsetof(ScaledEnergySpectra, pressure), false, kWaveLibSpectrumValues},
    {1, 0x02, 1, offsetof(ScaledEnergySpectra, velocity), false, kWaveLibSpectrumValues},
    {3, 0x04, 2, offsetof(ScaledEnergySpectra, ast), true, kWaveLibAstScaledValues},
};

}  // namespace

// Has to run before BuildProcessedFileHead and GetProcessedWaveSettings if they are to reflect
// these values, as both take what the configuration holds at that moment.
void StoreProcessingSettings(CKvConf& conf, const ProcessingSettingsValues& v) {
    conf.SetLowSnrThresholdDb(v.lowSnrThresholdDb);
    conf.SetSidelobeFraction(v.sidelobeFraction);
    conf.SetSidelobeFraction2(v.sidelobeFraction2);
    conf.SetEchoSpikeThresholdDb(v.echoSpikeThresholdDb);
    conf.SetVelocityVariationStdDevs(v.velocityVariationStdDevs);
    conf.SetSidelobeReferenceBottom(v.sidelobeReference);
    conf.SetRemoveTiltEffects(v.removeTiltEffects);
    conf.SetBeamRejectionEnabled(v.beamRejectionEnabled);
    // Fed from the same switch as the beam rejection setting above; changing one call without the
    // other would let the two disagree.
    conf.SetQcFlagBit3(v.beamRejectionEnabled);
    conf.SetSidelobeRejectionEnabled(v.sidelobeTest);
    conf.SetLowSnrRejectionEnabled(v.lowSnrTest);
    conf.SetEchoSpikeRejectionEnabled(v.echoSpikeTest);
    conf.SetVelocityVariationRejectionEnabled(v.velocityVariationTest);
    conf.SetCorrelationRejectionEnabled(v.correlationTest);
    // The mask and the thresholds are stored even when their tests are switched off.
    conf.SetBeamRejectionMask(v.beamsUsedMask);
    conf.SetCorrelationThresholdPercent(v.correlationThresholdPercent);

    conf.SetWaveProcessingMethod(v.waveMethod);
    conf.SetWaveStartFrequency(v.startFrequency);
    conf.SetWaveEndFrequency(v.endFrequency);
    conf.SetWaveStartFrequency2(v.astStartFrequency);
    conf.SetWaveEndFrequency2(v.astEndFrequency);
    conf.SetWaveFrequencyStep(v.frequencyStep);
    conf.SetCompassOffset(v.compassOffsetDeg);
    conf.SetPressureOffset(v.pressureOffset);
    conf.SetWaveSmoothing(v.smoothing);
    conf.SetWaveSpectrumType(v.spectrumType);
    conf.SetWaveBeamMask(v.directionBeamMask);
}

// Lays the hardware, head and user blocks end to end and copies the text record behind them
// unchanged. An empty text record leaves just the three blocks.
ProcessedBytes BuildProcessedFileHead(const CKvConf& conf, std::span<const uint8_t> textRecord) {
    ProcessedBytes out(kHardwareBlockSize + kHeadBlockSize + kUserBlockSize + textRecord.size());
    // The blocks are exported through views into the buffer, which is why it gets its full size at
    // once and must not grow while they are in use.
    const std::span<uint8_t> all(out);
    conf.ExportBlocks(all.subspan(0, kHardwareBlockSize),
                      all.subspan(kHardwareBlockSize, kHeadBlockSize),
                      all.subspan(kHardwareBlockSize + kHeadBlockSize, kUserBlockSize));
    std::copy(textRecord.begin(), textRecord.end(),
              out.begin() + static_cast<std::ptrdiff_t>(kHardwareBlockSize + kHeadBlockSize +
                                                        kUserBlockSize));
    return out;
}

// Reads the integer words straight from the user block, so the frequency words later put into the
// records equal those in the file's head and no rounding through floats can change a count.
ProcessedWaveSettings GetProcessedWaveSettings(const CKvConf& conf) {
    const uint8_t* user = conf.GetUserBlock();
    ProcessedWaveSettings s;
    s.method = user[kUserWaveMethod];
    s.startMhz = LoadU16LE(user + kUserStartFrequency);
    s.endMhz = LoadU16LE(user + kUserEndFrequency);
    s.astStartMhz = LoadU16LE(user + kUserAstStartFrequency);
    s.astEndMhz = LoadU16LE(user + kUserAstEndFrequency);
    s.stepMhz = LoadU16LE(user + kUserFrequencyStep);
    return s;
}

// Both ends count: 20 to 990 in steps of 10 gives 970 / 10 + 1 = 98. An end between two steps is
// rounded down, so 995 also gives 98. Equal start and end give 1; a zero step or a reversed range
// gives 0.
int GetProcessedFrequencyCount(uint16_t startMhz, uint16_t endMhz, uint16_t stepMhz, int capacity) {
    if (stepMhz == 0 || endMhz < startMhz) return 0;
    const int n = (endMhz - startMhz) / stepMhz + 1;
    // clamp requires its upper bound not to be below the lower one, so a negative capacity is
    // raised to 0 first.
    return std::clamp(n, 0, std::max(capacity, 0));
}

// Copies a record unchanged, taking its length from its own size word. The record must not lie
// inside out, because the insertion may move that buffer while reading from it.
bool AppendSourceRecord(ProcessedBytes& out, const uint8_t* record, size_t available) {
    if (!record || available < 4) return false;
    const size_t size = size_t{LoadU16LE(record + 2)} * 2;
    // A size under 4 bytes would not even cover the size word, and one beyond the available bytes
    // would read past the source.
    if (size < 4 || size > available) return false;
    out.insert(out.end(), record, record + size);
    return true;
}

// Takes only the clock and, for two record ids, the milliseconds from the source record; the
// measured values come from the result and the flags. On false, nothing has been appended.
bool BuildCurrentProfileRecord(ProcessedBytes& out, const uint8_t* source, size_t available,
                               int beams, int cells, const CurrentQcFlags& flags,
                               const CurrentQcResult& result) {
    if (!source || available < kRecordMsOffset) return false;
    if (beams < 1 || beams > QUORVEL_MAX_BEAMS || cells < 1 || cells > QUORVEL_MAX_CELLS)
        return false;
    const uint8_t id = source[1];
    // These two ids carry a millisecond word after the common part, so they need two more bytes of
    // source. For other ids the field stays zero.
    const bool ms = id == 0x2A || id == 0x2B;
    if (ms && available < kRecordMsOffset + 2) return false;

    const ProcessedProfileLayout l = GetProcessedProfileLayout(beams, cells);
    CRecordArea area(out, kProcessedProfileId, l.size, source + kRecordClockOffset);
    CByteWriter w = area.Writer();
    if (ms) w.PutU16(kProcessedProfileMsOffset, LoadU16LE(source + kRecordMsOffset));
    w.PutU8(kProcessedProfileBeamsOffset, static_cast<uint8_t>(beams));
    // The byte holds the count's low 8 bits: 256 cells are read back by size.
    w.PutU8(kProcessedProfileCellsOffset, static_cast<uint8_t>(cells));
    for (int b = 0; b < beams; ++b) {
        for (int c = 0; c < cells; ++c) {
            // Arrays run beam after beam: with 20 cells, cell 4 of beam 1 is element 24, at byte
            // 48 of the two-byte arrays and byte 24 of the flags.
            const size_t i = static_cast<size_t>(b) * cells + c;
            // The library's velocities are mm/s, the unit of the field.
            w.PutI16(l.velocity + 2 * i, EncodeS16(result.vel[b][c], 1.0f));
            w.PutU16(l.snr + 2 * i, EncodeU16(result.snr[b][c], kProcessedProfileSnrScale));
            w.PutU8(l.beamFlags + i, static_cast<uint8_t>(flags.beam[b][c]));
        }
    }
    // Speed, direction, distance, cell flags and quality exist once per cell, not per beam.
    for (int c = 0; c < cells; ++c) {
        const size_t k = static_cast<size_t>(c);
        w.PutU16(l.speed + 2 * k, EncodeU16(result.speed[c], kProcessedProfileSpeedScale));
        w.PutU16(l.direction + 2 * k,
                 EncodeU16(result.direction[c], kProcessedProfileDirectionScale));
        w.PutU16(l.distance + 2 * k, EncodeU16(result.distance[c], kProcessedProfileDistanceScale));
        w.PutU8(l.cellFlags + k, static_cast<uint8_t>(flags.cell[c]));
        w.PutU8(l.quality + k, static_cast<uint8_t>(result.quality[c]));
    }
    area.Finish();
    return true;
}

namespace {

// The beams, cells and layout of a whole, valid processed profile.
bool ProcessedProfileShape(const uint8_t* r, size_t size, int& beams, int& cells,
                           ProcessedProfileLayout& layout) {
    // The null and length tests come first because the later ones read the bytes.
    if (!r || size < kProcessedProfileHeaderBytes + 2 || r[0] != kRecordSync ||
        r[1] != kProcessedProfileId || !IsValidRecord(r, size))
        return false;
    beams = r[kProcessedProfileBeamsOffset];
    // The cell count is worked out with the record's size, since its byte alone cannot tell 256
    // from 0.
    cells = GetProcessedProfileCells(r, size);
    if (beams < 1 || beams > QUORVEL_MAX_BEAMS || cells < 1) return false;
    layout = GetProcessedProfileLayout(beams, cells);
    // The layout for these counts must fill the record exactly and agree with its size word. The
    // averaging relies on this to index the arrays without further bounds checks.
    return layout.size == size && 2u * LoadU16LE(r + 2) == size;
}

// A value missing on either side makes the mean missing; the other one is not used alone. Halves
// are dropped: 5 and 8 give 6.
uint16_t MeanU16(uint16_t a, uint16_t b) {
    if (a == kProcessedMissingU16 || b == kProcessedMissingU16) return kProcessedMissingU16;
    return static_cast<uint16_t>((uint32_t{a} + b) / 2);
}

// 0.01 degrees, along the shorter arc: 350 and 10 degrees give 0.
uint16_t MeanDirection(uint16_t a, uint16_t b) {
    if (a == kProcessedMissingU16 || b == kProcessedMissingU16) return kProcessedMissingU16;
    constexpr int kTurn = 36000;
    const int x = a % kTurn, y = b % kTurn;
    int d = y - x;
    // Brings the difference into half a turn either way. Exactly opposite directions are left as
    // they are and give the middle of the two numbers: 90 and 270 degrees give 180.
    if (d > kTurn / 2) d -= kTurn;
    if (d < -kTurn / 2) d += kTurn;
    int m = (x + d / 2) % kTurn;
    // The remainder keeps the sign of its operand. For 10 and 340 degrees, d is 33000 - 36000 =
    // -3000, so m is 1000 - 1500 = -500, which becomes 35500, or 355 degrees.
    if (m < 0) m += kTurn;
    return static_cast<uint16_t>(m);
}

}  // namespace

// Merges the second record into the first, in place; the second is left alone. Both must be whole
// profiles of equal beams, cells and size, and on false the first is unchanged. Merging a third
// record into the result would give that one half the weight, not a third.
bool AverageProcessedProfileRecords(uint8_t* first, size_t firstSize, const uint8_t* second,
                                    size_t secondSize) {
    int beams = 0, cells = 0, beams2 = 0, cells2 = 0;
    ProcessedProfileLayout l, l2;
    if (!ProcessedProfileShape(first, firstSize, beams, cells, l) ||
        !ProcessedProfileShape(second, secondSize, beams2, cells2, l2) || beams != beams2 ||
        cells != cells2 || firstSize != secondSize)
        return false;

    const CSystemTime t1 = GetRecordTime(first, firstSize);
    const CSystemTime t2 = GetRecordTime(second, secondSize);
    // If either clock cannot be read, the merged record keeps the first one's time.
    if (!t1.IsNull() && !t2.IsNull()) {
        CSystemTime mid = t1;
        // Half the distance is added to the first time: 12:00 and 12:10 give 12:05.
        if (mid.AddMilliseconds(t2.DiffMilliseconds(t1) / 2)) {
            // The packed clock has no milliseconds, so both fields are rewritten together.
            SystemTimeToBcdClock(first + kRecordClockOffset, &mid);
            StoreU16LE(first + kProcessedProfileMsOffset, mid.wMilliseconds);
        }
    }

    const size_t n = static_cast<size_t>(beams) * static_cast<size_t>(cells);
    for (size_t i = 0; i < n; ++i) {
        uint8_t* v = first + l.velocity + 2 * i;
        const int16_t a = static_cast<int16_t>(LoadU16LE(v));
        const int16_t b = static_cast<int16_t>(LoadU16LE(second + l.velocity + 2 * i));
        // The missing code is an ordinary number to the arithmetic, so it has to be tested before
        // averaging. The sum is formed in int, where 30000 + 20000 cannot overflow as it would in
        // 16 bits.
        const int16_t mean = a == kProcessedMissingS16 || b == kProcessedMissingS16
                                 ? kProcessedMissingS16
                                 : static_cast<int16_t>((int{a} + int{b}) / 2);
        StoreU16LE(v, static_cast<uint16_t>(mean));
        uint8_t* s = first + l.snr + 2 * i;
        StoreU16LE(s, MeanU16(LoadU16LE(s), LoadU16LE(second + l.snr + 2 * i)));
        // A flag raised in either record stays raised in the merged one.
        first[l.beamFlags + i] |= second[l.beamFlags + i];
    }
    for (size_t c = 0; c < static_cast<size_t>(cells); ++c) {
        uint8_t* sp = first + l.speed + 2 * c;
        StoreU16LE(sp, MeanU16(LoadU16LE(sp), LoadU16LE(second + l.speed + 2 * c)));
        uint8_t* dir = first + l.direction + 2 * c;
        StoreU16LE(dir, MeanDirection(LoadU16LE(dir), LoadU16LE(second + l.direction + 2 * c)));
        first[l.cellFlags + c] |= second[l.cellFlags + c];
        // A flagged quality in either record wins; otherwise the first record's code stays.
        if (second[l.quality + c] == CCurrentData::kQualityFlagged)
            first[l.quality + c] = CCurrentData::kQualityFlagged;
    }
    // The fields and perhaps the clock have changed, so the checksum is formed again, over every
    // word but its own.
    const int words = static_cast<int>(firstSize / 2) - 1;
    StoreU16LE(first + firstSize - 2, CalcRecordChecksum(first, words));
    return true;
}

// Works on a copy of the current, so the caller's values keep their form. There is no failing
// case; the true lets the burst builder count the record.
bool BuildWaveParametersRecord(ProcessedBytes& out, ProcessedClock clock,
                               const ProcessedWaveSettings& settings,
                               const WaveParameters& parameters, const MeanBurstCurrent& current) {
    // The record holds the current in polar form: speed and direction
    // towards, clockwise from north.
    MeanBurstCurrent polar = current;
    // With polar at 0, the speed and direction members hold the east and north components instead.
    if (current.polar == 0) {
        const double east = current.speed, north = current.direction;
        // One missing component leaves neither speed nor direction computable, so both are marked.
        if (IsProcessedMissing(east) || IsProcessedMissing(north)) {
            polar.speed = polar.direction = kProcessedMissing;
        } else {
            // East comes first in atan2, which turns the angle to clockwise from north. East -1
            // and north 0 give -90, moved to 270 degrees, with speed 1.
            double direction = std::atan2(east, north) * kRadToDeg;
            if (direction < 0.0) direction += 360.0;
            polar.speed = static_cast<float>(std::sqrt(east * east + north * north));
            polar.direction = static_cast<float>(direction);
        }
    }
    CRecordArea area(out, kWaveParametersId, kWaveParametersSize, clock.data());
    CByteWriter w = area.Writer();
    EncodeProcessedFields(w, kWaveParameterFields, parameters);
    EncodeProcessedFields(w, kMeanCurrentFields, polar);
    w.PutU8(kWaveRecordMethodOffset, settings.method);
    area.Finish();
    return true;
}

// Called twice for a burst, first band then second, giving two records with the same id and clock.
bool BuildWaveBandRecord(ProcessedBytes& out, ProcessedClock clock,
                         const ProcessedWaveSettings& settings, const WaveBandEstimate& band) {
    CRecordArea area(out, kWaveBandsId, kWaveBandsSize, clock.data());
    CByteWriter w = area.Writer();
    EncodeProcessedFields(w, kWaveBandFields, band);
    w.PutU8(kWaveRecordMethodOffset, settings.method);
    area.Finish();
    return true;
}

// Appends nothing and returns false when the type is not in the table or the burst has no such
// spectrum. A present spectrum with a frequency count of 0 still gets a record, without values.
bool BuildWaveSpectrumRecord(ProcessedBytes& out, ProcessedClock clock,
                             const ProcessedWaveSettings& settings, int spectrumType,
                             const WaveSpectrumBlock& spectrum, const ScaledEnergySpectra& scaled) {
    const SpectrumSource* src = nullptr;
    for (const SpectrumSource& s : kSpectrumSources)
        if (s.type == spectrumType) src = &s;
    if (!src || !(spectrum.present & src->presentBit)) return false;

    const uint16_t start = src->astAxis ? settings.astStartMhz : settings.startMhz;
    const uint16_t end = src->astAxis ? settings.astEndMhz : settings.endMhz;
    const int n = GetProcessedFrequencyCount(start, end, settings.stepMhz, src->capacity);
    CRecordArea area(out, kWaveSpectrumId,
                     static_cast<size_t>(CalcRecordSize(kWaveSpectrumId, 0, n)), clock.data());
    CByteWriter w = area.Writer();
    w.PutU8(kWaveRecordTypeOffset, static_cast<uint8_t>(spectrumType));
    PutFrequencyWords(w, n, start, end, settings.stepMhz);
    const int32_t multiplier = scaled.multiplier[src->multiplier];
    // A zero or negative multiplier is stored as 1, so the unsigned field cannot receive a wrapped
    // negative number.
    w.PutU32(kWaveSpectrumMultiplierOffset,
             static_cast<uint32_t>(std::max<int32_t>(multiplier, 1)));
    const uint8_t* block = reinterpret_cast<const uint8_t*>(&scaled);
    for (int i = 0; i < n; ++i) {
        const size_t k = 2 * static_cast<size_t>(i);
        // The values are already scaled 16-bit words and are copied as they are; the multiplier
        // above belongs to them.
        w.PutU16(kWaveSpectrumValuesOffset + k, BlockValue<uint16_t>(block, src->valuesOffset + k));
    }
    area.Finish();
    return true;
}

bool BuildWaveAstRecord(ProcessedBytes& out, ProcessedClock clock,
                        const WaveLibPreprocessBuffer& samples) {
    // Bounded by both the library's buffer and what a record may hold, and a negative count
    // becomes 0. A burst without samples still gets its record.
    const int n = std::clamp<int32_t>(samples.count, 0,
                                      std::min<int>(kWaveLibPreprocessEntries, kWaveAstMaxSamples));
    CRecordArea area(out, kWaveAstSamplesId,
                     static_cast<size_t>(CalcRecordSize(kWaveAstSamplesId, 0, n)), clock.data());
    CByteWriter w = area.Writer();
    w.PutU16(kWaveAstCountOffset, static_cast<uint16_t>(n));
    w.PutU16(kWaveAstCellPositionOffset,
             EncodeU16(samples.waveCellPositionM, kWaveAstCellPositionScale));
    for (int j = 0; j < n; ++j) {
        const size_t off = kWaveAstSamplesOffset + kWaveAstSampleBytes * static_cast<size_t>(j);
        const PreprocessedSample& e = samples.samples[j];
        // The field offsets are relative to one sample, so the base moves them to sample j.
        EncodeProcessedFields(w, kWaveAstSampleFields, e, off);
        // These bytes are outside the field table and are copied raw.
        w.PutBytes(off + kWaveAstSampleByteOffset, e.byte, sizeof e.byte);
    }
    area.Finish();
    return true;
}

bool BuildFourierCoefficientsRecord(ProcessedBytes& out, ProcessedClock clock,
                                    const ProcessedWaveSettings& settings,
                                    const WaveSpectrumBlock& spectrum) {
    // Uses the ordinary frequency range, not the AST one, and does not depend on the presence
    // bits.
    const int n = GetProcessedFrequencyCount(settings.startMhz, settings.endMhz, settings.stepMhz,
                                             kWaveLibSpectrumValues);
    CRecordArea area(out, kFourierCoefficientsId,
                     static_cast<size_t>(CalcRecordSize(kFourierCoefficientsId, 0, n)),
                     clock.data());
    CByteWriter w = area.Writer();
    w.PutU8(kWaveRecordMethodOffset, settings.method);
    PutFrequencyWords(w, n, settings.startMhz, settings.endMhz, settings.stepMhz);
    for (int a = 0; a < kFourierArrays; ++a) {
        for (int i = 0; i < n; ++i) {
            // The arrays are packed by the actual count, not by capacity: with 98 frequencies,
            // value 2 of the second array is element 100, at byte 200. A reader therefore needs
            // the record's count to find any array but the first.
            const size_t off =
                kFourierArraysOffset + 2 * (static_cast<size_t>(a) * n + static_cast<size_t>(i));
            w.PutI16(off, EncodeS16(spectrum.values[kWaveArrayA1 + a][i], kFourierScale));
        }
    }
    area.Finish();
    return true;
}

WaveBurstResults GetWaveBurstResults(const CWaveDataEx& wave) {
    // The initialisers follow the member order of WaveBurstResults. The two band estimates come
    // from the same call, so swapping them would go unnoticed by the compiler.
    return WaveBurstResults{wave.GetWaveParameters(),  wave.GetBandEstimate(0),
                            wave.GetBandEstimate(1),   wave.GetMeanBurstCurrent(),
                            wave.GetSpectrum(),        wave.GetScaledEnergySpectra(),
                            wave.GetPreprocessBuffer()};
}

// Returns the number of records appended. Each builder's bool adds 0 or 1, so a burst gives five
// records plus one for each spectrum present, eight at most.
int BuildWaveBurstRecords(ProcessedBytes& out, ProcessedClock clock,
                          const ProcessedWaveSettings& settings, const WaveBurstResults& r) {
    int records = 0;
    // The parameters must come first: the export reader searches for this record id and then takes
    // the records behind it for as long as their clock is the same.
    records += BuildWaveParametersRecord(out, clock, settings, r.parameters, r.current);
    records += BuildWaveBandRecord(out, clock, settings, r.firstBand);
    records += BuildWaveBandRecord(out, clock, settings, r.secondBand);
    for (const SpectrumSource& s : kSpectrumSources)
        records += BuildWaveSpectrumRecord(out, clock, settings, s.type, r.spectrum, r.scaled);
    records += BuildWaveAstRecord(out, clock, r.samples);
    records += BuildFourierCoefficientsRecord(out, clock, settings, r.spectrum);
    return records;
}

// Stamps all records with the burst's own time and takes the results the wave object holds at the
// time of the call, so it belongs after a burst is processed and before the next one replaces it.
int BuildWaveBurstRecords(ProcessedBytes& out, const ProcessedWaveSettings& settings,
                          const CWaveDataEx& wave) {
    uint8_t clock[6] = {};
    SystemTimeToBcdClock(clock, &wave.GetBurstTime());
    return BuildWaveBurstRecords(out, clock, settings, GetWaveBurstResults(wave));
}
