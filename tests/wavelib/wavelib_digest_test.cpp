// Every result the wave library hands out, over a few synthetic bursts (each method, each
// coordinate system, gaps, spikes, a current, two wave systems, "To" and an offset) and the
// hand-back of each burst's coefficients, against digests recorded from a known-good build.
// The analysis is tuned for speed; this pins down that no tuning moves a result by more than
// the rounding below. Floats are rounded to 20 significant bits (about 1e-6 relative) before
// they are hashed, so that the order of a sum, which moves the last bits, does not count;
// integers, flags, counts and the scaled 16-bit spectra count bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/format.h"
#include "platform/wavelib/Tessalinax.h"
#include "tests/fixtures/wavesynth.h"

namespace {

// 64-bit FNV-1a over the values of the result records, field by field.
class CResultDigest {
  public:
    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            m_h ^= p[i];
            m_h *= 0x100000001B3ull;
        }
    }
    void Int(int64_t v) { Bytes(&v, sizeof v); }
    // The float rounded to its 20 leading significant bits (ties away from zero); every NaN
    // as one.
    void Float(float v) {
        uint32_t u;
        std::memcpy(&u, &v, sizeof u);
        if (std::isnan(v)) {
            u = 0x7FC00000u;
        } else if (std::isfinite(v)) {
            constexpr int kDropped = 23 - 19;  // of the 24 bits of the significand
            u += 1u << (kDropped - 1);
            u &= ~((1u << kDropped) - 1u);
        }
        Bytes(&u, sizeof u);
    }
    void Floats(const float* v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) Float(v[i]);
    }
    uint64_t Value() const { return m_h; }

  private:
    uint64_t m_h = 0xCBF29CE484222325ull;
};

// The packed records field by field (their members are read by value, never by reference).
void Add(CResultDigest& d, const WaveParameters& p) {
    for (float v : {p.tm02, p.tp, p.dirTp, p.sprTp, p.mdir, p.ui, p.hm0, p.h3, p.t3, p.h10, p.t10,
                    p.hmax, p.tmax, p.tz, p.mpres})
        d.Float(v);
    for (int32_t v : {p.missing, p.bad, p.err, p.spec}) d.Int(v);
    for (float v : {p.ast, p.ice, p.furtherDistance}) d.Float(v);
    d.Int(p.waves);
    d.Float(p.hmean);
    d.Float(p.cellPos);
    d.Bytes(p.carried, sizeof p.carried);
}

void Add(CResultDigest& d, const WaveBandEstimate& b) {
    for (float v :
         {b.lowFrequencyHz, b.highFrequencyHz, b.hm0, b.tm02, b.tp, b.dirTp, b.sprTp, b.mdir})
        d.Float(v);
    d.Bytes(b.unused, sizeof b.unused);
    d.Int(b.errorWord);
    d.Int(b.spectrumType);
}

void Add(CResultDigest& d, const WaveSpectrumBlock& s) {
    d.Int(s.present);
    d.Int(s.frequencies);
    d.Int(s.astFrequencies);
    for (int k = 0; k < kWaveLibSpectrumArrays; ++k)
        for (int i = 0; i < kWaveLibSpectrumValues; ++i) d.Float(s.values[k][i]);
}

void Add(CResultDigest& d, const ScaledEnergySpectra& s) {
    for (int i = 0; i < 3; ++i) d.Int(s.multiplier[i]);
    d.Bytes(s.pressure, sizeof s.pressure);
    d.Bytes(s.velocity, sizeof s.velocity);
    d.Bytes(s.ast, sizeof s.ast);
    d.Int(s.unused);
}

void Add(CResultDigest& d, const MeanBurstCurrent& c) {
    d.Int(c.polar);
    d.Float(c.speed);
    d.Float(c.direction);
}

void Add(CResultDigest& d, const WaveLibPreprocessBuffer& b) {
    d.Int(b.count);
    d.Float(b.waveCellPositionM);
    for (int i = 0; i < b.count && i < kWaveLibPreprocessEntries; ++i) {
        d.Floats(b.samples[i].value, 9);
        d.Bytes(b.samples[i].byte, sizeof b.samples[i].byte);
    }
}

void Add(CResultDigest& d, const FullWaveDirSpectrum& s) {
    d.Floats(&s.values[0][0], sizeof s.values / sizeof(float));
}

void Add(CResultDigest& d, const FullDirSpectraWithEnergy& s) {
    d.Floats(&s.values[0][0], sizeof s.values / sizeof(float));
}

struct DigestCase {
    const char* name;
    int32_t method;
    int32_t coord;
    double heading;
    void (*shape)(SynthSea& sea, SynthInstrument& inst, WaveLibProcPar& par);
};

