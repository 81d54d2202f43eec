// Writes the starting corpus of recordcursor_fuzz: blocks of the record
// kinds that the decoders read, built by the project's own fixture writers,
// each behind the target's choice bytes (wanted id, walk, three set-up
// bytes, 32 head-matrix bytes) with a set-up that fits its records.
#include <string>
#include <utility>
#include <vector>

#include "fuzz/seedsupport.h"
#include "tests/fixtures/profilerecords.h"
#include "tests/fixtures/recordwriter.h"
#include "tests/fixtures/sensorrecords.h"
#include "tests/fixtures/waverecords.h"

namespace {

// The numbers are what the target sets its decoders up with; nothing derives them from `records`,
// so keep the two in step. Encode can hold families 0 to 7, 1 to 4 beams and 1 to 256 cells. A
// fifth beam would spill into bit 5, which the target reads as the flag for `zCellHead`.
struct SSeed {
    SSeed(std::string n, uint8_t f, int b, int c, bool p = false)
        : name(std::move(n)), family(f), beams(b), cells(c), processed(p) {}
    std::string name;
    uint8_t family;
    int beams;
    int cells;
    bool processed;
    std::vector<FixtureBytes> records;
};

// The choice bytes: family, beams and the processed flag in the first,
// cells in the second, ENU, averaging off and the 0.001 scale in the third;
// an identity-like Q12 head matrix.
std::vector<uint8_t> Encode(const SSeed& s) {
    // The walk byte 0x80 makes the target seek to the middle of the block (128 * length / 256) and
    // look for records after May 2000.
    std::vector<uint8_t> out = {0xFF, 0x80};
    // Beams are stored less one, as the target adds it back: family 2 with 3 beams gives 2 | 2 <<
    // 3 = 0x12, or 0x92 when processed.
    out.push_back(
        static_cast<uint8_t>((s.family & 7) | ((s.beams - 1) << 3) | (s.processed ? 0x80 : 0)));
    // The target also takes its samples per burst from this byte, as 1 + (b & 0x3F), so 4 cells
    // also mean bursts of 4 samples.
    out.push_back(static_cast<uint8_t>(s.cells - 1));
    out.push_back(0x00);
    // Sixteen words, low byte first, fill exactly the 32 bytes the target reads before the block.
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix.
    for (int i = 0; i < 16; ++i) {
        const int16_t q = (i % 5 == 0) ? 4096 : 0;
        out.push_back(static_cast<uint8_t>(q & 0xFF));
        out.push_back(static_cast<uint8_t>((q >> 8) & 0xFF));
    }
    // Records follow one another without separators, since the target treats all that remains as
    // one block.
    for (const FixtureBytes& r : s.records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// `second` sets the clock and shifts every velocity, so successive records differ: beam 2, cell 3,
// second 1 gives 200 - 111 + 1 = 90. Beam 0 goes negative from cell 1 on, which covers signed
// values.
FixtureProfile Profile(int beams, int cells, int second) {
    FixtureProfile p(beams, cells);
    p.clock.second = second;
    for (int b = 0; b < beams; ++b)
        for (int c = 0; c < cells; ++c) {
            p.Vel(b, c) = static_cast<int16_t>(100 * b - 37 * c + second);
            p.Amp(b, c) = static_cast<uint8_t>(60 + b + c);
            p.Corr(b, c) = static_cast<uint8_t>(80 - c);
        }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    if (!seedsupport::CorpusFolder(argc, argv, dir)) return 2;
    std::vector<SSeed> seeds;

    // The id appears in decimal in the seed's name: 0x20 becomes "profile32".
    for (uint8_t id : {0x20, 0x21, 0x24, 0x27, 0x28, 0x40}) {
        SSeed s{"profile" + std::to_string(id), 2, 3, 4};
        // Several records of one id and shape in a row, because the target averages only
        // neighbours that agree in id and size.
        for (int i = 0; i < 4; ++i)
            s.records.push_back(FixtureProfileRecord(id, Profile(3, 4, i)).Finish());
        seeds.push_back(s);
    }
    {
        SSeed s{"amplitude", 2, 3, 4};
        for (int i = 0; i < 3; ++i)
            s.records.push_back(FixtureAmplitudeRecord(Profile(3, 4, i)).Finish());
        seeds.push_back(s);
    }
    {
        SSeed s{"averaged", 2, 4, 3};
        for (int i = 0; i < 3; ++i)
            s.records.push_back(
                FixtureAveragedProfileRecord(Profile(4, 3, i), i == 2 ? 1 : 0).Finish());
        // The seconds start again at 0 here, so time steps back in the middle of the block.
        for (int i = 0; i < 3; ++i)
            s.records.push_back(FixturePingRecord(Profile(4, 3, i), i + 1).Finish());
        seeds.push_back(s);
    }
    {
        SSeed s{"point", 0, 3, 1};
        for (uint8_t id : {0x01, 0x70, 0x80, 0x81})
            s.records.push_back(FixturePointRecord(id, Profile(3, 1, id & 7), 7).Finish());
        for (uint8_t c = 0; c < 3; ++c)
            s.records.push_back(FixtureVelocimeterRecord(c, Profile(3, 1, c), 100, 200).Finish());
        // These profiles have 2 beams and 3 cells, unlike the 3 and 1 the seed declares.
        for (uint8_t c = 0; c < 2; ++c)
            s.records.push_back(FixturePollixenRecord(c, Profile(2, 3, c), 0x20).Finish());
        s.records.push_back(FixtureNoiseRecord(0x12, {10, 11, 12, 13}).Finish());
        s.records.push_back(FixtureNoiseRecord(0x41, {20, 21, 22, 23}).Finish());
        seeds.push_back(s);
    }
    {
        SSeed s{"sensors", 1, 3, 1};
        FixtureSensorWords w;
        w.battery = 128;
        w.word16 = 15010;
        w.heading = 1234;
        w.pitch = -45;
        w.roll = 30;
        w.pressureHigh = 1;
        w.pressureLow = 2345;
        w.temperature = 1520;
        for (uint8_t id : {0x01, 0x70, 0x81, 0x20, 0x21, 0x24})
            s.records.push_back(SharedSensorRecord(id, id < 0x20 ? 42 : 60, w).Finish());
        FixturePingWords p;
        p.heading = 9000;
        p.pingNumber = 5;
        s.records.push_back(PingRecord(p).Finish());
        const std::vector<float> nine = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (uint8_t m : {0xC3, 0xCC, 0xD2, 0xD3})
            s.records.push_back(InertialRecord(m, nine, 1000 + m).Finish());
        seeds.push_back(s);
    }
    {
        // The final `true` sets the top bit of the first set-up byte, which the target hands to
        // the current and profile decoders.
        SSeed s{"processed", 2, 3, 4, true};
        for (int i = 0; i < 3; ++i) {
            FixtureProcessedProfile p(3, 4);
            p.clock.second = i;
            for (int b = 0; b < 3; ++b)
                for (int c = 0; c < 4; ++c) {
                    p.Vel(b, c) = static_cast<int16_t>(10 * b + c);
                    p.Snr(b, c) = static_cast<uint16_t>(1500 + c);
                }
            s.records.push_back(FixtureProcessedRecord(p).Finish());
        }
        seeds.push_back(s);
    }
    {
        // Four cells also give the target 4 samples per burst, matching `h.samples`; change them
        // together.
        SSeed s{"waveburst", 3, 4, 4};
        FixtureWaveHeader h;
        h.samples = 4;
        h.cells = 4;
        s.records.push_back(WaveHeaderRecord(h));
        for (int i = 0; i < 4; ++i) {
            FixtureWaveSample w;
            // Sixteen values are 4 beams times 4 cells.
            w.velocity.assign(16, static_cast<int16_t>(10 * i));
            w.amplitude.assign(16, 70);
            w.correlation.assign(16, 90);
            w.astDistance = 10.0f + i;
            w.pressure = 10.5f;
            s.records.push_back(WaveSampleRecord(w));
        }
        seeds.push_back(s);
    }
    {
        SSeed s{"waveprocessed", 3, 4, 4};
        const FixtureClock clock{2022, 7, 8, 9, 10, 11};
        CRecordBuilder par(0x60, 80);
        par.Clock(clock).U8(10, 3).U8(11, 2);
        // Fills the eleven words from offset 12 to 32; the next field starts at 34.
        for (size_t off = 12; off <= 32; off += 2) par.U16(off, 1000);
        par.I32(34, 12345).U16(38, 4).U16(40, 5).U16(42, 250).U16(44, 18000);
        s.records.push_back(par.Finish());
        s.records.push_back(CRecordBuilder(0x61, 48).Clock(clock).U16(10, 2).Finish());
        // The count at offset 10 and the size go together: eight words from offset 44 end at byte
        // 60.
        CRecordBuilder spectrum(0x62, 44 + 2 * 8);
        spectrum.Clock(clock).U16(10, 8).U16(12, 100).U16(14, 20);
        for (int i = 0; i < 8; ++i) spectrum.U16(44 + 2 * i, static_cast<uint16_t>(100 * i));
        s.records.push_back(spectrum.Finish());
        s.records.push_back(CRecordBuilder(0x63, 32 + 8 * 4).Clock(clock).U16(10, 4).Finish());
        s.records.push_back(CRecordBuilder(0x65, 26 + 4 * 2).Clock(clock).U16(10, 4).Finish());
        s.records.push_back(CRecordBuilder(0x66, 10 * 2 + 26).Clock(clock).U16(10, 2).Finish());
        s.records.push_back(CRecordBuilder(0x67, 26 + 6 * 2).Clock(clock).U16(10, 2).Finish());
        s.records.push_back(CRecordBuilder(0x68, 20 + 26 * 2).Clock(clock).U16(10, 2).Finish());
        s.records.push_back(CRecordBuilder(0x35, 120).Clock(clock).ChecksumAfter().Finish());
        seeds.push_back(s);
    }

    // The first failed write ends the run with 1, leaving the seeds already written in the folder.
    for (const SSeed& s : seeds)
        if (!seedsupport::WriteSeed(dir, s.name, Encode(s))) return 1;
    return 0;
}
