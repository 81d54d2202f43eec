#include "currentqc/currentquality.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/coordtrans.h"
#include "platform/base/saturate.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kTwoPiF = 6.2831855f;

// Mean of n int16 values, summed as float (n >= 1).
float Mean(const int16_t* v, int n) {
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += static_cast<float>(v[i]);
    return sum / static_cast<float>(n);
}

// Sample standard deviation; 0 when fewer than two values leave it undefined.
float SampleStdDev(const int16_t* v, int n) {
    if (n < 2) return 0.0f;
    const float m = Mean(v, n);
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float d = static_cast<float>(v[i]) - m;
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<float>(n - 1));
}

// Direction clockwise from north in degrees and horizontal speed in m/s of
// an east and north velocity in mm/s.
void SpeedAndDirection(double east, double north, float& speed, float& direction) {
    float a = static_cast<float>(kPi / 2.0 - std::atan2(north, east));
    if (a < 0.0f) a += kTwoPiF;
    if (static_cast<double>(a) > 2.0 * kPi) a += -kTwoPiF;
    direction = static_cast<float>(static_cast<double>(a) * 180.0 / kPi);
    speed = static_cast<float>(std::sqrt(east * east + north * north) / 1000.0);
}

// The transforms of one call. Each depends only on the data set and the
// attitude, so it is set up once, on first use, and every step reuses it.
// Get gives null when a transform cannot be set up (a beam count other than
// 3 or 4, an unknown coordinate system): the step that needs it is skipped.
class CCallTransforms {
  public:
    enum EKind {
        kToEnu,              // data system to ENU, measured attitude
        kToBeam,             // data system to BEAM, measured attitude
        kFromBeam,           // BEAM to data system, measured attitude
        kLevelEnuToBeam,     // ENU to BEAM, heading only
        kTiltedEnuToBeam,    // ENU to BEAM, measured attitude
        kFromBeamCorrected,  // BEAM to data system, corrected heading
        kToEnuCorrected,     // BEAM to ENU, corrected heading
        kKinds
    };

    CCallTransforms(const QcInfo& info, const QcEnsemble& e, float correctedHeading)
        : m_info(info), m_e(e), m_correctedHeading(correctedHeading) {}

    CCoordTrans* Get(EKind kind) {
        if (m_state[kind] == 0) {
            const int32_t coord = m_info.coordinateSystem;
            const double h = m_e.heading, p = m_e.pitch, r = m_e.roll, hc = m_correctedHeading;
            struct Spec {
                int32_t from, to;
                double heading, pitch, roll;
            } const specs[kKinds] = {
                {coord, kCoordEnu, h, p, r},       {coord, kCoordBeam, h, p, r},
                {kCoordBeam, coord, h, p, r},      {kCoordEnu, kCoordBeam, h, 0.0, 0.0},
                {kCoordEnu, kCoordBeam, h, p, r},  {kCoordBeam, coord, hc, p, r},
                {kCoordBeam, kCoordEnu, hc, p, r},
            };
            const Spec& sp = specs[kind];
            CCoordTrans& t = m_transforms[kind].emplace();
            const bool ok =
                t.SetupQ12(sp.from, sp.to, m_info.beamMatrixQ12, m_e.orientation, m_info.beams) &&
                t.SetAttitude(sp.heading, sp.pitch, sp.roll);
            m_state[kind] = ok ? 1 : -1;
        }
        return m_state[kind] > 0 ? &*m_transforms[kind] : nullptr;
    }

  private:
    const QcInfo& m_info;
    const QcEnsemble& m_e;
    float m_correctedHeading;
    std::optional<CCoordTrans> m_transforms[kKinds];
    int m_state[kKinds] = {};  // 0 not yet set up, 1 ready, -1 failed
};

// Rounds a float half away from zero and saturates, as RoundSaturate does,
// without a library call per value: a float plus 0.5 is exact in double, so
// the truncation of the sum is the rounded value.
template <class T>
T RoundFloat(float x) {
    const double v = x;
    return SaturateCast<T>(v < 0.0 ? v - 0.5 : v + 0.5);
}

// Vertical component of beam b in an ENU-to-BEAM transform (n x n row-major).
double VerticalComponent(const double* m, int beams, int b) {
    double v = m[b * beams + 2];
    if (beams == 4) v += m[b * beams + 3];
    return v;
}

// Masked beams stay masked whatever a later step writes into their cells.
void ApplyBeamMasks(const QcInfo& info, const QcFlags& f, QcResult& r) {
    for (int b = 0; b < info.beams; ++b)
        for (int c = 0; c < info.cells; ++c)
            if (f.beam[b][c] != 0) r.vel[b][c] = kQcMasked;
}