SynthSea SpreadSea(double towards, double s, unsigned seed, double duration) {
    return SynthSea::Jonswap(1.5, 9.0, 0.05, 0.35, duration, seed, towards).WithSpread(s);
}

const DigestCase kCases[] = {
    {"MlmAstSpread", kWaveMethodMlmAst, kWaveCoordBeam, 0.0,
     [](SynthSea& sea, SynthInstrument&, WaveLibProcPar&) {
         sea = SpreadSea(200.0, 8.0, 1, 1024);
     }},
    {"MlmToWithOffset", kWaveMethodMlm, kWaveCoordBeam, 250.0,
     [](SynthSea& sea, SynthInstrument&, WaveLibProcPar& par) {
         sea = SpreadSea(75.0, 6.0, 2, 1024);
         par.directionFrom = 0;
         par.directionalOffsetDeg = 10.0f;
     }},
    {"PuvGapsAndCurrent", kWaveMethodPuv, kWaveCoordBeam, 30.0,
     [](SynthSea& sea, SynthInstrument& inst, WaveLibProcPar&) {
         sea = SpreadSea(340.0, 10.0, 3, 1024);
         inst.gapShare = 0.05;
         inst.currentSpeedMs = 0.3;
         inst.currentTowardsDeg = 120.0;
     }},
    {"SuvEnu", kWaveMethodSuv, kWaveCoordEnu, 0.0,
     [](SynthSea& sea, SynthInstrument&, WaveLibProcPar&) {
         sea = SpreadSea(340.0, 10.0, 4, 1024);
     }},
    {"PuvXyzTwoSystemsOneHertz", kWaveMethodPuv, kWaveCoordXyz, 120.0,
     [](SynthSea& sea, SynthInstrument& inst, WaveLibProcPar& par) {
         inst.samplingRateCode = 1;
         inst.samples = 1024;
         sea = SynthSea::Jonswap(1.0, 12.0, 0.05, 0.11, 1024, 5, 120.0)
                   .With(SynthSea::Jonswap(0.8, 4.5, 0.21, 0.34, 1024, 6, 225.0).WithSpread(5.0));
         par.smoothingBins = 32;
     }},
    {"NoMethodSpikesPressure", kWaveMethodNone, kWaveCoordBeam, 0.0,
     [](SynthSea& sea, SynthInstrument& inst, WaveLibProcPar& par) {
         sea = SynthSea::Jonswap(1.2, 7.0, 0.05, 0.45, 1024, 7, 10.0);
         inst.astSpikes = 40;
         par.spectrumSelected = kWaveSpecPressure;
     }},
};

// Digests of every result of each case: the burst's records, its directional spectra, and
// those of its coefficients handed back, with the spectrum block that comes back.
constexpr uint64_t kGolden[std::size(kCases)] = {
    0x43E5AA9AC2FBC64Cull, 0x148353FE9907255Full, 0xD53953E4B8F1682Bull,
    0x1995AD67C9DF4884ull, 0x3D77C0B8583878C5ull, 0x1881316B0FD146BAull,
};

uint64_t RunCase(const DigestCase& c) {
    SynthSea sea;
    SynthInstrument inst;
    inst.coordinateSystem = c.coord;
    inst.headingDeg = c.heading;
    WaveLibProcPar par = DefaultWaveProcPar();
    c.shape(sea, inst, par);
    SynthBurst burst = SynthesiseBurst(sea, inst);
    par.mountingHeightM = burst.par.mountingHeightM;
    par.method = c.method;
    burst.par = par;

    WaveLibFullRun run;
    RunBurstFully(burst, run);
    const WaveLibResults& r = run.live;
    EXPECT_TRUE(r.processed) << c.name;
    CResultDigest d;
    d.Int(r.processed ? 1 : 0);
    Add(d, r.par);
    Add(d, r.current);
    Add(d, run.components);
    Add(d, r.spectrum);
    Add(d, r.bands[0]);
    Add(d, r.bands[1]);
    Add(d, r.scaled);
    Add(d, *r.preprocess);
    Add(d, *r.direction);
    Add(d, *run.energy);
    d.Int(run.handedBack ? 1 : 0);
    Add(d, *run.backDirection);
    Add(d, *run.backEnergy);
    Add(d, *run.backSpectrum);
    return d.Value();
}

TEST(WaveLibDigest, EveryResultMatchesTheRecordedDigests) {
    std::string table;
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const uint64_t h = RunCase(kCases[i]);
        StrAppendFormat(table, "0x%016llXull,%s", static_cast<unsigned long long>(h),
                        i % 3 == 2 ? "\n" : " ");
        EXPECT_EQ(h, kGolden[i]) << kCases[i].name << " changed its results";
    }
    if (HasFailure()) std::printf("digests of this build:\n%s\n", table.c_str());
}

}  // namespace
