// Every byte the current quality library writes, over a fixed set of
// pseudo-random ensembles, against digests recorded from a known-good build.
// The quality control is tuned for speed; this pins down that no tuning ever
// moves a single output bit (velocities, flags, SNR, speeds, directions,
// distances, quality codes, and the rewritten noise, amplitudes and
// correlations), whatever the switches, the beams, the coordinate system, the
// attitude or the number of cells.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "core/coordtrans.h"
#include "currentqc/Quorvel.h"
#include "platform/base/format.h"
#include "tests/fixtures/currentqcrecords.h"

namespace {

// Fixed-seed generator (splitmix64): the same cases on every machine.
class CCaseRandom {
  public:
    explicit CCaseRandom(uint64_t seed) : m_state(seed) {}
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    // lo to hi, in steps of 1/1024 so that the values are exact in float.
    float Range(float lo, float hi) {
        const double u = static_cast<double>(Next() >> 11) / 9007199254740992.0;
        return static_cast<float>(std::floor((lo + (hi - lo) * u) * 1024.0) / 1024.0);
    }
    bool Chance(int percent) { return Below(100) < percent; }

  private:
    uint64_t m_state;
};

// 64-bit FNV-1a over a byte range, folded into a running digest.
uint64_t Fnv1a(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ull;

// The result record word by word, with every NaN folded in as one quiet NaN:
// the sign and payload of a NaN that an impossible attitude (a NaN heading)
// carries through the transforms depend on how the compiler orders the
// operands of an addition, and differ between optimised and debug builds.
// Every other bit counts. No integer the record holds (quality codes 1 and 3,
// the fill of entries left alone) reads as a NaN.
uint64_t FnvResult(uint64_t h, const CurrentQcResult* result) {
    const auto* p = reinterpret_cast<const unsigned char*>(result);
    for (size_t i = 0; i + 4 <= sizeof(CurrentQcResult); i += 4) {
        float v;
        std::memcpy(&v, p + i, 4);
        if (std::isnan(v)) v = std::numeric_limits<float>::quiet_NaN();
        h = Fnv1a(h, &v, 4);
    }
    return h;
}

// The four-beam matrix of the long-range profilers (25 degrees, azimuths 0,
// 90, 180, 270), Q12.
constexpr int16_t kFourBeamMatrixQ12[16] = {4846, 0, -4846, 0, 0, 4846, 0, -4846,
                                            2260, 0, 2260,  0, 0, 2260, 0, 2260};

// An on/off switch that is on when 1: mostly 0 or 1, sometimes 2 (off).
uint8_t SwitchOnWhenOne(CCaseRandom& rnd, bool on) {
    if (on) return 1;
    return rnd.Chance(20) ? 2 : 0;
}

// Attitude of one ensemble: level, gently or strongly tilted, heading 0 now
// and then (its exact rotation), and a few values no instrument reports.
void RandomAttitude(CCaseRandom& rnd, CQcEnsembleDesc& e) {
    const int kind = rnd.Below(20);
    e.heading = kind == 0 ? 0.0f : rnd.Range(-30.0f, 390.0f);
    e.pitch = kind == 1 ? 0.0f : rnd.Range(-25.0f, 25.0f);
    e.roll = kind == 1 ? 0.0f : rnd.Range(-25.0f, 25.0f);
    if (kind == 2) e.pitch = 90.0f;
    if (kind == 3) e.heading = std::numeric_limits<float>::quiet_NaN();
}

// Velocities, amplitudes and correlations with structure: a sheared
// profile with noise and clipped extremes, amplitudes falling with range
// and now and then jumping at the surface or spiking, correlations falling
// below the threshold in places.
void RandomProfile(CCaseRandom& rnd, CQcEnsembleDesc& e, int cells) {
    const int surface = rnd.Below(cells + 4);
    for (int b = 0; b < 4; ++b) {
        const float base = rnd.Range(-1500.0f, 1500.0f);
        const float shear = rnd.Range(-20.0f, 20.0f);
        const int noise = 1 + rnd.Below(rnd.Chance(10) ? 20000 : 300);
        const int amp0 = 40 + rnd.Below(200);
        const int fall = rnd.Below(3);
        for (int c = 0; c < 256; ++c) {
            float v = base + shear * static_cast<float>(c) +
                      static_cast<float>(rnd.Below(2 * noise + 1) - noise);
            if (rnd.Chance(1)) v = rnd.Chance(50) ? 32767.0f : -32768.0f;
            v = std::fmax(-32768.0f, std::fmin(32767.0f, v));
            e.vel[b][c] = static_cast<int16_t>(v);
            int a = amp0 - fall * c + rnd.Below(9);
            if (c >= surface && rnd.Chance(90)) a += 40;
            if (rnd.Chance(4)) a += 30 + rnd.Below(60);
            e.amp[b][c] = static_cast<uint8_t>(a < 0 ? 0 : a > 255 ? 255 : a);
            e.corr[b][c] = static_cast<uint8_t>(rnd.Chance(8) ? rnd.Below(60) : 60 + rnd.Below(41));
        }
        e.noise[b] = static_cast<uint8_t>(rnd.Below(256));
    }
    e.depth = rnd.Range(0.5f, 120.0f);
    e.orientation = static_cast<uint8_t>(rnd.Chance(30) ? 1 : 0);
}

constexpr int kCellCounts[] = {1, 2, 3, 4, 5, 6, 7, 17, 64, 128, 255, 256};
constexpr float kFrequencies[] = {1000000.0f, 2000000.0f, 600000.0f, 400000.0f,
                                  470000.0f,  1900000.0f, 250000.0f};

// One case: a data set, settings, and two ensembles run one after the other
// under that data set; the second keeps the first one's attitude in half the
// cases, so that whatever one call leaves behind cannot change the next.
struct CDigestCase {
    CQcInfoDesc info;
    CQcSettingsDesc settings;
    std::unique_ptr<CQcEnsembleDesc> first = std::make_unique<CQcEnsembleDesc>();
    std::unique_ptr<CQcEnsembleDesc> second = std::make_unique<CQcEnsembleDesc>();
};

void MakeCase(int index, CCaseRandom& rnd, CDigestCase& k) {
    // The seven tests' switches run through all their combinations; the
    // rest is drawn.
    const int tests = index % 128;
    const bool surface = tests & 1, snr = tests & 2, spike = tests & 4, outlier = tests & 8,
               corr = tests & 16, binMapping = tests & 32, declination = tests & 64;

    CQcInfoDesc& info = k.info;
    const int beamDraw = rnd.Below(20);
    info.beams = beamDraw == 0 ? 1 : beamDraw == 1 ? 2 : beamDraw < 11 ? 3 : 4;
    info.cells = kCellCounts[rnd.Below(static_cast<int>(std::size(kCellCounts)))];
    info.frequency = kFrequencies[rnd.Below(static_cast<int>(std::size(kFrequencies)))];
    info.amplitudeFormat = rnd.Chance(70) ? 16 : 0;
    const int coordDraw = rnd.Below(30);
    info.coordinateSystem = coordDraw == 0 ? 3 : coordDraw % 3;  // 3: no such system
    const int16_t* m = info.beams == 4 ? kFourBeamMatrixQ12 : kQcThreeBeamMatrixQ12;
    const int n = info.beams == 4 ? 16 : 9;
    for (int i = 0; i < 16; ++i) info.beamMatrixQ12[i] = 0;
    for (int i = 0; i < n; ++i)
        info.beamMatrixQ12[i] =
            static_cast<int16_t>(m[i] + (rnd.Chance(30) ? rnd.Below(201) - 100 : 0));
    info.beamAngle = rnd.Chance(80) ? 25.0f : rnd.Range(15.0f, 30.0f);
    info.blanking = rnd.Range(0.0f, 3.0f);
    const int sizeDraw = rnd.Below(40);
    info.cellSize = sizeDraw == 0 ? 0.0f : rnd.Range(0.1f, 4.0f);

    CQcSettingsDesc& s = k.settings;
    s.snrThreshold = rnd.Range(0.0f, 40.0f);
    s.surfaceMethod = rnd.Below(10) == 0 ? 2 : rnd.Below(2);
    s.depthFactor = rnd.Range(0.5f, 1.1f);
    s.secondFactor = rnd.Range(0.0f, 1.0f);
    s.spikeThreshold = rnd.Range(0.0f, 30.0f);
    s.outlierFactor = rnd.Range(0.0f, 4.0f);
    s.corrThreshold = static_cast<uint8_t>(rnd.Below(101));
    s.declination = rnd.Chance(10) ? 0.0f : rnd.Range(-30.0f, 30.0f);
    s.binMapping = SwitchOnWhenOne(rnd, binMapping);
    s.beamSelection = static_cast<uint8_t>(rnd.Chance(50) ? 0 : 1 + rnd.Below(255));
    s.beamMask = static_cast<uint32_t>(rnd.Below(16)) | (rnd.Chance(10) ? 0xFFFFFFF0u : 0u);
    s.declinationOn = SwitchOnWhenOne(rnd, declination);
    s.surfaceTestOn = SwitchOnWhenOne(rnd, surface);
    s.snrTestOn = SwitchOnWhenOne(rnd, snr);
    s.spikeTestOn = SwitchOnWhenOne(rnd, spike);
    s.outlierTestOn = SwitchOnWhenOne(rnd, outlier);
    s.corrTestOn = corr ? static_cast<uint8_t>(1 + rnd.Below(255)) : 0;

    RandomProfile(rnd, *k.first, info.cells);
    RandomAttitude(rnd, *k.first);
    RandomProfile(rnd, *k.second, info.cells);
    if (rnd.Chance(50)) {
        k.second->heading = k.first->heading;
        k.second->pitch = k.first->pitch;
        k.second->roll = k.first->roll;
        k.second->orientation = k.first->orientation;
    } else {
        RandomAttitude(rnd, *k.second);
    }
}

// Cases per digest and digests: 384 cases of two ensembles each.
constexpr int kCasesPerGroup = 8;
constexpr int kGroups = 48;

// Digests of the records (ensemble, flags, result) after each call of each
// case of a group, folded in order.
constexpr uint64_t kGolden[kGroups] = {
    0xBB7329137A7D8352ull, 0x70675EBC14F42A8Dull, 0xF7B8BB21AFED5E0Dull, 0xA1C105A8438E4446ull,
    0x084E252819894CD6ull, 0x2D11856F55765F8Bull, 0x0BA9239569630606ull, 0xE17318762F5A4FB4ull,
    0x78D6F2E2B37FE3A6ull, 0xA85C3400B11B8628ull, 0x2E1ECDAE5D5B11BDull, 0x27A8D56D43FF35B6ull,
    0x2A72B27CA549ED3Aull, 0x927C34D2D07F4F45ull, 0x0B7A29B626050CA9ull, 0x7C9513B4CF5EF779ull,
    0xBF98DF61FCF3F017ull, 0x179735C2441805DFull, 0x194F71A61DD6B5EFull, 0x492C11FF2BFCE357ull,
    0xD11121671923AFCFull, 0xA56C98E8F25BA111ull, 0x0D7202BB2076CF39ull, 0xBE354499702C932Eull,
    0x2B428BAAE3A89E04ull, 0x22D119E398A2DB28ull, 0xDA8260010D52647Bull, 0xD740435E8BC3497Aull,
    0xE4C9BB074BFB55EDull, 0xFF2828CDA2011126ull, 0x858C5C79C6D4E02Dull, 0x4BC44051FEA480FEull,
    0x9909965C6EE905B5ull, 0x4761C346D401A5A4ull, 0x302EF4625B35B039ull, 0xCEB123017AFDC994ull,
    0xFFAB94E5EBAABCC5ull, 0x220E481976E0B4D9ull, 0x550FE7A8D478D98Bull, 0x16AAD9C7047097EFull,
    0x83D303884C933CD4ull, 0x34B87B8B4718D3C7ull, 0x78E2A0DB21CF6D90ull, 0xF848B966F8447C3Aull,
    0x7412FE0A8BC93A97ull, 0x5F957E786574D707ull, 0x00F882979D68DCCEull, 0xCB8E81449ADB832Bull,
};

class QuorvelDigest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_lib = dlopen(QUORVEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_lib, nullptr) << dlerror();
        m_setInfo = reinterpret_cast<KVSetCurrentDataInfoFn>(dlsym(m_lib, "KVSetCurrentDataInfo"));
        m_quality = reinterpret_cast<KVCurrentQualityFn>(dlsym(m_lib, "KVCurrentQuality"));
        ASSERT_NE(m_setInfo, nullptr);
        ASSERT_NE(m_quality, nullptr);
    }
    void TearDown() override {
        if (m_lib) dlclose(m_lib);
    }

