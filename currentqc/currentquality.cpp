#include "currentqc/currentquality.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/coordtrans.h"
#include "platform/base/saturate.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kTwoPiF = 6.2831855f;

// Mean of n int16 values, summed as float (1 <= n <= 256). Every partial sum
// is a whole number of magnitude at most 256 x 32768 = 2^23, which a float
// holds exactly, so each float addition is exact and the float sum is the
// integer sum: summed as integers, it needs no chain of float additions.
float Mean(const int16_t* v, int n) {
    int32_t sum = 0;
    for (int i = 0; i < n; ++i) sum += v[i];
    return static_cast<float>(sum) / static_cast<float>(n);
}

// Sample standard deviation about the values' mean m; 0 when fewer than two
// values leave it undefined.
float SampleStdDev(const int16_t* v, int n, float m) {
    if (n < 2) return 0.0f;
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

// Per beam (or component) and cell: the inputs and outputs of transforms.
using CellColumns = double[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];

// The set-ups of the transforms between two systems, kept from call to
// call: a set-up depends only on the beam count, the beam matrix, the
// orientation and the two systems, and a call gives it only its attitude,
// which rebuilds the whole transform from those. Per thread, so that calls
// on several threads share nothing.
class CSetUpCache {
  public:
    struct CPair {
        bool known = false;  // set up for the current key
        bool ok = false;     // the set-up succeeded
        CCoordTrans transform;
        double matrix[16] = {};  // without ENU: the transform, n x n row-major
    };

    // The set-up from one system to another (both valid, not the same) for
    // a beam count of 3 or 4.
    static CPair& Pair(const QcInfo& info, uint8_t orientation, int32_t from, int32_t to) {
        thread_local CSetUpCache cache;
        CSlot& slot = cache.m_slots[orientation != 0 ? 1 : 0];
        if (slot.beams != info.beams ||
            std::memcmp(slot.q12, info.beamMatrixQ12, sizeof slot.q12) != 0) {
            slot.beams = info.beams;
            std::memcpy(slot.q12, info.beamMatrixQ12, sizeof slot.q12);
            for (auto& row : slot.pairs)
                for (CPair& p : row) p.known = false;
        }
        CPair& p = slot.pairs[from][to];
        if (!p.known) {
            p.known = true;
            p.ok = p.transform.SetupQ12(from, to, info.beamMatrixQ12, orientation, info.beams) &&
                   p.transform.GetTransformMatrix(p.matrix, info.beams);
        }
        return p;
    }

  private:
    struct CSlot {
        int32_t beams = 0;
        int16_t q12[16] = {};
        CPair pairs[3][3];
    };
    CSlot m_slots[2];  // orientation up, down
};

// The transforms of one call. Each depends only on the data set and the
// attitude, so it is set up once, on first use, and every step reuses it;
// two kinds with the same systems and attitude share one set-up. A transform
// from a system to itself is the unit matrix: for the finite velocities here
// its outputs are its inputs (a zero as +0), so it is applied as a copy.
// Ready is false when a transform cannot be set up (a beam count other than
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
        : m_info(info) {
        const int32_t coord = info.coordinateSystem;
        const double h = e.heading, p = e.pitch, r = e.roll, hc = correctedHeading;
        const Request requests[kKinds] = {
            {coord, kCoordEnu, h, p, r},       {coord, kCoordBeam, h, p, r},
            {kCoordBeam, coord, h, p, r},      {kCoordEnu, kCoordBeam, h, 0, 0},
            {kCoordEnu, kCoordBeam, h, p, r},  {kCoordBeam, coord, hc, p, r},
            {kCoordBeam, kCoordEnu, hc, p, r},
        };
        for (int k = 0; k < kKinds; ++k) m_requests[k] = requests[k];
        m_orientation = e.orientation;
    }

    bool Ready(EKind kind) {
        if (m_state[kind] == 0) m_state[kind] = SetUp(kind);
        return m_state[kind] > 0;
    }

    // out[.][c] = transform x in[.][c] for the cells first to last - 1: each
    // output summed from 0 over the inputs in increasing order, as
    // CCoordTrans::Transform does, cell by cell. The transform must be ready;
    // out must not be in.
    void ApplyCells(EKind kind, const CellColumns& in, CellColumns& out, int first, int last) {
        const int n = m_info.beams;
        if (m_state[kind] == kIdentity) {
            // As the unit matrix's product: a zero comes out as +0.
            for (int j = 0; j < n; ++j)
                for (int c = first; c < last; ++c) out[j][c] = in[j][c] + 0.0;
            return;
        }
        const double* m = m_matrices[m_owner[kind]];
        // With a finite matrix and the finite velocities here, no addition
        // below meets two NaNs, so the order of its operands, which the
        // compiler picks, decides no bit: all outputs of a cell are then
        // summed at once. A matrix of an impossible attitude (a NaN heading)
        // carries NaNs of both signs: it keeps the loops whose instruction
        // forms decide which one comes out.
        bool finite = true;
        for (int i = 0; i < n * n; ++i) finite = finite && std::isfinite(m[i]);
        if (finite && n == 4) {
            ApplyMatrix<4>(m, in, out, first, last);
            return;
        }
        if (finite && n == 3) {
            ApplyMatrix<3>(m, in, out, first, last);
            return;
        }
        for (int j = 0; j < n; ++j) {
            double* o = out[j];
            for (int c = first; c < last; ++c) o[c] = 0.0;
            for (int k = 0; k < n; ++k) {
                const double mjk = m[j * n + k];
                const double* x = in[k];
                for (int c = first; c < last; ++c) o[c] += mjk * x[c];
            }
        }
    }

    // The n x n transform matrix, row-major; the transform must be ready.
    bool Matrix(EKind kind, double* out) {
        const int n = m_info.beams;
        if (m_state[kind] == kIdentity) {
            for (int i = 0; i < n * n; ++i) out[i] = i % (n + 1) == 0 ? 1.0 : 0.0;
            return true;
        }
        for (int i = 0; i < n * n; ++i) out[i] = m_matrices[m_owner[kind]][i];
        return true;
    }

    // Whether two kinds are applied by the same transform.
    bool Same(EKind a, EKind b) const {
        return m_state[a] == m_state[b] &&
               (m_state[a] == kIdentity || (m_state[a] == kSetUp && m_owner[a] == m_owner[b]));
    }

  private:
    // out[.][c] = m x in[.][c] for an N x N m, all N outputs of a cell at
    // once; each still summed from 0 over k in increasing order.
    template <int N>
    static void ApplyMatrix(const double* m, const CellColumns& in, CellColumns& out, int first,
                            int last) {
        double mm[N * N];
        for (int i = 0; i < N * N; ++i) mm[i] = m[i];
        int c = first;
#if defined(__SSE2__)
        // Two cells at a time, each lane the scalar sum below.
        __m128d mv[N * N];
        for (int i = 0; i < N * N; ++i) mv[i] = _mm_set1_pd(mm[i]);
        for (; c + 2 <= last; c += 2) {
            __m128d x[N];
            for (int k = 0; k < N; ++k) x[k] = _mm_loadu_pd(in[k] + c);
            for (int j = 0; j < N; ++j) {
                __m128d sum = _mm_setzero_pd();
                for (int k = 0; k < N; ++k) sum = _mm_add_pd(sum, _mm_mul_pd(mv[j * N + k], x[k]));
                _mm_storeu_pd(out[j] + c, sum);
            }
        }
#endif
        for (; c < last; ++c) {
            double x[N];
            for (int k = 0; k < N; ++k) x[k] = in[k][c];
            for (int j = 0; j < N; ++j) {
                double sum = 0.0;
                for (int k = 0; k < N; ++k) sum += mm[j * N + k] * x[k];
                out[j][c] = sum;
            }
        }
    }

    struct Request {
        int32_t from, to;
        double heading, pitch, roll;
        bool operator==(const Request&) const = default;
    };
    static constexpr int kFailed = -1, kSetUp = 1, kIdentity = 2;

    int SetUp(EKind kind) {
        const Request& req = m_requests[kind];
        const bool valid = (m_info.beams == 3 || m_info.beams == 4) && req.from >= kCoordEnu &&
                           req.from <= kCoordBeam && req.to >= kCoordEnu && req.to <= kCoordBeam;
        if (!valid) return kFailed;
        if (req.from == req.to) return kIdentity;
        // Between XYZ and BEAM the transform is the beam matrix or its
        // inverse whatever the attitude.
        const bool usesAttitude = req.from == kCoordEnu || req.to == kCoordEnu;
        for (int k = 0; k < kKinds; ++k) {
            if (k == kind || m_state[k] != kSetUp) continue;
            const Request& other = m_requests[k];
            if (other.from == req.from && other.to == req.to && (!usesAttitude || other == req)) {
                m_owner[kind] = m_owner[k];
                return kSetUp;
            }
        }
        m_owner[kind] = kind;
        CSetUpCache::CPair& pair = CSetUpCache::Pair(m_info, m_orientation, req.from, req.to);
        if (!pair.ok) return kFailed;
        if (!usesAttitude) {
            for (int i = 0; i < 16; ++i) m_matrices[kind][i] = pair.matrix[i];
            return kSetUp;
        }
        // The set-up's attitude replaces all of its transform: the same
        // build as a new set-up given this attitude.
        return pair.transform.SetAttitude(req.heading, req.pitch, req.roll) &&
                       pair.transform.GetTransformMatrix(m_matrices[kind], m_info.beams)
                   ? kSetUp
                   : kFailed;
    }

    const QcInfo& m_info;
    uint8_t m_orientation = 0;
    Request m_requests[kKinds];
    double m_matrices[kKinds][16] = {};  // each set-up's n x n transform, row-major
    int m_owner[kKinds] = {};            // the kind whose set-up this kind uses
    int m_state[kKinds] = {};            // 0 not yet set up, or kFailed, kSetUp, kIdentity
};