void BinMapping(const QcInfo& info, CCallTransforms& transforms, QcEnsemble& e, QcFlags& f,
                QcResult& r) {
    const int cells = info.cells;
    const int beams = info.beams;
    CCoordTrans* toBeam = transforms.Get(CCallTransforms::kToBeam);
    CCoordTrans* level = transforms.Get(CCallTransforms::kLevelEnuToBeam);
    CCoordTrans* tilted = transforms.Get(CCallTransforms::kTiltedEnuToBeam);
    CCoordTrans* fromBeam = transforms.Get(CCallTransforms::kFromBeam);
    double levelM[16], tiltedM[16];
    if (!toBeam || !level || !tilted || !fromBeam || !level->GetTransformMatrix(levelM, beams) ||
        !tilted->GetTransformMatrix(tiltedM, beams))
        return;  // no beam geometry to map with

    int16_t workVel[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];
    uint8_t workAmp[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];
    uint8_t workCorr[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];
    int16_t mapped[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS] = {};
    bool outside[QUORVEL_MAX_CELLS] = {};

    double in[4] = {}, out[4] = {};
    for (int c = 0; c < cells; ++c) {
        for (int b = 0; b < beams; ++b) in[b] = e.vel[b][c];
        toBeam->Transform(in, out);
        for (int b = 0; b < beams; ++b) {
            workVel[b][c] = SaturateCast<int16_t>(out[b]);  // toward zero
            workAmp[b][c] = e.amp[b][c];
            workCorr[b][c] = e.corr[b][c];
        }
    }
    // No position below is read past the last cell: its upper neighbour is
    // clamped to the last cell, so the copies need no cells beyond it.

    const double cellSize = info.cellSize;
    const double blanking = info.blanking;
    double m0[QUORVEL_MAX_BEAMS], m1[QUORVEL_MAX_BEAMS];
    for (int b = 0; b < beams; ++b) {
        m0[b] = VerticalComponent(levelM, beams, b);
        m1[b] = VerticalComponent(tiltedM, beams, b);
    }
    for (int b = 0; b < beams; ++b) {
        const int16_t* vel = workVel[b];
        const uint8_t* amp = workAmp[b];
        const uint8_t* corr = workCorr[b];
        for (int c = 1; c < cells; ++c) {
            // Fractional cell of the tilted beam at the depth of level cell c.
            const double z = c * m0[b] * cellSize + blanking + cellSize;
            const double pos = SafeDivide(z - blanking - cellSize, m1[b] * cellSize);
            if (!(pos > 0.0 && pos < cells)) {
                f.cell[c] |= kQcFlagBinMapping;
                outside[c] = true;
                continue;
            }
            // pos is positive and below 256: truncation is its floor.
            const int floorPos = static_cast<int>(pos);
            double lo = floorPos;
            const double hi = pos > lo ? lo + 1.0 : lo;  // ceil(pos)
            float wLo = static_cast<float>(hi - pos);
            const float wHi = static_cast<float>(std::fabs(pos - lo));
            if (wLo == 0.0f && wHi == 0.0f) {
                wLo = 1.0f;
                lo = pos;
            }
            const int iLo = static_cast<int>(lo);
            // The upper neighbour of the last cell is the last cell itself.
            const int iHi = std::min(static_cast<int>(hi), cells - 1);
            mapped[b][c] = RoundFloat<int16_t>(vel[iLo] * wLo + vel[iHi] * wHi);
            e.amp[b][c] = RoundFloat<uint8_t>(amp[iLo] * wLo + amp[iHi] * wHi);
            e.corr[b][c] = RoundFloat<uint8_t>(corr[iLo] * wLo + corr[iHi] * wHi);
        }
    }

    for (int c = 1; c < cells; ++c) {
        if (outside[c]) {
            // No source position: nothing valid to write.
            for (int b = 0; b < beams; ++b) r.vel[b][c] = kQcMasked;
            continue;
        }
        for (int b = 0; b < beams; ++b) in[b] = mapped[b][c];
        fromBeam->Transform(in, out);
        for (int b = 0; b < beams; ++b) r.vel[b][c] = static_cast<float>(out[b]);
    }
}

