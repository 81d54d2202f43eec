#include "core/coordtrans.h"

#include <cmath>
#include <exception>

namespace {

// Degrees to radians, the factor the instruments' own firmware uses.
constexpr double kDegPerRad = 57.29577951308232;

constexpr const char* kQ12OutOfRange = "Beam matrix value outside the Q12 range";

bool ValidBeams(int32_t n) { return n == 3 || n == 4; }
bool ValidSystem(int32_t code) { return code >= kCoordEnu && code <= kCoordBeam; }

math::matrix Identity(uint64_t n) {
    math::matrix m(n, n);
    m.SetIdentity();
    return m;
}

}  // namespace

CCoordTrans::CCoordTrans()
    : m_heading(3, 3),
      m_tilt(3, 3),
      m_rotation(3, 3),
      m_inverse(3, 3),
      m_fourBeam(4, 4),
      m_transform(3, 3),
      m_beamMatrix(3, 3),
      m_orientedBeamMatrix(3, 3) {}

CCoordTrans::~CCoordTrans() = default;

bool CCoordTrans::Setup(int32_t source, int32_t target, const double* beamMatrix,
                        uint8_t orientation, int32_t n) {
    // Whatever happens below, only a complete set-up makes the object usable.
    m_ready = false;
    if (!ValidBeams(n) || !ValidSystem(source) || !ValidSystem(target) || beamMatrix == nullptr)
        return false;
    try {
        const uint64_t un = static_cast<uint64_t>(n);
        m_beams = n;
        m_source = source;
        m_target = target;
        m_heading = math::matrix(3, 3);
        m_tilt = math::matrix(3, 3);
        SetTransform(Identity(un));
        m_beamMatrix = math::matrix(un, un);
        m_orientedBeamMatrix = math::matrix(un, un);
        m_rotation = math::matrix(un, un);
        m_inverse = math::matrix(un, un);
        for (uint64_t i = 0; i < un; ++i) {
            for (uint64_t j = 0; j < un; ++j) {
                const double v = beamMatrix[i * un + j];
                m_beamMatrix.At(i, j) = v;
                // The down-looking instrument: Y and Z (and the second Z) change sign.
                m_orientedBeamMatrix.At(i, j) = i == 0 ? v : -v;
            }
        }
        m_orientation = orientation;
        m_isFourBeam = n == 4 ? 1 : 0;
        if (!BuildTransform(0.0, 0.0, 0.0)) return false;
        m_ready = true;
        return true;
    } catch (const std::exception& e) {
        m_lastError = e.what();
        return false;
    }
}

bool CCoordTrans::SetupQ12(int32_t source, int32_t target, const int16_t* beamMatrixQ12,
                           uint8_t orientation, int32_t n) {
    if (!ValidBeams(n) || beamMatrixQ12 == nullptr) {
        m_ready = false;
        return false;
    }
    double matrix[16];
    for (int32_t i = 0; i < n * n; ++i) matrix[i] = beamMatrixQ12[i] / 4096.0;
    return Setup(source, target, matrix, orientation, n);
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

bool CCoordTrans::SetAttitude(double heading, double pitch, double roll) {
    if (!m_ready) return false;
    return BuildTransform(heading, pitch, roll);
}

bool CCoordTrans::BuildTransform(double heading, double pitch, double roll) {
    try {
        const uint64_t n = static_cast<uint64_t>(m_beams);
        if (m_source == kCoordEnu || m_target == kCoordEnu) {
            double hc = 0.0;
            double hs = -1.0;  // exact values for -90 degrees, heading 0
            if (heading != 0.0) {
                const double a = (heading - 90.0) / kDegPerRad;
                hc = std::cos(a);
                hs = std::sin(a);
            }
            m_heading = math::matrix(3, 3);
            m_heading.At(0, 0) = hc;
            m_heading.At(0, 1) = hs;
            m_heading.At(1, 0) = -hs;
            m_heading.At(1, 1) = hc;
            m_heading.At(2, 2) = 1.0;

            const double p = pitch / kDegPerRad;
            const double r = roll / kDegPerRad;
            const double cp = std::cos(p), sp = std::sin(p), cr = std::cos(r), sr = std::sin(r);
            m_tilt = math::matrix(3, 3);
            m_tilt.At(0, 0) = cp;
            m_tilt.At(0, 1) = -sr * sp;
            m_tilt.At(0, 2) = -cr * sp;
            m_tilt.At(1, 1) = cr;
            m_tilt.At(1, 2) = -sr;
            m_tilt.At(2, 0) = sp;
            m_tilt.At(2, 1) = sr * cp;
            m_tilt.At(2, 2) = cr * cp;

            m_rotation = math::matrix::Multiply(m_heading, m_tilt);
            ExpandToFourBeams();
        }

        const math::matrix& oriented = m_orientation ? m_orientedBeamMatrix : m_beamMatrix;
        math::matrix m = Identity(n);
        switch (m_source) {
            case kCoordEnu:
                if (m_target == kCoordXyz) {
                    NegateRotationColumns();
                    m_rotation.Inverse(m_inverse);
                    m = m_inverse;
                } else if (m_target == kCoordBeam) {
                    math::matrix::Multiply(m_rotation, oriented).Inverse(m_inverse);
                    m = m_inverse;
                }
                break;
            case kCoordXyz:
                if (m_target == kCoordEnu) {
                    NegateRotationColumns();
                    m = m_rotation;
                } else if (m_target == kCoordBeam) {
                    m_beamMatrix.Inverse(m_inverse);
                    m = m_inverse;
                }
                break;
            default:  // BEAM; Setup refuses any other code
                if (m_target == kCoordEnu)
                    m = math::matrix::Multiply(m_rotation, oriented);
                else if (m_target == kCoordXyz)
                    m = m_beamMatrix;
                break;
        }
        SetTransform(m);
        return true;
    } catch (const std::exception& e) {
        m_lastError = e.what();
        return false;
    }
}

void CCoordTrans::NegateRotationColumns() {
    if (!m_orientation) return;
    for (uint64_t i = 0; i < m_rotation.Rows(); ++i)
        for (uint64_t j = 1; j < m_rotation.Columns(); ++j)
            m_rotation.At(i, j) = -m_rotation.GetAt(i, j);
}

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
    m_fourBeam = w;
    m_rotation = w;
}

void CCoordTrans::SetTransform(const math::matrix& m) {
    m_transform = m;
    const uint64_t n = m.Rows();
    for (uint64_t i = 0; i < n; ++i)
        for (uint64_t j = 0; j < n; ++j) m_columns[j * n + i] = m.GetAt(i, j);
}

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
    for (int32_t i = 0; i < n * n; ++i) {
        const double v = std::round(matrix[i] * 4096.0);  // halves away from zero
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
    for (uint64_t j = 0; j < 3; ++j)
        for (uint64_t i = 0; i < 3; ++i) out9[j * 3 + i] = m_transform.GetAt(i, j);
    return true;
}

bool CCoordTrans::GetTransformMatrix(double* out, int32_t n) const {
    if (!m_ready || out == nullptr || n != m_beams) return false;
    const uint64_t un = static_cast<uint64_t>(n);
    for (uint64_t i = 0; i < un; ++i)
        for (uint64_t j = 0; j < un; ++j) out[i * un + j] = m_transform.GetAt(i, j);
    return true;
}
