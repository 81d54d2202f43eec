/*
 * Builds the 3 x 3 or 4 x 4 matrix that converts velocities between earth (ENU), instrument (XYZ)
 * and beam coordinates. A set-up call checks and stores the beam matrix, in plain and down-looking
 * form, and must succeed before SetAttitude is accepted. SetAttitude then rebuilds the matrix from
 * heading, pitch and roll in degrees. Both go through BuildTransform, which forms the matrix
 * towards earth or XYZ and inverts it for the opposite direction. The result is kept row-major and
 * column by column, and errors raised on the way become a false result with a stored text.
 */
#include "core/coordtrans.h"

#include <cmath>
#include <exception>

namespace {

// Degrees to radians, the factor the instruments' own firmware uses.
constexpr double kDegPerRad = 57.29577951308232;

constexpr const char* kQ12OutOfRange = "Beam matrix value outside the Q12 range";

// Every fixed array of 16 values in this code relies on this limit, so n has to pass here before
// any loop runs over n * n.
bool ValidBeams(int32_t n) { return n == 3 || n == 4; }
bool ValidSystem(int32_t code) { return code >= kCoordEnu && code <= kCoordBeam; }

// The n x n unit matrix, row-major.
void SetUnit(double* m, uint64_t n) {
    // In a row-major n x n array the diagonal lies n + 1 apart: 0, 4 and 8 for n = 3.
    for (uint64_t i = 0; i < n * n; ++i) m[i] = i % (n + 1) == 0 ? 1.0 : 0.0;
}

}  // namespace

CCoordTrans::CCoordTrans()
    : m_rotation(3, 3), m_transform(3, 3), m_beamMatrix(3, 3), m_orientedBeamMatrix(3, 3) {}

CCoordTrans::~CCoordTrans() = default;

bool CCoordTrans::Setup(int32_t source, int32_t target, const double* beamMatrix,
                        uint8_t orientation, int32_t n) {
    return SetupCore(source, target, beamMatrix, orientation, n, true);
}

// With buildAtZero false the object becomes ready while its transform is still the unit matrix, so
// the caller has to set an attitude before using it.
bool CCoordTrans::SetupCore(int32_t source, int32_t target, const double* beamMatrix,
                            uint8_t orientation, int32_t n, bool buildAtZero) {
    // Whatever happens below, only a complete set-up makes the object usable.
    m_ready = false;
    if (!ValidBeams(n) || !ValidSystem(source) || !ValidSystem(target) || beamMatrix == nullptr)
        return false;
    try {
        const uint64_t un = static_cast<uint64_t>(n);
        m_beams = n;
        m_source = source;
        m_target = target;
        double unit[16];
        SetUnit(unit, un);
        // Gives the transform its size and a defined content in case no build follows. It reads
        // m_beams, which therefore has to be set first.
        SetTransform(unit);
        m_rotation = math::matrix(un, un);
        double oriented[16];
        for (uint64_t i = 0; i < un; ++i) {
            for (uint64_t j = 0; j < un; ++j) {
                // Rows are the instrument axes and columns the beams, so changing the sign of
                // whole rows turns the axes and leaves row 0, X, alone.
                const double v = beamMatrix[i * un + j];
                // The down-looking instrument: Y and Z (and the second Z) change sign.
                oriented[i * un + j] = i == 0 ? v : -v;
            }
        }
        m_beamMatrix.Assign(un, un, beamMatrix);
        m_orientedBeamMatrix.Assign(un, un, oriented);
        m_orientation = orientation;
        m_isFourBeam = n == 4 ? 1 : 0;
        // A trial at zero attitude finds a singular matrix during set-up, while the object is
        // still marked as not ready.
        if (buildAtZero && !BuildTransform(0.0, 0.0, 0.0)) return false;
        m_ready = true;
        return true;
    } catch (const std::exception& e) {
        m_lastError = e.what();
        return false;
    }
}

bool CCoordTrans::SetupQ12(int32_t source, int32_t target, const int16_t* beamMatrixQ12,
                           uint8_t orientation, int32_t n) {
    // Checked here and not left to Setup, because the loop below uses n and the pointer first. The
    // ready flag is cleared so that an earlier set-up does not stay in use.
    if (!ValidBeams(n) || beamMatrixQ12 == nullptr) {
        m_ready = false;
        return false;
    }
    double matrix[16];
    // Q12 stores 1.0 as 4096, so 6144 stands for 1.5.
    for (int32_t i = 0; i < n * n; ++i) matrix[i] = beamMatrixQ12[i] / 4096.0;
    return Setup(source, target, matrix, orientation, n);
}

