/*
 * Checks the conversion of velocity vectors between beam, instrument (XYZ) and earth (ENU) axes,
 * and the calculation of the beam matrix from the beam angles. The helpers build the same
 * rotations from plain sines and cosines, so the expected matrices do not come from CCoordTrans
 * itself. In use, a set-up fixes the two systems, the beam matrix, the orientation and the beam
 * count; SetAttitude then turns the earth axes, and Transform or GetTransformMatrix gives the
 * result. Inverse directions are checked by multiplying back to the unit matrix. The later tests
 * cover refused input and the one-step set-up.
 */
#include "core/coordtrans.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace {

using Mat3 = std::array<double, 9>;  // row-major
constexpr double kPi = 3.14159265358979323846;

Mat3 Mul(const Mat3& a, const Mat3& b) {
    // The braces zero the elements, which the loop below needs because it adds to them.
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
    return r;
}

// Right-handed rotation about X for column vectors, angle in degrees; Ry and Rz follow the same
// convention.
Mat3 Rx(double deg) {
    const double a = deg * kPi / 180.0, c = std::cos(a), s = std::sin(a);
    return {1, 0, 0, 0, c, -s, 0, s, c};
}
Mat3 Ry(double deg) {
    const double a = deg * kPi / 180.0, c = std::cos(a), s = std::sin(a);
    return {c, 0, s, 0, 1, 0, -s, 0, c};
}
Mat3 Rz(double deg) {
    const double a = deg * kPi / 180.0, c = std::cos(a), s = std::sin(a);
    return {c, -s, 0, s, c, 0, 0, 0, 1};
}

// Instrument to earth: heading about the vertical (0 = X north), pitch
// about Y, roll about X.
Mat3 Rotation(double heading, double pitch, double roll) {
    // The rightmost factor acts first: roll, then pitch, then heading. Heading 0 becomes Rz(90),
    // which takes X = (1, 0, 0) to (0, 1, 0), north in east-north-up order. The minus sign makes a
    // positive pitch raise the X axis: its vertical component becomes +sin(pitch).
    return Mul(Mul(Rz(90.0 - heading), Ry(-pitch)), Rx(roll));
}

// The down-looking instrument: turned 180 degrees about its X axis.
const Mat3 kFlip = {1, 0, 0, 0, -1, 0, 0, 0, -1};
const Mat3 kUnit = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// An arbitrary, well-conditioned beam-to-XYZ matrix.
const Mat3 kBeamMatrix = {1.5, -0.7, -0.8, 0.1, -1.3, 1.2, 0.35, 0.4, 0.3};

Mat3 Transform(CCoordTrans& t) {
    double m[16] = {};
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. The zeroed buffer gives the caller defined contents if the call is refused.
    EXPECT_TRUE(t.GetTransformMatrix(m, 3));
    Mat3 r;
    for (int i = 0; i < 9; ++i) r[i] = m[i];
    return r;
}

// A tolerance of 0.0 asks for equal values, which the callers use where no arithmetic should have
// touched the matrix.
void ExpectNear(const Mat3& a, const Mat3& b, double tol, const std::string& what) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " element " << i;
}

}  // namespace