// A double truncated toward zero into an int16, as SaturateCast does (NaN
// gives 0, values beyond the range clamp to its limits), written as selects
// so that the loops over all cells stay free of branches and vectorise.
inline int16_t TruncateInt16(double v) {
    const double lo = v > -32768.0 ? v : -32768.0;
    const double clamped = lo < 32767.0 ? lo : 32767.0;
    return v != v ? int16_t{0} : static_cast<int16_t>(clamped);
}

// Rounds a float half away from zero into an int16, as RoundSaturate does: a
// float plus or minus 0.5 is exact in double, so the truncation of the sum is
// the rounded value.
inline int16_t RoundInt16(float x) {
    const double v = x;
    return TruncateInt16(v < 0.0 ? v - 0.5 : v + 0.5);
}

// The same into a byte. The interpolated amplitudes and correlations are
// weighted sums of bytes with weights of 0 to 1, never negative or NaN; the
// clamp keeps a sum a rounding above 255 at 255 as the saturation does.
inline uint8_t RoundUInt8(float x) {
    const double v = static_cast<double>(x) + 0.5;
    const double lo = v > 0.0 ? v : 0.0;
    return static_cast<uint8_t>(lo < 255.0 ? lo : 255.0);
}

// Loops over the cells of one beam, two cells at a time in SSE2 where it is
// there. Each lane does the same IEEE operations as the scalar helpers above
// (the vector compare, minimum, maximum, conversion and arithmetic
// instructions round and order exactly as their scalar forms), and no NaN
// reaches an operation whose result it could decide, so both give the same
// bits; the scalar helpers finish the odd cell and serve other machines.