bool CCoordTrans::SetupQ12AtAttitude(int32_t source, int32_t target, const int16_t* beamMatrixQ12,
                                     uint8_t orientation, int32_t n, double heading, double pitch,
                                     double roll) {
    if (!ValidBeams(n) || beamMatrixQ12 == nullptr) {
        m_ready = false;
        return false;
    }
    double matrix[16];
    for (int32_t i = 0; i < n * n; ++i) matrix[i] = beamMatrixQ12[i] / 4096.0;
    // Only the inverses of ENU to XYZ, ENU to BEAM and XYZ to BEAM can fail
    // (a singular matrix); every other build is products and copies.
    const bool inverts = (source == kCoordEnu && target != kCoordEnu) ||
                         (source == kCoordXyz && target == kCoordBeam);
    // Where an inverse is needed, the matrix is first built at zero attitude, so that a singular
    // one leaves the object not ready. The other directions skip that build and are worked out
    // once, at the given attitude.
    return SetupCore(source, target, matrix, orientation, n, inverts) &&
           SetAttitude(heading, pitch, roll);
}

bool CCoordTrans::SetupFromBeamAngles(int32_t source, int32_t target, const double* geometry,
                                      uint8_t orientation, int32_t n) {
    double matrix[16];
    if (!CalcBeamMatrix(geometry, matrix, n)) {
        m_ready = false;
        return false;
    }
    return Setup(source, target, matrix, orientation, n);
}

// On failure the previous transform stays in place and the object remains ready, because the new
// matrix is stored only after a successful inverse.
bool CCoordTrans::SetAttitude(double heading, double pitch, double roll) {
    if (!m_ready) return false;
    return BuildTransform(heading, pitch, roll);
}

bool CCoordTrans::BuildTransform(double heading, double pitch, double roll) {
    try {
        // Worked on the stack in plain row-major arrays through the matrix
        // type's own product and inverse, so that the attitude of every
        // ensemble costs no matrix objects.
        const uint64_t n = static_cast<uint64_t>(m_beams);
        double rotation[16] = {};  // R, n x n
        // The attitude matters only when one end is ENU. Between XYZ and BEAM the angles have no
        // effect and the stored rotation is left as it was.
        const bool earth = m_source == kCoordEnu || m_target == kCoordEnu;
        if (earth) {
            double hc = 0.0;
            double hs = -1.0;  // exact values for -90 degrees, heading 0
            // The cosine of -90 degrees worked out in floating point is a tiny number, not 0, so
            // heading 0 keeps the exact values. At heading 90 the angle is 0 and the heading
            // matrix becomes the unit matrix.
            if (heading != 0.0) {
                const double a = (heading - 90.0) / kDegPerRad;
                hc = std::cos(a);
                hs = std::sin(a);
            }
            const double h[9] = {hc, hs, 0.0, -hs, hc, 0.0, 0.0, 0.0, 1.0};

            const double p = pitch / kDegPerRad;
            const double r = roll / kDegPerRad;
            const double cp = std::cos(p), sp = std::sin(p), cr = std::cos(r), sr = std::sin(r);
            const double t[9] = {cp, -sr * sp, -cr * sp, 0.0, cr, -sr, sp, sr * cp, cr * cp};

            double r3[9];
            // The tilt matrix stands on the right, so pitch and roll act on a vector before the
            // heading does. Swapping the factors would give a different rotation.
            math::matrix::MultiplyArrays(h, t, r3, 3, 3, 3);
            WidenRotation(r3, rotation);
        }

        // The oriented matrix is used only on the way between BEAM and ENU. Between BEAM and XYZ
        // the plain one applies whatever the orientation.
        const double* oriented = (m_orientation ? m_orientedBeamMatrix : m_beamMatrix).Elements();
        const double* beam = m_beamMatrix.Elements();
        double m[16];
        // Equal source and target match no branch below, and this unit matrix is then the result.
        SetUnit(m, n);
        bool inverted = true;
        double work[16];
        switch (m_source) {
            case kCoordEnu:
                if (m_target == kCoordXyz) {
                    // Here the down-looking sign change goes into the rotation's columns. For
                    // beams it sits in the rows of the oriented matrix instead; the product is the
                    // same, and doing both would cancel it.
                    NegateColumns(rotation);
                    for (uint64_t i = 0; i < n * n; ++i) work[i] = rotation[i];
                    inverted = math::matrix::InvertArrays(work, m, n);
                } else if (m_target == kCoordBeam) {
                    math::matrix::MultiplyArrays(rotation, oriented, work, n, n, n);
                    inverted = math::matrix::InvertArrays(work, m, n);
                }
                break;
            case kCoordXyz:
                if (m_target == kCoordEnu) {
                    NegateColumns(rotation);
                    for (uint64_t i = 0; i < n * n; ++i) m[i] = rotation[i];
                } else if (m_target == kCoordBeam) {
                    for (uint64_t i = 0; i < n * n; ++i) work[i] = beam[i];
                    inverted = math::matrix::InvertArrays(work, m, n);
                }
                break;
            default:  // BEAM; Setup refuses any other code
                if (m_target == kCoordEnu)
                    math::matrix::MultiplyArrays(rotation, oriented, m, n, n, n);
                else if (m_target == kCoordXyz)
                    for (uint64_t i = 0; i < n * n; ++i) m[i] = beam[i];
                break;
        }
        // R as the public widening and negation see it.
        if (earth) m_rotation.Assign(n, n, rotation);
        // Caught just below, which turns it into the error text and a false result before the
        // transform is touched.
        if (!inverted) throw math::matrix_error(math::matrix_error::kSingular);
        SetTransform(m);
        return true;
    } catch (const std::exception& e) {
        m_lastError = e.what();
        return false;
    }
}