TEST(CoordTrans, RotationsMatchAnIndependentComputation) {
    struct Attitude {
        double heading, pitch, roll;
    } attitudes[] = {{0, 0, 0}, {90, 0, 0}, {37.5, 4.0, -7.5}, {271.2, -12.0, 3.3}, {180, 30, 45}};
    for (const auto& at : attitudes) {
        for (uint8_t down : {0, 1}) {
            const std::string what =
                "heading " + std::to_string(at.heading) + " down " + std::to_string(down);
            const Mat3 r = Rotation(at.heading, at.pitch, at.roll);
            // The flip stands on the right, so it acts on the instrument's own axes before
            // heading, pitch and roll are applied.
            const Mat3 rOriented = down ? Mul(r, kFlip) : r;
            const Mat3 beamToEnu = Mul(rOriented, kBeamMatrix);
            struct Pair {
                int32_t from, to;
            } pairs[] = {{kCoordBeam, kCoordEnu}, {kCoordXyz, kCoordEnu},  {kCoordEnu, kCoordXyz},
                         {kCoordEnu, kCoordBeam}, {kCoordBeam, kCoordXyz}, {kCoordXyz, kCoordBeam}};
            for (const auto& p : pairs) {
                CCoordTrans t;
                ASSERT_TRUE(t.Setup(p.from, p.to, kBeamMatrix.data(), down, 3));
                ASSERT_TRUE(t.SetAttitude(at.heading, at.pitch, at.roll));
                const Mat3 m = Transform(t);
                const std::string pw =
                    what + " pair " + std::to_string(p.from) + "->" + std::to_string(p.to);
                if (p.from == kCoordBeam && p.to == kCoordEnu) ExpectNear(m, beamToEnu, 1e-12, pw);
                // XYZ to ENU leaves the beam matrix out, so only attitude and orientation remain.
                if (p.from == kCoordXyz && p.to == kCoordEnu) ExpectNear(m, rOriented, 1e-12, pw);
                // The inverses undo the forward transforms.
                if (p.from == kCoordEnu && p.to == kCoordXyz)
                    ExpectNear(Mul(m, rOriented), kUnit, 1e-12, pw);
                if (p.from == kCoordEnu && p.to == kCoordBeam)
                    ExpectNear(Mul(m, beamToEnu), kUnit, 1e-12, pw);
                // Beam and instrument axes ignore attitude and orientation.
                if (p.from == kCoordBeam && p.to == kCoordXyz) ExpectNear(m, kBeamMatrix, 0.0, pw);
                // The product uses the plain beam matrix even when looking down, so an orientation
                // flip creeping into this direction would show up here.
                if (p.from == kCoordXyz && p.to == kCoordBeam)
                    ExpectNear(Mul(m, kBeamMatrix), kUnit, 1e-12, pw);
                // Repeating the attitude gives the same transform.
                ASSERT_TRUE(t.SetAttitude(at.heading, at.pitch, at.roll));
                // The attitude must replace the previous one. If it were applied on top of it, the
                // instrument would be turned twice and the exact comparison would fail.
                ExpectNear(Transform(t), m, 0.0, pw + " repeated");
            }
        }
    }
}

TEST(CoordTrans, HeadingZeroIsExactAndTransformAppliesTheMatrix) {
    CCoordTrans t;
    ASSERT_TRUE(t.Setup(kCoordXyz, kCoordEnu, kUnit.data(), 0, 3));
    ASSERT_TRUE(t.SetAttitude(0.0, 0.0, 0.0));
    // The vectors have room for four components, although with three beams only the first three
    // matter.
    double out[4];
    const double x[4] = {1, 0, 0}, y[4] = {0, 1, 0};
    ASSERT_TRUE(t.Transform(x, out));
    // Exact equality is intended. A cosine of 90 degrees computed from a rounded pi is about
    // 6e-17, not 0, so heading 0 must come out without that residue.
    EXPECT_EQ(out[0], 0.0);  // X points north
    EXPECT_EQ(out[1], 1.0);
    EXPECT_EQ(out[2], 0.0);
    ASSERT_TRUE(t.Transform(y, out));
    EXPECT_EQ(out[0], -1.0);  // Y points west
    EXPECT_EQ(out[1], 0.0);

    ASSERT_TRUE(t.SetAttitude(90.0, 0.0, 0.0));  // X east, Y north
    // At heading 90 the instrument axes coincide with the earth axes, so the transform is the unit
    // matrix up to rounding.
    ExpectNear(Transform(t), kUnit, 1e-15, "heading 90");

    CCoordTrans b;
    ASSERT_TRUE(b.Setup(kCoordBeam, kCoordEnu, kBeamMatrix.data(), 0, 3));
    ASSERT_TRUE(b.SetAttitude(123.0, 5.0, -3.0));
    const double v[4] = {100.0, -250.0, 40.0};
    ASSERT_TRUE(b.Transform(v, out));
    // Beam data pass through the beam matrix first and the rotation second, and the loop then
    // takes each row times the input vector.
    const Mat3 m = Mul(Rotation(123.0, 5.0, -3.0), kBeamMatrix);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i], m[i * 3] * v[0] + m[i * 3 + 1] * v[1] + m[i * 3 + 2] * v[2], 1e-9);
}

