// The current quality library through its two C exports, loaded at run time.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "core/coordtrans.h"
#include "currentqc/Quorvel.h"
#include "tests/fixtures/currentqcrecords.h"

namespace {

// The value the tests expect for a masked velocity, speed or direction. -9 is exact in float, so
// checks against it can use plain equality.
constexpr float kMasked = -9.0f;

// A level, ENU, three-beam profile of `cells` cells: 300 mm/s east, 400 north,
// 10 up; amplitude 100 and correlation 90 everywhere.
struct CQcCase {
    CQcInfoDesc info;
    CQcSettingsDesc settings;
    std::unique_ptr<CQcEnsembleDesc> ensemble = std::make_unique<CQcEnsembleDesc>();

    // All 256 cells are filled whatever `cells` says, because the tests also check that velocities
    // beyond the profile's end are copied. Switches and thresholds keep the defaults of
    // CQcSettingsDesc, so a test turns on just what it needs.
    explicit CQcCase(int cells = 16) {
        info.cells = cells;
        info.beams = 3;
        info.coordinateSystem = kCoordEnu;
        for (int i = 0; i < 9; ++i) info.beamMatrixQ12[i] = kQcThreeBeamMatrixQ12[i];
        info.blanking = 0.5f;
        info.cellSize = 1.0f;
        CQcEnsembleDesc& e = *ensemble;
        e.depth = 100.0f;
        for (int c = 0; c < 256; ++c) {
            e.vel[0][c] = 300;
            e.vel[1][c] = 400;
            e.vel[2][c] = 10;
            for (int b = 0; b < 4; ++b) {
                e.amp[b][c] = 100;
                e.corr[b][c] = 90;
            }
        }
    }
};

class Quorvel : public ::testing::Test {
  protected:
    void SetUp() override {
        // RTLD_NOW resolves the library's references here, so a missing symbol fails the load and
        // not a later call. RTLD_LOCAL keeps its symbols out of the test program's own lookups.
        m_lib = dlopen(QUORVEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_lib, nullptr) << dlerror();
        m_setInfo = reinterpret_cast<KVSetCurrentDataInfoFn>(dlsym(m_lib, "KVSetCurrentDataInfo"));
        m_quality = reinterpret_cast<KVCurrentQualityFn>(dlsym(m_lib, "KVCurrentQuality"));
        ASSERT_NE(m_setInfo, nullptr);
        ASSERT_NE(m_quality, nullptr);
    }
    void TearDown() override {
        // TearDown runs even after a failed assertion in SetUp, so the handle can still be null
        // here.
        if (m_lib) dlclose(m_lib);
    }

    void Run(const CQcCase& c) {
        rec->Write(c.info);
        rec->Write(c.settings);
        rec->Write(*c.ensemble);
        // The fill comes before the calls, so an entry the library leaves alone still reads 0xA5
        // and can be told from one it wrote.
        rec->FillOutputs(0xA5);
        // The description has to go in before the quality call, which is not given it as an
        // argument and works from what the library kept.
        m_setInfo(rec->Info());
        m_quality(rec->Settings(), rec->Ensemble(), rec->Flags(), rec->Result());
    }

    void* m_lib = nullptr;
    // Both function pointers lead into the library behind m_lib and are valid only until TearDown
    // closes it.
    KVSetCurrentDataInfoFn m_setInfo = nullptr;
    KVCurrentQualityFn m_quality = nullptr;
    std::unique_ptr<CQcRecords> rec = std::make_unique<CQcRecords>();
};

// The flags of every beam and cell that the check does not name are zero.
void ExpectOnlyFlags(const CQcRecords& r, int cells, int beams,
                     std::initializer_list<std::tuple<int, int, uint32_t>> beamFlags,
                     std::initializer_list<std::pair<int, uint32_t>> cellFlags,
                     const std::string& what) {
    // Beam flags and cell flags are looked up separately: a beam flag does not imply its cell
    // flag, so a caller expecting both names both, as in {{0, 4, 0x04}} with {{4, 0x04}}. An entry
    // for a cell at or past `cells` is not checked.
    for (int c = 0; c < cells; ++c) {
        uint32_t cell = 0;
        for (const auto& [cc, v] : cellFlags)
            if (cc == c) cell = v;
        EXPECT_EQ(r.CellFlags(c), cell) << what << " cell " << c;
        for (int b = 0; b < beams; ++b) {
            uint32_t beam = 0;
            for (const auto& [bb, cc, v] : beamFlags)
                if (bb == b && cc == c) beam = v;
            EXPECT_EQ(r.BeamFlags(b, c), beam) << what << " beam " << b << " cell " << c;
        }
    }
}

}  // namespace