// The output needs room for 16 values with four beams. Halving keeps the total: with equal Z1 and
// Z2, a factor of 0.2 acts as 0.1 + 0.1.
void CCoordTrans::WidenRotation(const double* r, double* out) const {
    if (!m_isFourBeam) {
        for (int i = 0; i < 9; ++i) out[i] = r[i];
        return;
    }
    // Two vertical components Z1 and Z2: each horizontal output takes half of
    // each, each vertical output keeps its own.
    const double w[16] = {r[0], r[1], r[2] / 2.0, r[2] / 2.0, r[3], r[4], r[5] / 2.0, r[5] / 2.0,
                          r[6], r[7], r[8],       0.0,        r[6], r[7], 0.0,        r[8]};
    for (int i = 0; i < 16; ++i) out[i] = w[i];
}

// Column 0 belongs to X and keeps its sign. Nothing changes for an instrument that is not marked
// as down-looking.
void CCoordTrans::NegateColumns(double* r) const {
    if (!m_orientation) return;
    const int32_t n = m_beams;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 1; j < n; ++j) r[i * n + j] = -r[i * n + j];
}

// Works on the stored rotation, so a second call takes the sign change back.
void CCoordTrans::NegateRotationColumns() {
    if (!m_orientation) return;
    for (uint64_t i = 0; i < m_rotation.Rows(); ++i)
        for (uint64_t j = 1; j < m_rotation.Columns(); ++j)
            m_rotation.At(i, j) = -m_rotation.GetAt(i, j);
}

// Expects a rotation that has not been widened yet, since column 2 would otherwise be halved
// again. The result is put together in a separate matrix because r refers to the one being
// replaced.
void CCoordTrans::ExpandToFourBeams() {
    const uint64_t n = static_cast<uint64_t>(m_beams);
    m_rotation.Resize(n, n);
    if (!m_isFourBeam) return;
    // Two vertical components Z1 and Z2: each horizontal output takes half of
    // each, each vertical output keeps its own.
    const math::matrix& r = m_rotation;
    math::matrix w(4, 4);
    for (uint64_t i = 0; i < 2; ++i) {
        w.At(i, 0) = r.GetAt(i, 0);
        w.At(i, 1) = r.GetAt(i, 1);
        w.At(i, 2) = r.GetAt(i, 2) / 2.0;
        w.At(i, 3) = r.GetAt(i, 2) / 2.0;
    }
    for (uint64_t i = 2; i < 4; ++i) {
        w.At(i, 0) = r.GetAt(2, 0);
        w.At(i, 1) = r.GetAt(2, 1);
    }
    w.At(2, 2) = r.GetAt(2, 2);
    w.At(3, 3) = r.GetAt(2, 2);
    m_rotation = w;
}