TEST(CoordTrans, FourBeamsSplitTheVerticalComponents) {
    double t4[16] = {};
    // Index i * 5 is i * 4 + i, the diagonal of a 4 x 4 matrix.
    for (int i = 0; i < 4; ++i) t4[i * 5] = 1.0;
    CCoordTrans t;
    ASSERT_TRUE(t.Setup(kCoordXyz, kCoordEnu, t4, 0, 4));
    ASSERT_TRUE(t.SetAttitude(30.0, 10.0, -5.0));
    const Mat3 r = Rotation(30.0, 10.0, -5.0);
    // Only the first of the two vertical components is set. With Z1 and Z2 both measuring the
    // vertical, each contributes half to the horizontal outputs, hence r[2] / 2 and r[5] / 2. The
    // vertical outputs stay separate: Z1 reaches out[2] with the full r[8] and leaves out[3] at
    // zero.
    const double z1[4] = {0, 0, 1, 0};
    double out[4];
    ASSERT_TRUE(t.Transform(z1, out));
    EXPECT_NEAR(out[0], r[2] / 2, 1e-12);
    EXPECT_NEAR(out[1], r[5] / 2, 1e-12);
    EXPECT_NEAR(out[2], r[8], 1e-12);
    EXPECT_EQ(out[3], 0.0);
    double m[16];
    // A four-beam transform does not fit a 3 x 3 matrix, so both calls must refuse instead of
    // returning a part of it.
    EXPECT_FALSE(t.GetTransformMatrix(m, 3));
    EXPECT_FALSE(t.GetMatrix3x3(m));
}

TEST(CoordTrans, BeamMatrixIsTheInverseOfTheBeamDirections) {
    // Three beams at 25 degrees, azimuths 0, 240 and 120: the profilers' default.
    const double g3[6] = {25, 0, 25, 240, 25, 120};
    // Four beams at 25 degrees, azimuths 0, 90, 180 and 270.
    const double g4[8] = {25, 0, 25, 90, 25, 180, 25, 270};
    // Q12 words are the matrix values times 4096. For three beams at 25 degrees the first is 2 /
    // (3 sin 25) = 1.5775, or 6461, and the vertical row is 1 / (3 cos 25) = 0.3678, or 1506. For
    // four beams 1 / (2 sin 25) = 1.1831 gives 4846.
    const int16_t expected3[9] = {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506};
    const int16_t expected4[16] = {4846, 0, -4846, 0, 0, 4846, 0, -4846,
                                   2260, 0, 2260,  0, 0, 2260, 0, 2260};
    struct Case {
        const double* geometry;
        int n;
        const int16_t* expected;
    } cases[] = {{g3, 3, expected3}, {g4, 4, expected4}};
    for (const auto& c : cases) {
        CCoordTrans t;
        double m[16];
        ASSERT_TRUE(t.CalcBeamMatrix(c.geometry, m, c.n));
        // D: per beam sin(theta)cos(phi), sin(theta)sin(phi), and cos(theta) in
        // the vertical column of its own (Z for three beams; Z1 for beams 0 and
        // 2, Z2 for beams 1 and 3).
        double d[16] = {};
        for (int i = 0; i < c.n; ++i) {
            const double th = c.geometry[2 * i] * kPi / 180.0,
                         ph = c.geometry[2 * i + 1] * kPi / 180.0;
            d[i * c.n + 0] = std::sin(th) * std::cos(ph);
            d[i * c.n + 1] = std::sin(th) * std::sin(ph);
            d[i * c.n + (c.n == 3 ? 2 : 2 + i % 2)] = std::cos(th);
        }
        for (int i = 0; i < c.n; ++i) {
            for (int j = 0; j < c.n; ++j) {
                double sum = 0;
                // D turns XYZ into beam values and the matrix turns them back, so their product
                // must be the unit matrix. This checks the result without repeating the inversion.
                for (int k = 0; k < c.n; ++k) sum += m[i * c.n + k] * d[k * c.n + j];
                EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12)
                    << c.n << " beams [" << i << "][" << j << "]";
            }
        }
        int16_t q[16];
        ASSERT_TRUE(t.GetBeamMatrixQ12(c.geometry, q, c.n));
        // Two words of slack, about 0.0005, cover rounding or truncation to whole words.
        for (int i = 0; i < c.n * c.n; ++i)
            EXPECT_NEAR(q[i], c.expected[i], 2) << c.n << " beams, word " << i;
        EXPECT_EQ(t.GetLastError(), "");
    }
}