// The strings are the mangled names of CCoordTrans::Setup(int, int, const double*, unsigned char,
// int) and of the math::matrix constructor taking two unsigned longs. They have to follow those
// signatures, since a stale name would give null as well.
TEST_F(Quorvel, ExportsOnlyTheTwoCFunctions) {
    // The C++ inside the library stays hidden.
    EXPECT_EQ(dlsym(m_lib, "_ZN11CCoordTrans5SetupEiiPKdhi"), nullptr);
    EXPECT_EQ(dlsym(m_lib, "_ZN4math6matrixC1Emm"), nullptr);
}

// Run is not used because it would hand over a description. The test relies on the library holding
// none, so nothing in it may call m_setInfo.
TEST_F(Quorvel, BeforeAnyDescriptionOnlyFlagsAndVelocitiesAreWritten) {
    CQcCase c;
    rec->Write(c.settings);
    rec->Write(*c.ensemble);
    rec->FillOutputs(0xA5);
    m_quality(rec->Settings(), rec->Ensemble(), rec->Flags(), rec->Result());
    for (int cell = 0; cell < 256; ++cell) {
        EXPECT_EQ(rec->CellFlags(cell), 0u);
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(rec->BeamFlags(b, cell), 0u);
            EXPECT_EQ(rec->Vel(b, cell), static_cast<float>(c.ensemble->vel[b][cell]));
        }
    }
    // The velocities, 4 beams by 256 cells by 4 bytes, take the first 4096 bytes of the result.
    // The rest, up to byte 16639, must still hold the fill.
    for (size_t off = 4096; off < 16640; ++off) ASSERT_EQ(rec->ResultByte(off), 0xA5) << off;
}

// Cells must lie in 1 to 256 and beams in 1 to 4, and each pair breaks one of these limits. The
// outcome must match that of no description at all: flags cleared, velocities copied, the other
// results untouched. Three tests are switched on so that a description accepted by mistake would
// show.
TEST_F(Quorvel, InvalidDescriptionsAreKeptAsEmpty) {
    struct Bad {
        int32_t cells, beams;
    } bad[] = {{0, 3}, {257, 3}, {-1, 3}, {16, 0}, {16, 5}, {100000, 4}};
    for (const auto& b : bad) {
        CQcCase c;
        c.info.cells = b.cells;
        c.info.beams = b.beams;
        c.settings.snrTestOn = 1;
        c.settings.snrThreshold = 1000.0f;  // would flag every cell of a profile
        c.settings.surfaceTestOn = 1;
        c.settings.binMapping = 1;
        Run(c);
        const std::string what =
            std::to_string(b.cells) + " cells, " + std::to_string(b.beams) + " beams";
        for (int cell = 0; cell < 256; ++cell) {
            ASSERT_EQ(rec->CellFlags(cell), 0u) << what;
            ASSERT_EQ(rec->Vel(0, cell), 300.0f) << what;
        }
        for (size_t off = 4096; off < 16640; ++off)
            ASSERT_EQ(rec->ResultByte(off), 0xA5) << what << " " << off;
    }
}