// out[c] = TruncateInt16(in[c]) for c in [first, last), as a T.
template <class T>
void TruncateCells(const double* in, T* out, int first, int last) {
    int c = first;
#if defined(__SSE2__)
    const __m128d lowest = _mm_set1_pd(-32768.0), highest = _mm_set1_pd(32767.0);
    for (; c + 2 <= last; c += 2) {
        const __m128d v = _mm_loadu_pd(in + c);
        // max(v, lowest) is v > lowest ? v : lowest, also for NaN.
        const __m128d clamped = _mm_min_pd(_mm_max_pd(v, lowest), highest);
        const __m128d whole = _mm_andnot_pd(_mm_cmpunord_pd(v, v), clamped);
        const __m128i i32 = _mm_cvttpd_epi32(whole);
        if constexpr (std::is_same_v<T, double>) {
            _mm_storeu_pd(out + c, _mm_cvtepi32_pd(i32));
        } else {
            static_assert(std::is_same_v<T, float>);
            _mm_storel_pi(reinterpret_cast<__m64*>(out + c), _mm_cvtepi32_ps(i32));
        }
    }
#endif
    for (; c < last; ++c) out[c] = static_cast<T>(TruncateInt16(in[c]));
}

// Source cells and weights of bin mapping for the fractional positions
// pos[c], c in [first, last), in a profile of `cells` cells: the scalar body
// is the reference, the vector one does the same per lane.
struct CSourceCells {
    float wLo[QUORVEL_MAX_CELLS], wHi[QUORVEL_MAX_CELLS];
    int32_t lo[QUORVEL_MAX_CELLS], hi[QUORVEL_MAX_CELLS];
    bool inside[QUORVEL_MAX_CELLS];
};

void SourceCellsScalar(const double* pos, int c, int cells, CSourceCells& s) {
    const double p = pos[c];
    const bool in = p > 0.0 && p < cells;
    // Outside, any position inside the profile serves the arithmetic below;
    // its results are not kept.
    const double q = in ? p : 0.0;
    // q is 0 or positive and below 256: truncation is its floor.
    const double lo = static_cast<int>(q);
    const double hi = q > lo ? lo + 1.0 : lo;  // ceil(q)
    const float wHi = static_cast<float>(std::fabs(q - lo));
    const float wLo = static_cast<float>(hi - q);
    // A whole position (both weights 0) takes its own cell whole.
    s.wLo[c] = wLo == 0.0f && wHi == 0.0f ? 1.0f : wLo;
    s.wHi[c] = wHi;
    s.lo[c] = static_cast<int>(lo);
    // The upper neighbour of the last cell is the last cell itself.
    const int iHi = static_cast<int>(hi);
    s.hi[c] = iHi < cells - 1 ? iHi : cells - 1;
    s.inside[c] = in;
}