    // Runs one ensemble with the outputs pre-filled, and folds every byte of
    // the three records the call may write into the digest.
    uint64_t RunAndDigest(uint64_t h, const CQcEnsembleDesc& e, uint8_t fill) {
        m_rec->Write(e);
        m_rec->FillOutputs(fill);
        m_quality(m_rec->Settings(), m_rec->Ensemble(), m_rec->Flags(), m_rec->Result());
        h = Fnv1a(h, m_rec->Ensemble(), sizeof(CurrentQcEnsemble));
        h = Fnv1a(h, m_rec->Flags(), sizeof(CurrentQcFlags));
        return FnvResult(h, m_rec->Result());
    }

    void* m_lib = nullptr;
    KVSetCurrentDataInfoFn m_setInfo = nullptr;
    KVCurrentQualityFn m_quality = nullptr;
    std::unique_ptr<CQcRecords> m_rec = std::make_unique<CQcRecords>();
};

TEST_F(QuorvelDigest, EveryOutputByteMatchesTheRecordedDigests) {
    CCaseRandom rnd(0x5EED2026C0FFEEull);
    std::string table;
    int mismatches = 0;
    for (int g = 0; g < kGroups; ++g) {
        uint64_t h = kFnvOffset;
        for (int i = 0; i < kCasesPerGroup; ++i) {
            const int index = g * kCasesPerGroup + i;
            CDigestCase k;
            MakeCase(index, rnd, k);
            m_rec->Write(k.info);
            m_rec->Write(k.settings);
            m_setInfo(m_rec->Info());
            h = RunAndDigest(h, *k.first, 0xA5);
            h = RunAndDigest(h, *k.second, 0x5A);
        }
        StrAppendFormat(table, "0x%016llXull,%s", static_cast<unsigned long long>(h),
                        g % 3 == 2 ? "\n" : " ");
        if (h != kGolden[g]) {
            ++mismatches;
            ADD_FAILURE() << "cases " << g * kCasesPerGroup << " to "
                          << g * kCasesPerGroup + kCasesPerGroup - 1 << " changed their outputs";
        }
    }
    if (mismatches != 0) std::printf("digests of this build:\n%s", table.c_str());
}

}  // namespace