void ThreeBeamSolution(const QcInfo& info, const QcSettings& s, CCallTransforms& transforms,
                       const QcEnsemble& e, QcResult& r) {
    const uint32_t bits = s.beamMask & 7u;
    int set[2] = {0, 0}, nSet = 0, clear = 0;
    for (int b = 0; b < 3; ++b) {
        if (bits & (1u << b)) {
            if (nSet < 2) set[nSet] = b;
            ++nSet;
        } else {
            clear = b;
        }
    }
    if (nSet != 2) return;
    const int a = set[0], bb = set[1];
    CCoordTrans* toBeam = transforms.Get(CCallTransforms::kToBeam);
    CCoordTrans* fromBeam = transforms.Get(CCallTransforms::kFromBeam);
    double m[16];
    if (!toBeam || !fromBeam || !fromBeam->GetTransformMatrix(m, info.beams)) return;
    const int n = info.beams;
    for (int c = 0; c < info.cells; ++c) {
        double in[4] = {}, v[4] = {}, out[4] = {};
        for (int k = 0; k < n; ++k) in[k] = e.vel[k][c];
        toBeam->Transform(in, v);
        // The missing beam that makes the third output component zero.
        v[clear] = -SafeDivide(v[bb] * m[2 * n + bb] + v[a] * m[2 * n + a], m[2 * n + clear]);
        fromBeam->Transform(v, out);
        for (int k = 0; k < 3; ++k) r.vel[k][c] = static_cast<float>(out[k]);
    }
}

void Declination(const QcInfo& info, CCallTransforms& transforms, const QcFlags& f, QcResult& r) {
    CCoordTrans* toBeam = transforms.Get(CCallTransforms::kToBeam);
    CCoordTrans* fromBeam = transforms.Get(CCallTransforms::kFromBeamCorrected);
    CCoordTrans* toEnu = transforms.Get(CCallTransforms::kToEnuCorrected);
    if (!toBeam || !fromBeam || !toEnu) return;
    const int n = info.beams;
    for (int c = 0; c < info.cells; ++c) {
        if (f.cell[c] != 0) continue;
        double in[4] = {}, beam[4] = {}, out[4] = {};
        for (int b = 0; b < n; ++b) in[b] = r.vel[b][c];
        toBeam->Transform(in, beam);
        for (int b = 0; b < n; ++b) beam[b] = SaturateCast<int16_t>(beam[b]);
        fromBeam->Transform(beam, out);
        for (int b = 0; b < n; ++b) r.vel[b][c] = static_cast<float>(out[b]);
        toEnu->Transform(beam, out);
        SpeedAndDirection(out[0], out[1], r.speed[c], r.direction[c]);
    }
}

}  // namespace