void SourceCells(const double* pos, int first, int last, int cells, CSourceCells& s) {
    int c = first;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
    const __m128d count = _mm_set1_pd(cells);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m128i lastCell = _mm_set1_epi32(cells - 1);
    for (; c + 2 <= last; c += 2) {
        const __m128d p = _mm_loadu_pd(pos + c);
        // Ordered compares: a NaN position is outside.
        const __m128d in = _mm_and_pd(_mm_cmpgt_pd(p, zero), _mm_cmplt_pd(p, count));
        const __m128d q = _mm_and_pd(in, p);  // in ? p : +0
        const __m128i loI = _mm_cvttpd_epi32(q);
        const __m128d lo = _mm_cvtepi32_pd(loI);
        const __m128d above = _mm_cmpgt_pd(q, lo);
        const __m128d hi =
            _mm_or_pd(_mm_and_pd(above, _mm_add_pd(lo, one)), _mm_andnot_pd(above, lo));
        const __m128 wHi = _mm_cvtpd_ps(_mm_and_pd(_mm_sub_pd(q, lo), magnitude));
        const __m128 wLoRaw = _mm_cvtpd_ps(_mm_sub_pd(hi, q));
        const __m128 whole =
            _mm_and_ps(_mm_cmpeq_ps(wLoRaw, _mm_setzero_ps()), _mm_cmpeq_ps(wHi, _mm_setzero_ps()));
        const __m128 wLo =
            _mm_or_ps(_mm_and_ps(whole, _mm_set1_ps(1.0f)), _mm_andnot_ps(whole, wLoRaw));
        const __m128i hiI = _mm_cvttpd_epi32(hi);
        const __m128i below = _mm_cmplt_epi32(hiI, lastCell);
        const __m128i hiC =
            _mm_or_si128(_mm_and_si128(below, hiI), _mm_andnot_si128(below, lastCell));
        _mm_storel_pi(reinterpret_cast<__m64*>(s.wLo + c), wLo);
        _mm_storel_pi(reinterpret_cast<__m64*>(s.wHi + c), wHi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(s.lo + c), loI);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(s.hi + c), hiC);
        const int mask = _mm_movemask_pd(in);
        s.inside[c] = (mask & 1) != 0;
        s.inside[c + 1] = (mask & 2) != 0;
    }
#endif
    for (; c < last; ++c) SourceCellsScalar(pos, c, cells, s);
}

// vel[c] = RoundInt16(sumVel[c]), amp[c] = RoundUInt8(sumAmp[c]) and
// corr[c] = RoundUInt8(sumCorr[c]) for c in [first, last).
void RoundCells(const float* sumVel, const float* sumAmp, const float* sumCorr, int first, int last,
                int16_t* vel, uint8_t* amp, uint8_t* corr) {
    int c = first;
#if defined(__SSE2__)
    const __m128d half = _mm_set1_pd(0.5), zero = _mm_setzero_pd();
    const __m128d lowest = _mm_set1_pd(-32768.0), highest = _mm_set1_pd(32767.0);
    const __m128d byteMax = _mm_set1_pd(255.0);
    auto loadPair = [](const float* x) {
        return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x))));
    };
    for (; c + 2 <= last; c += 2) {
        // Velocities: half away from zero, then truncated and saturated.
        const __m128d v = loadPair(sumVel + c);
        const __m128d negative = _mm_cmplt_pd(v, zero);
        const __m128d r = _mm_or_pd(_mm_and_pd(negative, _mm_sub_pd(v, half)),
                                    _mm_andnot_pd(negative, _mm_add_pd(v, half)));
        const __m128d clamped = _mm_min_pd(_mm_max_pd(r, lowest), highest);
        const __m128d whole = _mm_andnot_pd(_mm_cmpunord_pd(r, r), clamped);
        const __m128i vi = _mm_cvttpd_epi32(whole);
        vel[c] = static_cast<int16_t>(_mm_cvtsi128_si32(vi));
        vel[c + 1] = static_cast<int16_t>(_mm_cvtsi128_si32(_mm_srli_si128(vi, 4)));
        // Bytes: never negative, so plus a half, then clamped to 0..255
        // (max(x, 0) is x > 0 ? x : 0, also for NaN).
        const __m128d a = _mm_add_pd(loadPair(sumAmp + c), half);
        const __m128i ai = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(a, zero), byteMax));
        amp[c] = static_cast<uint8_t>(_mm_cvtsi128_si32(ai));
        amp[c + 1] = static_cast<uint8_t>(_mm_cvtsi128_si32(_mm_srli_si128(ai, 4)));
        const __m128d k = _mm_add_pd(loadPair(sumCorr + c), half);
        const __m128i ki = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(k, zero), byteMax));
        corr[c] = static_cast<uint8_t>(_mm_cvtsi128_si32(ki));
        corr[c + 1] = static_cast<uint8_t>(_mm_cvtsi128_si32(_mm_srli_si128(ki, 4)));
    }
#endif
    for (; c < last; ++c) {
        vel[c] = RoundInt16(sumVel[c]);
        amp[c] = RoundUInt8(sumAmp[c]);
        corr[c] = RoundUInt8(sumCorr[c]);
    }
}

// Vertical component of beam b in an ENU-to-BEAM transform (n x n row-major).
double VerticalComponent(const double* m, int beams, int b) {
    double v = m[b * beams + 2];
    if (beams == 4) v += m[b * beams + 3];
    return v;
}

