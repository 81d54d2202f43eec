// Writes the starting corpus of bursttsdoc_fuzz: plan files of the classic
// wave instrument (bursts of 0x39 samples and of the classic families' 0x30
// samples, one burst missing) and a processed file of three bursts, built by
// the project's own fixture writers. Each file starts with the fuzz
// target's mode byte.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/seedsupport.h"
#include "tests/fixtures/classicfile.h"
#include "tests/fixtures/documents/processedfilewriter.h"
#include "tests/fixtures/waverecords.h"

namespace {

constexpr int kSamples = 16;

ClassicBlocks WaveBlocks(bool processed) {
    UserBlockFields u = FixtureUserFields(kFamilyWave);
    u.waveInterval = 3600;
    u.modeBits = static_cast<uint16_t>(u.modeBits | 0x2);  // wave measurement on
    u.words.push_back({446, kSamples});
    if (processed)
        for (const auto& w : std::vector<std::pair<size_t, uint16_t>>{
                 {384, 4}, {386, 20}, {388, 490}, {390, 20}, {392, 990}, {394, 10}})
            u.words.push_back(w);
    return {MakeHardwareBlock(FixtureHardwareFields(kFamilyWave)),
            MakeHeadBlock(FixtureHeadFields(kFamilyWave), kFamilyWave), MakeUserBlock(u)};
}

FixtureBytes Plan(uint8_t sampleId) {
    const ClassicBlocks b = WaveBlocks(false);
    CClassicFileWriter w(kFamilyWave);
    w.Hardware(b.hardware).Head(b.head).User(b.user);
    for (int k : {0, 1, 3}) {
        FixtureWaveHeader h;
        h.clock = FixtureClockAfter(FixtureClock{2020, 1, 1, 0, 0, 0}, 3600 * k);
        h.samples = kSamples;
        h.cells = 2;
        h.battery = static_cast<uint16_t>(120 + k);
        w.Bytes(WaveHeaderRecord(h));
        for (int i = 0; i < kSamples; ++i) {
            if (sampleId == 0x39) {
                FixtureWaveSample s;
                s.cells = 2;
                s.pressure = 10.0f + 0.01f * static_cast<float>(i);
                s.astQuality = 1;
                s.velocity.assign(8, static_cast<int16_t>(100 + i));
                w.Bytes(WaveSampleRecord(s));
            } else {
                FixtureClassicWaveSample s;
                s.pressure = static_cast<uint16_t>(10000 + i);
                s.velocity[0] = static_cast<int16_t>(i);
                w.Bytes(ClassicWaveSampleRecord(sampleId, s));
            }
        }
    }
    return w.Build();
}

FixtureBytes Processed() {
    CFixtureProcessedFile f(CFixtureProcessedFile::ConfFromBlocks(WaveBlocks(true)));
    for (int k = 0; k < 3; ++k) {
        FixtureWaveBurst b;
        b.clock = FixtureClockAfter(FixtureClock{2020, 1, 1, 0, 0, 0}, 3600 * k);
        b.parameters.hm0 = 1.0f + static_cast<float>(k);
        b.parameters.spec = 3;
        b.spectrum.present = 0x05;
        b.scaled.multiplier[0] = b.scaled.multiplier[2] = 65535;
        // Packed records: element by element.
        for (int i = 0; i < kWaveLibSpectrumValues; ++i) b.scaled.pressure[i] = 1000;
        for (int i = 0; i < kWaveLibAstScaledValues; ++i) b.scaled.ast[i] = 2000;
        for (int i = 0; i < 48; ++i) b.spectrum.values[kWaveArrayA1][i] = 0.5f;
        f.AddWaveBurst(b);
    }
    return f.Bytes();
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    if (!seedsupport::CorpusFolder(argc, argv, dir)) return 2;
    // Mode: bit 0 the processed document, bit 1 data gaps shown, bit 2 the
    // checksums made valid, bits 3-7 the span in hours.
    const std::vector<std::pair<std::string, std::pair<FixtureBytes, uint8_t>>> seeds = {
        {"samples", {Plan(0x39), 0x20}},
        {"classic", {Plan(0x30), 0x26}},
        {"processed", {Processed(), 0x17}},
    };
    for (const auto& [name, seed] : seeds) {
        FixtureBytes f{seed.second};
        f.insert(f.end(), seed.first.begin(), seed.first.end());
        if (!seedsupport::WriteSeed(dir, name, f)) return 1;
    }
    return 0;
}