// Each step changes a fresh case, runs it and checks the records. Run replaces description,
// settings, ensemble and outputs, so a step doesn't depend on the one before it.
TEST_F(Quorvel, QualitySteps) {
    // The distances are compared for exact equality, so the cosine is computed in double and
    // rounded once to float, and the expected products are then formed in float.
    const float cos25 = static_cast<float>(std::cos(25.0 * 3.14159265358979323846 / 180.0));
    struct Step {
        const char* name;
        std::function<void(CQcCase&)> prepare;
        std::function<void(const CQcRecords&, const CQcCase&)> check;
    } steps[] = {
        {"snr with format 16 on a used and an unused beam",
         [](CQcCase& c) {
             c.settings.snrTestOn = 1;
             c.settings.snrThreshold = 3.0f;
             c.settings.beamSelection = 1;
             c.settings.beamMask = 0x5;  // beams 0 and 2
             // Beams 0 and 1 get the same weak echo, but the mask selects only beam 0 of the two.
             // The flags below therefore show the selection at work, not a difference in signal.
             c.ensemble->amp[0][4] = 5;
             c.ensemble->amp[1][4] = 5;
             for (int b = 0; b < 4; ++b) c.ensemble->noise[b] = 7;
         },
         [](const CQcRecords& r, const CQcCase&) {
             // A count is worth 0.5 dB here: 5 counts give 2.5, below the threshold of 3, and 100
             // counts give 50. The unused beam 1 still gets its SNR.
             EXPECT_EQ(r.Snr(0, 4), 2.5f);
             EXPECT_EQ(r.Snr(1, 4), 2.5f);
             EXPECT_EQ(r.Snr(2, 0), 50.0f);
             // With format 16 the noise of 7 is rewritten to 0 for all four entries, even the one
             // beyond the three beams.
             for (int b = 0; b < 4; ++b) EXPECT_EQ(r.Noise(b), 0);
             ExpectOnlyFlags(r, 16, 3, {{0, 4, 0x04}}, {{4, 0x04}}, "snr");
             EXPECT_EQ(r.Vel(0, 4), kMasked);
             EXPECT_EQ(r.Vel(1, 4), 400.0f);
             // One masked beam among those in use is enough to drop the cell's speed and direction
             // and to lower its quality code from 3 to 1.
             EXPECT_EQ(r.Speed(4), kMasked);
             EXPECT_EQ(r.Direction(4), kMasked);
             EXPECT_EQ(r.Quality(4), 1);
             EXPECT_EQ(r.Quality(3), 3);
         }},
        {"snr switch 2 is off",
         [](CQcCase& c) {
             c.settings.snrTestOn = 2;
             c.settings.snrThreshold = 3.0f;
             // This is the count that failed the step above at 2.5 against 3, so the absence of
             // flags comes from the switch.
             c.ensemble->amp[0][4] = 5;
         },
         [](const CQcRecords& r, const CQcCase&) { ExpectOnlyFlags(r, 16, 3, {}, {}, "snr off"); }},
        {"noise floor at 2 MHz with format 0",
         [](CQcCase& c) {
             c.info.amplitudeFormat = 0;
             c.info.frequency = 2000000.0f;
             c.ensemble->amp[0][3] = 12;
             for (int b = 0; b < 4; ++b) c.ensemble->noise[b] = 3;
         },
         [](const CQcRecords& r, const CQcCase&) {
             // The noise of 3 passed in is replaced. Beam 0 ends at 12, its own lowest amplitude,
             // while beams 1 and 2, at 100 throughout, end at 20.
             EXPECT_EQ(r.Noise(0), 12);
             EXPECT_EQ(r.Noise(1), 20);
             EXPECT_EQ(r.Noise(2), 20);
             EXPECT_EQ(r.Noise(3), 3);  // beyond the data set's beams
             EXPECT_EQ(r.Snr(0, 3), 0.0f);
             // SNR is amplitude less noise, times 0.43: 100 - 12 = 88 counts for beam 0 and 100 -
             // 20 = 80 for beam 1. In cell 3 beam 0 equals its noise, which gives 0.
             EXPECT_EQ(r.Snr(0, 0), 88.0f * 0.43f);
             EXPECT_EQ(r.Snr(1, 0), 80.0f * 0.43f);
         }},
        {"surface by depth",
         [](CQcCase& c) {
             c.settings.surfaceTestOn = 1;
             c.settings.surfaceMethod = 0;
             c.settings.depthFactor = 0.9f;
             c.ensemble->depth = 10.0f;
         },
         [cos25](const CQcRecords& r, const CQcCase&) {
             // Depth times factor is 9. Cell 8 lies at 9.5 * cos 25 = 8.61 and cell 9 at 10.5 *
             // cos 25 = 9.52, so the flags start at cell 9 and run to the end of the profile.
             ExpectOnlyFlags(r, 16, 3, {},
                             {{9, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}},
                             "surface depth");
             EXPECT_EQ(r.Distance(0), 1.5f * cos25);
             EXPECT_EQ(r.Distance(8), 9.5f * cos25);
             EXPECT_EQ(r.Vel(0, 9), 300.0f);  // cell flags keep the velocities
             EXPECT_EQ(r.Speed(9), kMasked);
             EXPECT_EQ(r.Quality(9), 1);
             EXPECT_EQ(r.Quality(8), 3);
             // Speed is horizontal and in m/s: 300 and 400 mm/s give 0.5, and the 10 mm/s upward
             // does not enter.
             EXPECT_FLOAT_EQ(r.Speed(8), 0.5f);
         }},
        {"surface switch 2 is off",
         [](CQcCase& c) {
             c.settings.surfaceTestOn = 2;
             c.settings.depthFactor = 0.9f;
             c.ensemble->depth = 10.0f;
         },
         [](const CQcRecords& r, const CQcCase&) {
             ExpectOnlyFlags(r, 16, 3, {}, {}, "surface off");
         }},
        {"surface by echo jump",
         [](CQcCase& c) {
             c.settings.surfaceTestOn = 1;
             c.settings.surfaceMethod = 1;
             // Jumps one cell apart still count as agreeing. Flags start at cell 10 and carry bit
             // 2, where the depth method sets bit 1.
             const int jump[3] = {10, 10, 11};
             for (int b = 0; b < 3; ++b)
                 for (int cell = 0; cell < 256; ++cell)
                     c.ensemble->amp[b][cell] = cell < jump[b] ? 50 : 100;
         },
         [](const CQcRecords& r, const CQcCase&) {
             ExpectOnlyFlags(r, 16, 3, {}, {{10, 2}, {11, 2}, {12, 2}, {13, 2}, {14, 2}, {15, 2}},
                             "echo jump");
         }},
        {"echo jumps that disagree between beams",
         [](CQcCase& c) {
             c.settings.surfaceTestOn = 1;
             c.settings.surfaceMethod = 1;
             // The third beam jumps six cells before the others, and then no cell is flagged at
             // all, not even from cell 10 on where two beams agree.
             const int jump[3] = {10, 10, 4};
             for (int b = 0; b < 3; ++b)
                 for (int cell = 0; cell < 256; ++cell)
                     c.ensemble->amp[b][cell] = cell < jump[b] ? 50 : 100;
         },
         [](const CQcRecords& r, const CQcCase&) {
             ExpectOnlyFlags(r, 16, 3, {}, {}, "jumps disagree");
         }},
        {"amplitude spike",
         [](CQcCase& c) {
             c.settings.spikeTestOn = 1;
             c.settings.spikeThreshold = 10.0f;  // 20 counts
             // This is 40 counts above its neighbours, twice the threshold. Cells 4 and 6 must
             // stay unflagged although they sit next to the spike.
             c.ensemble->amp[0][5] = 140;
             c.ensemble->amp[1][6] = 115;   // below the threshold
             c.ensemble->amp[2][1] = 200;   // too near the first cell
             c.ensemble->amp[2][13] = 200;  // too near the last cell
         },
         [](const CQcRecords& r, const CQcCase&) {
             ExpectOnlyFlags(r, 16, 3, {{0, 5, 0x08}}, {{5, 0x08}}, "spike");
         }},
        {"correlation, switch 2 is on",
         [](CQcCase& c) {
             c.settings.corrTestOn = 2;
             c.settings.corrThreshold = 50;
             // The comparison is strict: 49 fails against a threshold of 50 and 50 passes. Unlike
             // the SNR, surface, outlier and declination switches, this one is also on at 2.
             c.ensemble->corr[1][7] = 49;
             c.ensemble->corr[2][8] = 50;
         },
         [](const CQcRecords& r, const CQcCase&) {
             ExpectOnlyFlags(r, 16, 3, {{1, 7, 0x40}}, {{7, 0x40}}, "correlation");
             EXPECT_EQ(r.Vel(1, 7), kMasked);
         }},
        {"velocity outlier beyond mean + 2 sd",
         [](CQcCase& c) {
             c.settings.outlierTestOn = 1;
             c.settings.outlierFactor = 2.0f;
             // Beam 0: mean 343.75, sd 175, limit 693.75.
             c.ensemble->vel[0][7] = 1000;
             // These two values lie 350 either side of 300, so they leave the beam's mean
             // unchanged and only widen its spread. Neither may be flagged.
             c.ensemble->vel[0][3] = 650;
             c.ensemble->vel[0][4] = -50;
         },
         [](const CQcRecords& r, const CQcCase&) {
             // An outlier sets a cell flag and no beam flag, so the velocity itself stays readable
             // while speed, direction and quality react.
             ExpectOnlyFlags(r, 16, 3, {}, {{7, 0x10}}, "outlier");
             EXPECT_EQ(r.Vel(0, 7), 1000.0f);
             EXPECT_EQ(r.Speed(7), kMasked);
             EXPECT_EQ(r.Quality(7), 1);
         }},
        {"outlier switch 2 is off",
         [](CQcCase& c) {
             c.settings.outlierTestOn = 2;
             c.settings.outlierFactor = 2.0f;
             c.ensemble->vel[0][7] = 1000;
         },
         [](const CQcRecords& r, const CQcCase&) {
             ExpectOnlyFlags(r, 16, 3, {}, {}, "outlier off");
         }},
        {"directions",
         [](CQcCase& c) {
             const int en[6][2] = {{100, 0}, {0, 100}, {0, -100}, {-100, 0}, {0, 0}, {300, -400}};
             for (int cell = 0; cell < 6; ++cell) {
                 c.ensemble->vel[0][cell] = static_cast<int16_t>(en[cell][0]);
                 c.ensemble->vel[1][cell] = static_cast<int16_t>(en[cell][1]);
             }
         },
         [](const CQcRecords& r, const CQcCase&) {
             // Directions run clockwise from north: 300 east with 400 south gives 180 - 36.87 =
             // 143.13. Zero velocity is a valid cell with direction 90, speed 0 and quality 3.
             const float expected[6] = {90.0f, 0.0f, 180.0f, 270.0f, 90.0f, 143.130102f};
             const float speed[6] = {0.1f, 0.1f, 0.1f, 0.1f, 0.0f, 0.5f};
             for (int cell = 0; cell < 6; ++cell) {
                 EXPECT_NEAR(r.Direction(cell), expected[cell], 1e-4) << cell;
                 EXPECT_FLOAT_EQ(r.Speed(cell), speed[cell]) << cell;
                 EXPECT_EQ(r.Quality(cell), 3);
             }
         }},
        {"declination of 10 degrees",
         [](CQcCase& c) {
             c.settings.declinationOn = 1;
             c.settings.declination = 10.0f;
             // The heading must not show in the result, since the velocities are already in earth
             // coordinates. Only the declination turns them: 1000 east becomes 1000 * cos 10 =
             // 984.8 east and 173.6 south, direction 100.
             c.ensemble->heading = 30.0f;
             for (int cell = 0; cell < 256; ++cell) {
                 c.ensemble->vel[0][cell] = 1000;
                 c.ensemble->vel[1][cell] = 0;
                 c.ensemble->vel[2][cell] = 0;
             }
         },
         [](const CQcRecords& r, const CQcCase&) {
             for (int cell = 0; cell < 16; ++cell) {
                 EXPECT_NEAR(r.Direction(cell), 100.0f, 0.2f) << cell;
                 EXPECT_NEAR(r.Speed(cell), 1.0f, 0.003f) << cell;
                 EXPECT_NEAR(r.Vel(0, cell), 984.8f, 3.0f) << cell;
                 EXPECT_NEAR(r.Vel(1, cell), -173.6f, 3.0f) << cell;
             }
         }},
        {"declination switch 2 is off",
         [](CQcCase& c) {
             c.settings.declinationOn = 2;
             c.settings.declination = 10.0f;
             for (int cell = 0; cell < 256; ++cell) c.ensemble->vel[1][cell] = 0;
         },
         [](const CQcRecords& r, const CQcCase&) {
             EXPECT_EQ(r.Direction(0), 90.0f);
             EXPECT_EQ(r.Vel(0, 0), 300.0f);
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        CQcCase c;
        step.prepare(c);
        Run(c);
        step.check(*rec, c);
        // Beyond the profile the results stay as the caller left them, but
        // the flags are cleared and the velocities copied.
        EXPECT_EQ(rec->ResultByte(12288 + 4 * 16), 0xA5);
        EXPECT_EQ(rec->ResultByte(15616 + 4 * 255), 0xA5);
        EXPECT_EQ(rec->CellFlags(16), 0u);
        EXPECT_EQ(rec->Vel(0, 200), static_cast<float>(c.ensemble->vel[0][200]));
    }
}

TEST_F(Quorvel, BinMappingOfALevelInstrumentKeepsTheProfile) {
    CQcCase c(20);
    c.settings.binMapping = 1;
    c.ensemble->heading = 30.0f;
    for (int cell = 0; cell < 256; ++cell) {
        // East changes by 10 and north by 5 from cell to cell, more than the tolerance of 3, so a
        // profile shifted by one cell would fail.
        c.ensemble->vel[0][cell] = static_cast<int16_t>(10 * cell);
        c.ensemble->vel[1][cell] = static_cast<int16_t>(-5 * cell);
        c.ensemble->vel[2][cell] = static_cast<int16_t>(2 * cell);
        // The cast wraps from cell 156 on, which does no harm because only the first 20
        // amplitudes, 100 to 119, are compared.
        c.ensemble->amp[0][cell] = static_cast<uint8_t>(100 + cell);
    }
    Run(c);
    for (int cell = 0; cell < 20; ++cell) {
        EXPECT_EQ(rec->CellFlags(cell), 0u) << cell;
        for (int b = 0; b < 3; ++b)
            EXPECT_NEAR(rec->Vel(b, cell), c.ensemble->vel[b][cell], 3.0f) << cell;
        EXPECT_EQ(rec->Amp(0, cell), 100 + cell);
    }
}

TEST_F(Quorvel, BinMappingOfAFullProfileStaysInsideIt) {
    // A small tilt maps the last cell of some beam between the last cell and
    // one past it: the upper neighbour must be the last cell itself.
    CQcCase c(256);
    c.settings.binMapping = 1;
    c.ensemble->heading = 0.0f;
    c.ensemble->pitch = 0.2f;
    Run(c);
    CCoordTrans level, tilted;
    double m0[9], m1[9];
    ASSERT_TRUE(level.SetupQ12(kCoordEnu, kCoordBeam, kQcThreeBeamMatrixQ12, 0, 3));
    ASSERT_TRUE(level.SetAttitude(0.0, 0.0, 0.0) && level.GetTransformMatrix(m0, 3));
    ASSERT_TRUE(tilted.SetupQ12(kCoordEnu, kCoordBeam, kQcThreeBeamMatrixQ12, 0, 3));
    // This attitude has to match the ensemble's above, or the check below would vouch for a tilt
    // that was not run.
    ASSERT_TRUE(tilted.SetAttitude(0.0, 0.2, 0.0) && tilted.GetTransformMatrix(m1, 3));
    bool edge = false;
    for (int b = 0; b < 3; ++b) {
        // Where beam b finds the level position of cell 255 in the tilted profile, from the ratio
        // of the vertical coefficients. A beam tilted straight from 25 to 25.2 degrees would give
        // 255 * 0.9063 / 0.9048, about 255.4.
        const double p = 255.0 * m0[b * 3 + 2] / m1[b * 3 + 2];
        edge = edge || (p > 255.0 && p < 256.0);
    }
    ASSERT_TRUE(edge) << "the tilt no longer reaches the last cell's edge";
    for (int cell = 0; cell < 256; ++cell) {
        ASSERT_EQ(rec->CellFlags(cell), 0u) << cell;
        EXPECT_NEAR(rec->Vel(0, cell), 300.0f, 3.0f) << cell;
        EXPECT_NEAR(rec->Vel(1, cell), 400.0f, 3.0f) << cell;
        EXPECT_NEAR(rec->Vel(2, cell), 10.0f, 3.0f) << cell;
    }
}

TEST_F(Quorvel, BinMappingMasksCellsWithoutSourceAndKeepsBeamMasks) {
    CQcCase c(40);
    c.settings.binMapping = 1;
    c.settings.snrTestOn = 1;
    c.settings.snrThreshold = 3.0f;
    c.ensemble->pitch = 15.0f;
    c.ensemble->amp[0][10] = 5;  // beam 0 of cell 10 is masked
    Run(c);
    EXPECT_EQ(rec->BeamFlags(0, 10), 0x04u);
    EXPECT_EQ(rec->Vel(0, 10), kMasked);
    int outside = 0;
    for (int cell = 1; cell < 40; ++cell) {
        if (rec->CellFlags(cell) & 0x20) {
            ++outside;
            // A cell without a source loses the velocities of all beams but keeps quality 3,
            // unlike a cell flagged by the SNR or surface test.
            for (int b = 0; b < 3; ++b) EXPECT_EQ(rec->Vel(b, cell), kMasked) << cell;
            EXPECT_EQ(rec->Quality(cell), 3) << cell;
        } else if (cell != 10) {
            // This includes cells whose source lies next to cell 10, so the mask value of beam 0
            // there must not be blended into them.
            EXPECT_NEAR(rec->Vel(0, cell), 300.0f, 3.0f) << cell;
        }
    }
    EXPECT_GT(outside, 0);
    EXPECT_EQ(rec->CellFlags(39) & 0x20, 0x20u);  // the top cells leave the tilted profile
}

TEST_F(Quorvel, NoDirectionWithoutATransformToEarth) {
    // Data already in ENU needs no transform, so two beams suffice. XYZ data with two beams has no
    // direction while three beams give one, and 7 is no known system.
    struct Case {
        int32_t beams, coordinateSystem;
        bool hasDirection;
    } cases[] = {{2, kCoordXyz, false}, {2, kCoordBeam, false}, {1, kCoordBeam, false},
                 {3, 7, false},         {2, kCoordEnu, true},   {3, kCoordXyz, true}};
    for (const auto& k : cases) {
        CQcCase c;
        c.info.beams = k.beams;
        c.info.coordinateSystem = k.coordinateSystem;
        Run(c);
        const std::string what =
            std::to_string(k.beams) + " beams, system " + std::to_string(k.coordinateSystem);
        for (int cell = 0; cell < 16; ++cell) {
            if (k.hasDirection) {
                // Only the range is checked, as the exact values depend on the transform.
                EXPECT_GE(rec->Direction(cell), 0.0f) << what;
                EXPECT_GT(rec->Speed(cell), 0.0f) << what;
            } else {
                EXPECT_EQ(rec->Direction(cell), kMasked) << what;
                EXPECT_EQ(rec->Speed(cell), kMasked) << what;
            }
            // The transform serves speed and direction only: the velocities come back in the
            // system they were given in, even where no direction can be found.
            EXPECT_EQ(rec->Vel(0, cell), 300.0f) << what;
        }
    }
}