// dst[c] = values[c] as a float where flags[c] is 0, for c in [first,
// last); the other cells keep dst[c].
void KeepUnflagged(const double* values, const uint32_t* flags, float* dst, int first, int last) {
    int c = first;
#if defined(__SSE2__)
    // Four cells at a time; each conversion rounds as the scalar one.
    for (; c + 4 <= last; c += 4) {
        const __m128 v = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(values + c)),
                                       _mm_cvtpd_ps(_mm_loadu_pd(values + c + 2)));
        const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(flags + c));
        const __m128 keep = _mm_castsi128_ps(_mm_cmpeq_epi32(bits, _mm_setzero_si128()));
        _mm_storeu_ps(dst + c,
                      _mm_or_ps(_mm_and_ps(keep, v), _mm_andnot_ps(keep, _mm_loadu_ps(dst + c))));
    }
#endif
    for (; c < last; ++c)
        if (flags[c] == 0) dst[c] = static_cast<float>(values[c]);
}

// Masked beams stay masked whatever a later step writes into their cells.
void ApplyBeamMasks(const QcInfo& info, const QcFlags& f, QcResult& r) {
    for (int b = 0; b < info.beams; ++b)
        for (int c = 0; c < info.cells; ++c)
            r.vel[b][c] = f.beam[b][c] != 0 ? kQcMasked : r.vel[b][c];
}

void BinMapping(const QcInfo& info, CCallTransforms& transforms, QcEnsemble& e, QcFlags& f,
                QcResult& r) {
    const int cells = info.cells;
    const int beams = info.beams;
    double levelM[16], tiltedM[16];
    if (!transforms.Ready(CCallTransforms::kToBeam) ||
        !transforms.Ready(CCallTransforms::kLevelEnuToBeam) ||
        !transforms.Ready(CCallTransforms::kTiltedEnuToBeam) ||
        !transforms.Ready(CCallTransforms::kFromBeam) ||
        !transforms.Matrix(CCallTransforms::kLevelEnuToBeam, levelM) ||
        !transforms.Matrix(CCallTransforms::kTiltedEnuToBeam, tiltedM))
        return;  // no beam geometry to map with

    // The working copies as floats: a byte or an int16 converts exactly,
    // and the weighted sums below take them as floats.
    float workVel[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];
    float workAmp[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];
    float workCorr[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];
    // Every entry of the profile's cells from 1 on is written below.
    int16_t mapped[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];
    // 0x20 for a cell whose source lies outside the profile in some beam.
    uint32_t outside[QUORVEL_MAX_CELLS] = {};
    // Per cell of one beam: the source cells and weights, the sums and the
    // rounded results.
    CSourceCells src;
    float sumVel[QUORVEL_MAX_CELLS], sumAmp[QUORVEL_MAX_CELLS], sumCorr[QUORVEL_MAX_CELLS];
    uint8_t newAmp[QUORVEL_MAX_CELLS], newCorr[QUORVEL_MAX_CELLS];

    CellColumns in, out;
    for (int b = 0; b < beams; ++b)
        for (int c = 0; c < cells; ++c) in[b][c] = e.vel[b][c];
    transforms.ApplyCells(CCallTransforms::kToBeam, in, out, 0, cells);
    for (int b = 0; b < beams; ++b) {
        TruncateCells(out[b], workVel[b], 0, cells);
        for (int c = 0; c < cells; ++c) {
            workAmp[b][c] = e.amp[b][c];
            workCorr[b][c] = e.corr[b][c];
        }
    }
    // No position below is read past the last cell: its upper neighbour is
    // clamped to the last cell, so the copies need no cells beyond it.

    const double cellSize = info.cellSize;
    const double blanking = info.blanking;
    double pos[QUORVEL_MAX_CELLS];
    for (int b = 0; b < beams; ++b) {
        const double m0 = VerticalComponent(levelM, beams, b);
        const double m1 = VerticalComponent(tiltedM, beams, b);
        const double den = m1 * cellSize;
        // Fractional cell of the tilted beam at the depth of level cell c; a
        // beam without vertical extent has none (position 0, outside).
        if (den == 0.0) {
            for (int c = 1; c < cells; ++c) pos[c] = 0.0;
        } else {
            for (int c = 1; c < cells; ++c) {
                const double z = c * m0 * cellSize + blanking + cellSize;
                pos[c] = (z - blanking - cellSize) / den;
            }
        }
        SourceCells(pos, 1, cells, cells, src);
        // The weighted sums, in float as the records are.
        const float* vel = workVel[b];
        const float* amp = workAmp[b];
        const float* corr = workCorr[b];
        for (int c = 1; c < cells; ++c) {
            const int lo = src.lo[c], hi = src.hi[c];
            const float wLo = src.wLo[c], wHi = src.wHi[c];
            sumVel[c] = vel[lo] * wLo + vel[hi] * wHi;
            sumAmp[c] = amp[lo] * wLo + amp[hi] * wHi;
            sumCorr[c] = corr[lo] * wLo + corr[hi] * wHi;
        }
        // Cells without a source keep their amplitudes and correlations.
        RoundCells(sumVel, sumAmp, sumCorr, 1, cells, mapped[b], newAmp, newCorr);
        uint8_t* ampOut = e.amp[b];
        uint8_t* corrOut = e.corr[b];
        const bool* inside = src.inside;
        int c = 1;
#if defined(__SSE2__)
        // Sixteen cells at a time; a bool is the byte 0 or 1.
        for (; c + 16 <= cells; c += 16) {
            const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inside + c));
            const __m128i away = _mm_cmpeq_epi8(in, _mm_setzero_si128());
            auto merge = [&](uint8_t* dst, const uint8_t* mappedValues) {
                __m128i* d = reinterpret_cast<__m128i*>(dst + c);
                const __m128i m =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(mappedValues + c));
                _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(away, _mm_loadu_si128(d)),
                                                 _mm_andnot_si128(away, m)));
            };
            merge(ampOut, newAmp);
            merge(corrOut, newCorr);
            // The outside bytes (all ones) widened to words, four at a time.
            const __m128i bit = _mm_set1_epi32(static_cast<int>(kQcFlagBinMapping));
            const __m128i lo16 = _mm_unpacklo_epi8(away, away),
                          hi16 = _mm_unpackhi_epi8(away, away);
            const __m128i words[4] = {
                _mm_unpacklo_epi16(lo16, lo16), _mm_unpackhi_epi16(lo16, lo16),
                _mm_unpacklo_epi16(hi16, hi16), _mm_unpackhi_epi16(hi16, hi16)};
            for (int q = 0; q < 4; ++q) {
                __m128i* o = reinterpret_cast<__m128i*>(outside + c + 4 * q);
                _mm_storeu_si128(o, _mm_or_si128(_mm_loadu_si128(o), _mm_and_si128(words[q], bit)));
            }
        }