// The only place that writes both layouts, so they stay in step. For n = 3 the element in row 0,
// column 1 is m[1] and goes to m_columns[3].
void CCoordTrans::SetTransform(const double* m) {
    const uint64_t n = static_cast<uint64_t>(m_beams);
    m_transform.Assign(n, n, m);
    for (uint64_t i = 0; i < n; ++i)
        for (uint64_t j = 0; j < n; ++j) m_columns[j * n + i] = m[i * n + j];
}

// The geometry holds a pair of angles in degrees for each beam, the tilt from the vertical and
// then the azimuth. Each row of d is that beam's direction, which maps XYZ to beams; its inverse
// is the wanted matrix from beams to XYZ. A beam tilted 25 degrees at azimuth 0 gives the row
// 0.423, 0, 0.906.
bool CCoordTrans::CalcBeamMatrix(const double* geometry, double* beamMatrix, int32_t n) {
    if (!ValidBeams(n) || geometry == nullptr || beamMatrix == nullptr) return false;
    try {
        const uint64_t un = static_cast<uint64_t>(n);
        math::matrix d(un, un);
        for (uint64_t i = 0; i < un; ++i) {
            const double theta = geometry[2 * i] / kDegPerRad;
            const double phi = geometry[2 * i + 1] / kDegPerRad;
            d.At(i, 0) = std::sin(theta) * std::cos(phi);
            d.At(i, 1) = std::sin(theta) * std::sin(phi);
            if (n == 3) {
                d.At(i, 2) = std::cos(theta);
            } else if (i % 2 == 0) {
                d.At(i, 2) = std::cos(theta);  // beams 0 and 2 give Z1
            } else {
                d.At(i, 3) = std::cos(theta);  // beams 1 and 3 give Z2
            }
        }
        math::matrix t(un, un);
        d.Inverse(t);
        for (uint64_t i = 0; i < un; ++i)
            for (uint64_t j = 0; j < un; ++j) beamMatrix[i * un + j] = t.GetAt(i, j);
        return true;
    } catch (const std::exception& e) {
        m_lastError = e.what();
        return false;
    }
}

bool CCoordTrans::GetBeamMatrixQ12(const double* geometry, int16_t* beamMatrixQ12, int32_t n) {
    double matrix[16];
    if (!CalcBeamMatrix(geometry, matrix, n)) return false;
    int16_t q12[16];
    // Converted into a local array first, so the caller's buffer is left unchanged if any element
    // is out of range.
    for (int32_t i = 0; i < n * n; ++i) {
        const double v = std::round(matrix[i] * 4096.0);  // halves away from zero
        // Written as a negated range test so that NaN is refused too. 8.0 would become 32768 and
        // no longer fits, while -8.0 just does.
        if (!(v >= -32768.0 && v <= 32767.0)) {
            m_lastError = kQ12OutOfRange;
            return false;
        }
        q12[i] = static_cast<int16_t>(v);
    }
    for (int32_t i = 0; i < n * n; ++i) beamMatrixQ12[i] = q12[i];
    return true;
}

bool CCoordTrans::GetMatrix3x3(double* out9) const {
    if (m_isFourBeam || out9 == nullptr || m_transform.Rows() != 3 || m_transform.Columns() != 3)
        return false;
    // Written column by column, unlike GetTransformMatrix: the element in row 0, column 1 lands in
    // out9[3]. The size is tested here, not the ready flag.
    for (uint64_t j = 0; j < 3; ++j)
        for (uint64_t i = 0; i < 3; ++i) out9[j * 3 + i] = m_transform.GetAt(i, j);
    return true;
}

bool CCoordTrans::GetTransformMatrix(double* out, int32_t n) const {
    // n must equal the beam count of the set-up, so that the caller's buffer of n * n values
    // matches what is written.
    if (!m_ready || out == nullptr || n != m_beams) return false;
    const uint64_t un = static_cast<uint64_t>(n);
    for (uint64_t i = 0; i < un; ++i)
        for (uint64_t j = 0; j < un; ++j) out[i * un + j] = m_transform.GetAt(i, j);
    return true;
}
