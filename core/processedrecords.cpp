/*
 * Turns the scaled integers of processed records back into the values of library blocks, driven by
 * field tables, and works out where the arrays of a current profile lie. The tables are checked at
 * compile time; DecodeProcessedFields checks again against the block size its caller passes.
 * GetProcessedProfileCells uses GetProcessedProfileLayout to settle what a cell byte of 0 means.
 */
#include "core/processedrecords.h"

#include <algorithm>
#include <cstring>

namespace {

// Every field lies inside its block and inside the record's bytes before
// the checksum (inside the sample for the per-sample fields).
constexpr size_t BlockBytes(ProcessedCoding c) { return c == ProcessedCoding::Word16 ? 2 : 4; }
constexpr size_t RecordBytes(ProcessedCoding c) {
    switch (c) {
        case ProcessedCoding::Int8:
            return 1;
        case ProcessedCoding::S32:
        case ProcessedCoding::Distance32:
        case ProcessedCoding::Int32:
            return 4;
        default:
            return 2;
    }
}
template <size_t N>
constexpr bool FieldsFit(const ProcessedField (&fields)[N], size_t blockSize, size_t recordSize) {
    for (const ProcessedField& f : fields) {
        if (f.blockOffset + BlockBytes(f.coding) > blockSize) return false;
        if (f.recordOffset + RecordBytes(f.coding) > recordSize) return false;
    }
    return true;
}
static_assert(FieldsFit(kWaveParameterFields, sizeof(WaveParameters), kWaveParametersSize - 2));
static_assert(FieldsFit(kMeanCurrentFields, sizeof(MeanBurstCurrent), kWaveParametersSize - 2));
static_assert(FieldsFit(kWaveBandFields, sizeof(WaveBandEstimate), kWaveBandsSize - 2));
static_assert(FieldsFit(kWaveAstSampleFields, sizeof(PreprocessedSample),
                        kWaveAstSampleByteOffset));

// Copied bytewise because a field of a packed block may be unaligned for its type.
void PutFloat(uint8_t* block, size_t off, float v) { std::memcpy(block + off, &v, sizeof v); }
void PutInt(uint8_t* block, size_t off, int32_t v) { std::memcpy(block + off, &v, sizeof v); }

}  // namespace

void DecodeProcessedFields(const CByteReader& r, std::span<const ProcessedField> fields,
                           void* block, size_t blockSize, size_t base) {
    uint8_t* out = static_cast<uint8_t*>(block);
    for (const ProcessedField& f : fields) {
        // A field that would overrun the block is skipped, and the block keeps what it held there.
        if (f.blockOffset + BlockBytes(f.coding) > blockSize) continue;
        const size_t off = base + f.recordOffset;
        // A stored number: -9 for its marker, else times 1 / scale.
        auto scaled = [&](bool missing, double stored) {
            // With scale 1000 a stored 1234 becomes 1.234.
            PutFloat(out, f.blockOffset,
                     missing ? kProcessedMissing : static_cast<float>(stored * (1.0 / f.scale)));
        };
        switch (f.coding) {
            case ProcessedCoding::U16: {
                const uint16_t v = r.U16(off);
                scaled(v == kProcessedMissingU16, v);
                break;
            }
            case ProcessedCoding::S16: {
                const int16_t v = r.I16(off);
                scaled(v == kProcessedMissingS16, v);
                break;
            }
            case ProcessedCoding::S32: {
                const uint32_t u = r.U32(off);
                // The marker is compared before the sign is applied. 0xFFFFFFFF is no marker in
                // this coding: it is -1, or -0.001 at scale 1000.
                scaled(u == kProcessedMissingS32, static_cast<int32_t>(u));
                break;
            }
            case ProcessedCoding::Distance32: {
                const uint32_t u = r.U32(off);
                scaled(u == kProcessedMissingDistance, u);
                break;
            }
            case ProcessedCoding::Int8:
                // Zero-extended, so 0xFF gives 255 and not -1.
                PutInt(out, f.blockOffset, r.U8(off));
                break;
            case ProcessedCoding::Int16:
                PutInt(out, f.blockOffset, r.U16(off));
                break;
            case ProcessedCoding::Int32:
                PutInt(out, f.blockOffset, static_cast<int32_t>(r.U32(off)));
                break;
            case ProcessedCoding::Word16: {
                const uint16_t v = r.U16(off);
                // Two bytes only, as BlockBytes counts; a four-byte store would run over what
                // follows the field.
                std::memcpy(out + f.blockOffset, &v, sizeof v);
                break;
            }
        }
    }
}

ProcessedProfileLayout GetProcessedProfileLayout(int beams, int cells) {
    const size_t b = static_cast<size_t>(std::clamp(beams, 0, 4));
    const size_t c = static_cast<size_t>(std::clamp(cells, 0, 256));
    const size_t n = b * c;
    ProcessedProfileLayout l{};
    // Each array starts where the one before it ends. For 4 beams and 10 cells, n is 40: snr
    // starts at 94, beamFlags at 254, speed at 294, quality at 364, and size is 376.
    l.velocity = kProcessedProfileHeaderBytes;
    l.snr = l.velocity + 2 * n;
    l.reserved = l.snr + 2 * n;
    l.beamFlags = l.reserved + 2 * n;
    l.speed = l.beamFlags + n;
    l.direction = l.speed + 2 * c;
    l.distance = l.direction + 2 * c;
    l.cellFlags = l.distance + 2 * c;
    l.quality = l.cellFlags + c;
    const size_t body = l.quality + c;  // 14 + 7n + 8C
    // An odd body is padded by one byte before the checksum word: 1 beam and 1 cell give 29, then
    // 30, and a size of 32.
    l.size = ((body + 1) & ~size_t{1}) + 2;
    return l;
}

int GetProcessedProfileCells(const uint8_t* record, size_t size) {
    if (!record || size < kProcessedProfileHeaderBytes) return -1;
    const int cells = record[kProcessedProfileCellsOffset];
    // With 4 beams, 256 cells take 9232 bytes and 0 cells take 16, so the size tells them apart.
    if (cells == 0 &&
        size == GetProcessedProfileLayout(record[kProcessedProfileBeamsOffset], 256).size)
        return 256;
    return cells;
}