#endif
        for (; c < cells; ++c) {
            const bool in = inside[c];
            ampOut[c] = in ? newAmp[c] : ampOut[c];
            corrOut[c] = in ? newCorr[c] : corrOut[c];
            outside[c] |= in ? 0u : kQcFlagBinMapping;
        }
    }
    for (int c = 1; c < cells; ++c) f.cell[c] |= outside[c];

    for (int b = 0; b < beams; ++b)
        for (int c = 1; c < cells; ++c) in[b][c] = mapped[b][c];
    transforms.ApplyCells(CCallTransforms::kFromBeam, in, out, 1, cells);
    // A cell without a source position has nothing valid to write.
    for (int b = 0; b < beams; ++b) {
        float* vel = r.vel[b];
        int c = 1;
#if defined(__SSE2__)
        // Four cells at a time; each conversion rounds as the scalar one.
        const __m128 maskedValue = _mm_set1_ps(kQcMasked);
        for (; c + 4 <= cells; c += 4) {
            const __m128 v = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(out[b] + c)),
                                           _mm_cvtpd_ps(_mm_loadu_pd(out[b] + c + 2)));
            const __m128i flags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(outside + c));
            const __m128 keep = _mm_castsi128_ps(_mm_cmpeq_epi32(flags, _mm_setzero_si128()));
            _mm_storeu_ps(vel + c,
                          _mm_or_ps(_mm_and_ps(keep, v), _mm_andnot_ps(keep, maskedValue)));
        }
#endif
        for (; c < cells; ++c) vel[c] = outside[c] != 0 ? kQcMasked : static_cast<float>(out[b][c]);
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
    double m[16];
    if (!transforms.Ready(CCallTransforms::kToBeam) ||
        !transforms.Ready(CCallTransforms::kFromBeam) ||
        !transforms.Matrix(CCallTransforms::kFromBeam, m))
        return;
    const int n = info.beams;
    const int cells = info.cells;
    CellColumns in, v, out;
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < cells; ++c) in[k][c] = e.vel[k][c];
    transforms.ApplyCells(CCallTransforms::kToBeam, in, v, 0, cells);
    // The missing beam that makes the third output component zero.
    for (int c = 0; c < cells; ++c)
        v[clear][c] =
            -SafeDivide(v[bb][c] * m[2 * n + bb] + v[a][c] * m[2 * n + a], m[2 * n + clear]);
    transforms.ApplyCells(CCallTransforms::kFromBeam, v, out, 0, cells);
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < cells; ++c) r.vel[k][c] = static_cast<float>(out[k][c]);
}

bool DeclinationReady(CCallTransforms& transforms) {
    return transforms.Ready(CCallTransforms::kToBeam) &&
           transforms.Ready(CCallTransforms::kFromBeamCorrected) &&
           transforms.Ready(CCallTransforms::kToEnuCorrected);
}