TEST(CoordTrans, BadGeometryAndBadSetupsFailWithoutThrowing) {
    CCoordTrans t;
    double m[16];
    int16_t q[16];
    // With all beams vertical, sin(theta) is 0 and the horizontal columns of the direction matrix
    // vanish whatever the azimuth, so no inverse exists.
    const double vertical[6] = {0, 0, 0, 120, 0, 240};
    EXPECT_FALSE(t.CalcBeamMatrix(vertical, m, 3));
    EXPECT_EQ(t.GetLastError(), "Inversion of a singular matrix");
    EXPECT_FALSE(t.GetBeamMatrixQ12(vertical, q, 3));

    // Nearly vertical beams: the matrix no longer fits 16-bit Q12 words.
    const double steep[6] = {0.5, 0, 0.5, 240, 0.5, 120};
    CCoordTrans u;
    // The inversion itself succeeds; it is the size that fails later. 2 / (3 sin 0.5) is about 76,
    // while a 16-bit Q12 word reaches just under 8.
    ASSERT_TRUE(u.CalcBeamMatrix(steep, m, 3));
    // A marker value: it must survive the refused call, showing that the output was not written
    // to.
    q[0] = 77;
    EXPECT_FALSE(u.GetBeamMatrixQ12(steep, q, 3));
    EXPECT_EQ(u.GetLastError(), "Beam matrix value outside the Q12 range");
    EXPECT_EQ(q[0], 77);

    CCoordTrans v;
    // An unsupported beam count returns false without an error text, unlike the singular matrix
    // above.
    EXPECT_FALSE(v.CalcBeamMatrix(vertical, m, 2));
    EXPECT_EQ(v.GetLastError(), "");

    // A Q12 entry of 4096 is 1.0.
    const int16_t unitQ12[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    CCoordTrans w;
    ASSERT_TRUE(w.SetupQ12(kCoordBeam, kCoordXyz, unitQ12, 0, 3));
    ExpectNear(Transform(w), kUnit, 0.0, "Q12 unit");
    const double in[4] = {1, 2, 3, 4};
    double out[4];
    // Beam to XYZ does not depend on attitude, so the transform works straight after the set-up,
    // without SetAttitude.
    EXPECT_TRUE(w.Transform(in, out));

    // Refused set-ups leave the object unusable until a good one.
    struct Bad {
        int32_t from, to, n;
    } bad[] = {{kCoordBeam, kCoordXyz, 2},
               {kCoordBeam, kCoordXyz, 5},
               {3, kCoordXyz, 3},
               {kCoordBeam, -1, 3}};
    for (const auto& b : bad) {
        EXPECT_FALSE(w.SetupQ12(b.from, b.to, unitQ12, 0, b.n));
        EXPECT_FALSE(w.Transform(in, out));
        EXPECT_FALSE(w.SetAttitude(10, 0, 0));
        // Restoring a good set-up each time proves that the object recovers, and gives the next
        // bad case a working object to spoil.
        ASSERT_TRUE(w.SetupQ12(kCoordBeam, kCoordXyz, unitQ12, 0, 3));
        EXPECT_TRUE(w.Transform(in, out));
    }

    // A singular beam matrix cannot be inverted for XYZ to BEAM.
    const double zero[9] = {};
    // This direction needs the inverse of the beam matrix, which an all-zero matrix does not have.
    // The good set-up left by the loop must not remain in force afterwards.
    EXPECT_FALSE(w.Setup(kCoordXyz, kCoordBeam, zero, 0, 3));
    EXPECT_EQ(w.GetLastError(), "Inversion of a singular matrix");
    EXPECT_FALSE(w.Transform(in, out));
}

// The set-up at an attitude gives the same success, transform bits and error
// text as a set-up followed by the attitude, for every pair of systems, both
// beam counts and orientations, a singular beam matrix and a NaN heading.
TEST(CoordTrans, SetupAtAttitudeEqualsSetupThenAttitude) {
    const int16_t three[9] = {6860, -3430, -3430, 0, -5941, 5941, 1518, 1518, 1518};
    const int16_t four[16] = {4846, 0, -4846, 0, 0, 4846, 0, -4846,
                              2260, 0, 2260,  0, 0, 2260, 0, 2260};
    // The first two rows are equal, so the matrix has no inverse. It is run as a four-beam matrix.
    const int16_t singular[16] = {4096, 4096, 0, 0, 4096, 4096, 0, 0, 0, 0, 4096, 0, 0, 0, 0, 4096};
    struct Attitude {
        double heading, pitch, roll;
    };
    // The NaN heading checks that both routes treat an unusable angle alike, whether they refuse
    // it or carry it through.
    const Attitude attitudes[] = {{123.4, 3.2, -2.1}, {0.0, 0.0, 0.0}, {NAN, 1.0, 2.0}};
    for (const int16_t* matrix : {three, four, singular}) {
        // This compares addresses, not contents: the loop variable points at one of the three
        // arrays.
        const int32_t n = matrix == three ? 3 : 4;
        for (int32_t from = kCoordEnu; from <= kCoordBeam; ++from) {
            // The ranges include equal source and target systems, so nine pairs are run.
            for (int32_t to = kCoordEnu; to <= kCoordBeam; ++to) {
                for (uint8_t orientation : {0, 1}) {
                    for (const Attitude& a : attitudes) {
                        CCoordTrans twoSteps, oneStep;
                        // A failed set-up skips SetAttitude, so the error text compared below is
                        // the one the set-up left.
                        const bool ok = twoSteps.SetupQ12(from, to, matrix, orientation, n) &&
                                        twoSteps.SetAttitude(a.heading, a.pitch, a.roll);
                        const bool okAt = oneStep.SetupQ12AtAttitude(from, to, matrix, orientation,
                                                                     n, a.heading, a.pitch, a.roll);
                        const std::string what = std::to_string(from) + "->" + std::to_string(to) +
                                                 " n" + std::to_string(n) + " o" +
                                                 std::to_string(orientation);
                        ASSERT_EQ(ok, okAt) << what;
                        EXPECT_EQ(twoSteps.GetLastError(), oneStep.GetLastError()) << what;
                        // After a refusal there is no matrix to read; equal results and equal
                        // error texts are all that can be compared.
                        if (!ok) continue;
                        double m1[16], m2[16];
                        ASSERT_TRUE(twoSteps.GetTransformMatrix(m1, n));
                        ASSERT_TRUE(oneStep.GetTransformMatrix(m2, n));
                        // Bytes are compared because NaN never equals itself and 0.0 equals -0.0.
                        // The length stops at n * n values, since the rest of the buffers is
                        // uninitialised.
                        EXPECT_EQ(0, std::memcmp(m1, m2, sizeof(double) * n * n)) << what;
                    }
                }
            }
        }
    }
}