void RunCurrentQuality(const QcInfo& info, const QcSettings& s, QcEnsemble& e, QcFlags& f,
                       QcResult& r) {
    const int cells = info.cells;
    const int beams = info.beams;

    // Preparation.
    const float correctedHeading = s.declinationOn == 1 ? e.heading + s.declination : e.heading;
    const float dBPerCount = info.amplitudeFormat == 16 ? 0.5f : 0.43f;
    bool used[QUORVEL_MAX_BEAMS];
    for (int b = 0; b < QUORVEL_MAX_BEAMS; ++b)
        used[b] = s.beamSelection == 0 || ((s.beamMask >> b) & 1u);
    std::memset(&f, 0, sizeof f);
    for (int b = 0; b < QUORVEL_MAX_BEAMS; ++b)
        for (int c = 0; c < QUORVEL_MAX_CELLS; ++c) r.vel[b][c] = e.vel[b][c];
    float dist[QUORVEL_MAX_CELLS];
    const float cosAngle =
        static_cast<float>(std::cos(static_cast<double>(info.beamAngle) * kPi / 180.0));
    for (int c = 0; c < cells; ++c)
        dist[c] = (static_cast<float>(c + 1) * info.cellSize + info.blanking) * cosAngle;

    // Surface.
    if (s.surfaceTestOn == 1) {
        if (s.surfaceMethod == 0) {
            const float limit = s.depthFactor * e.depth;
            for (int c = 0; c < cells; ++c)
                if (dist[c] > limit) f.cell[c] |= kQcFlagSurfaceDepth;
        } else if (s.surfaceMethod == 1) {
            const float threshold = 7.0f / dBPerCount;
            int16_t peaks[QUORVEL_MAX_BEAMS] = {};
            bool jump = false;
            int firstJump = cells;
            for (int b = 0; b < beams; ++b) {
                int best = 0;
                for (int c = 1; c <= cells - 3; ++c) {
                    const int d = e.amp[b][c] - e.amp[b][c - 1];
                    if (d > threshold && d > best) {
                        peaks[b] = static_cast<int16_t>(c);
                        best = d;
                        jump = true;
                        firstJump = std::min(firstJump, c);
                    }
                }
            }
            // One beam gives no spread: the peaks cannot be compared.
            if (beams >= 2 && SampleStdDev(peaks, beams) < 2.0f && jump && firstJump < cells)
                for (int c = firstJump; c < cells; ++c) f.cell[c] |= kQcFlagSurfaceJump;
        }
    }

    // Noise floor.
    if (info.amplitudeFormat == 16) {
        for (int b = 0; b < QUORVEL_MAX_BEAMS; ++b) e.noise[b] = 0;
    } else {
        const float fr = info.frequency;
        for (int b = 0; b < beams; ++b) {
            if (fr == 2000000.0f || fr == 1000000.0f)
                e.noise[b] = 20;
            else if (fr == 600000.0f || fr == 400000.0f)
                e.noise[b] = 30;
            else if (fr == 470000.0f || fr == 1900000.0f)
                e.noise[b] = 50;
            for (int c = 0; c < cells; ++c)
                if (e.amp[b][c] <= e.noise[b]) e.noise[b] = e.amp[b][c];
        }
    }

    // SNR.
    for (int c = 0; c < cells; ++c) {
        for (int b = 0; b < beams; ++b) {
            const float snr = static_cast<float>(e.amp[b][c] - e.noise[b]) * dBPerCount;
            r.snr[b][c] = snr;
            if (s.snrTestOn == 1 && used[b] && s.snrThreshold > snr) {
                f.beam[b][c] |= kQcFlagLowSnr;
                f.cell[c] |= kQcFlagLowSnr;
            }
        }
    }

    // Amplitude spikes.
    if (s.spikeTestOn == 1) {
        const float threshold = s.spikeThreshold / dBPerCount;
        for (int b = 0; b < beams; ++b) {
            if (!used[b]) continue;
            for (int c = 2; c <= cells - 4; ++c) {
                const int gNext = e.amp[b][c] - e.amp[b][c + 1];
                const int gPrev = e.amp[b][c] - e.amp[b][c - 1];
                if (gNext > 0 && gPrev > 0 &&
                    static_cast<float>(gNext + gPrev) * 0.5f > threshold) {
                    f.beam[b][c] |= kQcFlagSpike;
                    f.cell[c] |= kQcFlagSpike;
                }
            }
        }
    }

    // Correlation.
    if (s.corrTestOn != 0) {
        for (int b = 0; b < beams; ++b) {
            if (!used[b]) continue;
            for (int c = 0; c < cells; ++c) {
                if (e.corr[b][c] < s.corrThreshold) {
                    f.beam[b][c] |= kQcFlagCorrelation;
                    f.cell[c] |= kQcFlagCorrelation;
                }
            }
        }
    }

    // Velocity outliers: beyond mean + k standard deviations of the profile.
    if (s.outlierTestOn == 1 && cells > 0) {
        for (int b = 0; b < beams; ++b) {
            if (!used[b]) continue;
            const float m = Mean(e.vel[b], cells);
            const float sd = SampleStdDev(e.vel[b], cells);
            const float limit = sd * s.outlierFactor + std::fabs(m);
            for (int c = 0; c < cells; ++c)
                if (std::fabs(static_cast<float>(e.vel[b][c])) > limit) f.cell[c] |= kQcFlagOutlier;
        }
    }

    // Speed, direction, masks, distance and quality code.
    const int32_t coord = info.coordinateSystem;
    CCallTransforms transforms(info, e, correctedHeading);
    CCoordTrans* toEnu = coord == kCoordEnu ? nullptr : transforms.Get(CCallTransforms::kToEnu);
    const bool haveEnu = coord == kCoordEnu || toEnu != nullptr;
    for (int c = 0; c < cells; ++c) {
        if (f.cell[c] != 0 || !haveEnu) {
            // Without a transform to earth coordinates there is no direction.
            r.speed[c] = r.direction[c] = kQcMasked;
        } else if (coord == kCoordEnu) {
            SpeedAndDirection(e.vel[0][c], e.vel[1][c], r.speed[c], r.direction[c]);
        } else {
            double in[4] = {}, out[4] = {};
            for (int b = 0; b < beams; ++b) in[b] = e.vel[b][c];
            toEnu->Transform(in, out);
            SpeedAndDirection(out[0], out[1], r.speed[c], r.direction[c]);
        }
        for (int b = 0; b < beams; ++b) {
            if (f.beam[b][c] != 0) {
                r.vel[b][c] = kQcMasked;
                r.speed[c] = r.direction[c] = kQcMasked;
            } else {
                r.vel[b][c] = e.vel[b][c];
            }
        }
        r.distance[c] = dist[c];
        r.quality[c] = f.cell[c] != 0 ? kQcQualityFlagged : kQcQualityGood;
    }

    if (s.binMapping == 1 && cells > 0) {
        BinMapping(info, transforms, e, f, r);
        ApplyBeamMasks(info, f, r);
    }

    if (s.beamSelection != 0 && info.amplitudeFormat != 16) {
        ThreeBeamSolution(info, s, transforms, e, r);
        ApplyBeamMasks(info, f, r);
    }

    if (s.declinationOn == 1) Declination(info, transforms, f, r);
}