void Declination(const QcInfo& info, CCallTransforms& transforms, const QcFlags& f, QcResult& r) {
    if (!DeclinationReady(transforms)) return;
    const int n = info.beams;
    const int cells = info.cells;
    // With ENU data both corrected transforms are BEAM to ENU: one product.
    const bool sameOutput =
        transforms.Same(CCallTransforms::kFromBeamCorrected, CCallTransforms::kToEnuCorrected);
    // Only the unflagged cells take the results: the span from the first
    // to the last of them is transformed. Each cell's outputs depend on that
    // cell's inputs only; those of the flagged cells inside the span are
    // worked out and never written.
    int first = 0, last = cells;
    while (first < last && f.cell[first] != 0) ++first;
    while (last > first && f.cell[last - 1] != 0) --last;
    if (first == last) return;
    CellColumns in, beam, out;
    for (int b = 0; b < n; ++b)
        for (int c = first; c < last; ++c) in[b][c] = r.vel[b][c];
    transforms.ApplyCells(CCallTransforms::kToBeam, in, beam, first, last);
    for (int b = 0; b < n; ++b) TruncateCells(beam[b], beam[b], first, last);
    transforms.ApplyCells(CCallTransforms::kFromBeamCorrected, beam, out, first, last);
    CellColumns& enu = in;  // the inputs are no longer needed
    if (!sameOutput)
        transforms.ApplyCells(CCallTransforms::kToEnuCorrected, beam, enu, first, last);
    const CellColumns& earth = sameOutput ? out : enu;
    for (int b = 0; b < n; ++b) KeepUnflagged(out[b], f.cell, r.vel[b], first, last);
    for (int c = first; c < last; ++c)
        if (f.cell[c] == 0) SpeedAndDirection(earth[0][c], earth[1][c], r.speed[c], r.direction[c]);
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
    // Every velocity is rewritten: those of the profile's beams and cells
    // by the masking below, the others here.
    for (int b = 0; b < QUORVEL_MAX_BEAMS; ++b)
        for (int c = b < beams ? cells : 0; c < QUORVEL_MAX_CELLS; ++c) r.vel[b][c] = e.vel[b][c];
    float dist[QUORVEL_MAX_CELLS];
    const float cosAngle =
        static_cast<float>(std::cos(static_cast<double>(info.beamAngle) * kPi / 180.0));
    for (int c = 0; c < cells; ++c)
        dist[c] = (static_cast<float>(c + 1) * info.cellSize + info.blanking) * cosAngle;

    // Surface.
    if (s.surfaceTestOn == 1) {
        if (s.surfaceMethod == 0) {
            const float limit = s.depthFactor * e.depth;
            for (int c = 0; c < cells; ++c) f.cell[c] |= dist[c] > limit ? kQcFlagSurfaceDepth : 0u;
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
            if (beams >= 2 && SampleStdDev(peaks, beams, Mean(peaks, beams)) < 2.0f && jump &&
                firstJump < cells)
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
            uint8_t noise = e.noise[b];
            for (int c = 0; c < cells; ++c) noise = std::min(noise, e.amp[b][c]);
            e.noise[b] = noise;
        }
    }

    // SNR. The tests below set their flag bits through masks, so that their
    // loops over the cells carry no branches.
    for (int b = 0; b < beams; ++b) {
        const uint32_t flag = s.snrTestOn == 1 && used[b] ? kQcFlagLowSnr : 0u;
        const int noise = e.noise[b];
        for (int c = 0; c < cells; ++c) {
            const float snr = static_cast<float>(e.amp[b][c] - noise) * dBPerCount;
            r.snr[b][c] = snr;
            const uint32_t bit = s.snrThreshold > snr ? flag : 0u;
            f.beam[b][c] |= bit;
            f.cell[c] |= bit;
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
                // Every term is worked out, so that the test is a select.
                const float mean = static_cast<float>(gNext + gPrev) * 0.5f;
                const bool spike = (gNext > 0) & (gPrev > 0) & (mean > threshold);
                const uint32_t bit = spike ? kQcFlagSpike : 0u;
                f.beam[b][c] |= bit;
                f.cell[c] |= bit;
            }
        }
    }

    // Correlation.
    if (s.corrTestOn != 0) {
        for (int b = 0; b < beams; ++b) {
            if (!used[b]) continue;
            for (int c = 0; c < cells; ++c) {
                const uint32_t bit = e.corr[b][c] < s.corrThreshold ? kQcFlagCorrelation : 0u;
                f.beam[b][c] |= bit;
                f.cell[c] |= bit;
            }
        }
    }

    // Velocity outliers: beyond mean + k standard deviations of the profile.
    if (s.outlierTestOn == 1 && cells > 0) {
        // The sums of squares of all four rows side by side: each row's sum
        // keeps its own order, and the four chains of float additions
        // overlap. Rows of unused beams are summed and not read.
        float m[QUORVEL_MAX_BEAMS] = {};
        for (int b = 0; b < beams; ++b) m[b] = Mean(e.vel[b], cells);
        float squares[QUORVEL_MAX_BEAMS] = {};
        for (int c = 0; c < cells; ++c) {
            for (int b = 0; b < QUORVEL_MAX_BEAMS; ++b) {
                const float d = static_cast<float>(e.vel[b][c]) - m[b];
                squares[b] += d * d;
            }
        }
        for (int b = 0; b < beams; ++b) {
            if (!used[b]) continue;
            // As SampleStdDev: 0 when a single cell leaves it undefined.
            const float sd =
                cells < 2 ? 0.0f : std::sqrt(squares[b] / static_cast<float>(cells - 1));
            const float limit = sd * s.outlierFactor + std::fabs(m[b]);
            for (int c = 0; c < cells; ++c) {
                const bool outlier = std::fabs(static_cast<float>(e.vel[b][c])) > limit;
                f.cell[c] |= outlier ? kQcFlagOutlier : 0u;
            }
        }
    }

    // Speed, direction, masks, distance and quality code.
    const int32_t coord = info.coordinateSystem;
    CCallTransforms transforms(info, e, correctedHeading);
    const bool haveEnu = coord == kCoordEnu || transforms.Ready(CCallTransforms::kToEnu);
    // Speed and direction of the listed cells from their earth velocities;
    // only those cells are transformed, packed side by side (each cell's
    // outputs depend on its own inputs only).
    int want[QUORVEL_MAX_CELLS];
    int wanted = 0;
    auto earthSpeedAndDirection = [&]() {
        if (wanted == 0) return;
        if (coord == kCoordEnu) {
            for (int i = 0; i < wanted; ++i) {
                const int c = want[i];
                SpeedAndDirection(e.vel[0][c], e.vel[1][c], r.speed[c], r.direction[c]);
            }
            return;
        }
        CellColumns earthIn, earth;
        for (int b = 0; b < beams; ++b)
            for (int i = 0; i < wanted; ++i) earthIn[b][i] = e.vel[b][want[i]];
        transforms.ApplyCells(CCallTransforms::kToEnu, earthIn, earth, 0, wanted);
        for (int i = 0; i < wanted; ++i)
            SpeedAndDirection(earth[0][i], earth[1][i], r.speed[want[i]], r.direction[want[i]]);
    };
    // The declination works out speed and direction again for every cell
    // still unflagged when it runs; for those the values of this step would
    // be overwritten, so they are computed at the end, from the same
    // velocities (no later step changes them), only for the cells that the
    // declination leaves alone. No later step writes the speed or direction
    // of a cell that is unflagged here other than the declination.
    const bool declinationRuns = s.declinationOn == 1 && DeclinationReady(transforms);
    for (int c = 0; c < cells; ++c) {
        const bool masked = f.cell[c] != 0 || !haveEnu;
        // Without a transform to earth coordinates there is no direction.
        if (masked) r.speed[c] = r.direction[c] = kQcMasked;
        want[wanted] = c;
        wanted += masked ? 0 : 1;
        r.distance[c] = dist[c];
        r.quality[c] = f.cell[c] != 0 ? kQcQualityFlagged : kQcQualityGood;
    }
    // Masked beams, beam by beam; a cell with a masked beam has no speed or
    // direction either.
    uint32_t anyBeam[QUORVEL_MAX_CELLS] = {};
    for (int b = 0; b < beams; ++b) {
        const uint32_t* beamFlags = f.beam[b];
        const int16_t* vel = e.vel[b];
        float* out = r.vel[b];
        int c = 0;
#if defined(__SSE2__)
        // Four cells at a time: an int16 converts to float exactly.
        const __m128 maskedValue = _mm_set1_ps(kQcMasked);
        for (; c + 4 <= cells; c += 4) {
            const __m128i flags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(beamFlags + c));
            const __m128i v16 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(vel + c));
            const __m128 v = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v16, v16), 16));
            const __m128 keep = _mm_castsi128_ps(_mm_cmpeq_epi32(flags, _mm_setzero_si128()));
            _mm_storeu_ps(out + c,
                          _mm_or_ps(_mm_and_ps(keep, v), _mm_andnot_ps(keep, maskedValue)));
            __m128i* any = reinterpret_cast<__m128i*>(anyBeam + c);
            _mm_storeu_si128(any, _mm_or_si128(_mm_loadu_si128(any), flags));
        }
#endif
        for (; c < cells; ++c) {
            const uint32_t flags = beamFlags[c];
            out[c] = flags != 0 ? kQcMasked : static_cast<float>(vel[c]);
            anyBeam[c] |= flags;
        }
    }
    for (int c = 0; c < cells; ++c) {
        if (anyBeam[c] != 0) r.speed[c] = r.direction[c] = kQcMasked;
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
    if (declinationRuns) {
        // Only the cells that a later step flagged keep this step's values.
        int k = 0;
        for (int i = 0; i < wanted; ++i) {
            want[k] = want[i];
            k += f.cell[want[i]] != 0 ? 1 : 0;
        }
        wanted = k;
    }
    earthSpeedAndDirection();
}
