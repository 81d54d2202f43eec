#include "core/insdata.h"

#include <algorithm>
#include <cmath>

#include "core/matrix.h"
#include "core/recordframe.h"
#include "platform/base/bytes.h"

namespace {

constexpr uint8_t kInertialRecordId = 0x71;
constexpr size_t kRecordByteOffset = 4;
constexpr size_t kMessageIdOffset = 5;
constexpr double kDegreesPerRadian = 57.29577951308232;

// Where a message keeps its parts; offsets from the sync byte, 0 for none.
// The byte sum covers sumCount bytes from the message id on and is compared
// with the uint16 at checkOffset.
struct ImuLayout {
    uint8_t id;
    uint8_t triples;        // float x 9
    uint8_t orientation;    // float x 9
    uint8_t tripleC;        // float x 3
    uint8_t accelerations;  // float x 3, in g
    uint8_t tripleE;        // float x 3
    uint8_t unitTimer;      // uint32
    uint8_t sumCount;
    uint8_t checkOffset;
};

constexpr ImuLayout kImuLayouts[] = {
    {kImuMessageC3, 0, 30, 6, 18, 0, 66, 0, 0},
    {kImuMessageCC, 6, 42, 0, 0, 0, 78, 76, 82},
    {kImuMessageD2, 6, 0, 0, 0, 0, 42, 40, 46},
    {kImuMessageD3, 0, 0, 6, 18, 30, 42, 40, 46},
};

const ImuLayout* FindImuLayout(uint8_t id) {
    for (const ImuLayout& l : kImuLayouts)
        if (l.id == id) return &l;
    return nullptr;
}

void ReadFloats(const CByteReader& r, size_t offset, float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = r.F32(offset + 4 * static_cast<size_t>(i));
}

// atan2 in degrees; 0 when both arguments are 0 (of either sign).
double Atan2Degrees(double y, double x) {
    if (y == 0.0 && x == 0.0) return 0.0;
    return std::atan2(y, x) * kDegreesPerRadian;
}

}  // namespace

CINSData::CINSData() { Clear(); }

CINSData::~CINSData() = default;

CINSData& CINSData::operator=(const CINSData& o) {
    if (this == &o) return *this;
    m_time = o.m_time;
    m_recordTime = o.m_recordTime;
    m_recordByte = o.m_recordByte;
    m_unitTimer = o.m_unitTimer;
    std::copy(std::begin(o.m_triples), std::end(o.m_triples), m_triples);
    std::copy(std::begin(o.m_orientation), std::end(o.m_orientation), m_orientation);
    std::copy(std::begin(o.m_tripleC), std::end(o.m_tripleC), m_tripleC);
    std::copy(std::begin(o.m_accelerations), std::end(o.m_accelerations), m_accelerations);
    std::copy(std::begin(o.m_tripleE), std::end(o.m_tripleE), m_tripleE);
    std::copy(std::begin(o.m_rotatedTriple), std::end(o.m_rotatedTriple), m_rotatedTriple);
    m_heading = o.m_heading;
    m_pitch = o.m_pitch;
    m_roll = o.m_roll;
    m_dataFlag = o.m_dataFlag;
    return *this;
}

void CINSData::Clear() {
    m_time.Clear();
    m_recordTime.Clear();
    m_recordByte = 0;
    m_unitTimer = 0;
    std::fill(std::begin(m_triples), std::end(m_triples), 0.0f);
    std::fill(std::begin(m_orientation), std::end(m_orientation), 0.0f);
    std::fill(std::begin(m_tripleC), std::end(m_tripleC), 0.0f);
    std::fill(std::begin(m_accelerations), std::end(m_accelerations), 0.0f);
    std::fill(std::begin(m_tripleE), std::end(m_tripleE), 0.0f);
    std::fill(std::begin(m_rotatedTriple), std::end(m_rotatedTriple), 0.0);
    m_heading = m_pitch = m_roll = 0.0;
    m_dataFlag = 0;
}

bool CINSData::AddRecord(const SYSTEMTIME* time, const uint8_t* record, size_t available) {
    if (!time || !record || !IsValidRecord(record, available)) return false;
    if (record[1] != kInertialRecordId) return false;
    const int size = GetRecordSizeFromHeader(record, available);
    const CByteReader r(record, static_cast<size_t>(size));
    const uint8_t message = r.U8(kMessageIdOffset);
    const ImuLayout* l = FindImuLayout(message);
    // Each message has a size of its own; one that does not fit its record
    // is refused before anything is taken.
    if (l && size < CalcImuRecordSize(message)) return false;

    m_time = CSystemTime(*time);
    m_recordTime = CSystemTime(*time);
    m_recordByte = r.U8(kRecordByteOffset);

    if (l) {
        if (l->sumCount &&
            CalcByteSum(record + kMessageIdOffset, l->sumCount) != r.U16(l->checkOffset))
            return false;
        if (l->triples) ReadFloats(r, l->triples, m_triples, 9);
        if (l->orientation) ReadFloats(r, l->orientation, m_orientation, 9);
        if (l->tripleC) ReadFloats(r, l->tripleC, m_tripleC, 3);
        if (l->accelerations) {
            for (int i = 0; i < 3; ++i) {
                const double g = r.F32(l->accelerations + 4 * static_cast<size_t>(i));
                m_accelerations[i] = static_cast<float>(g * kStandardGravity);
            }
        }
        if (l->tripleE) ReadFloats(r, l->tripleE, m_tripleE, 3);
        m_unitTimer = r.U32(l->unitTimer);
    }

    m_dataFlag = 1;
    return true;
}

bool CINSData::ComputeAttitude(const double in[3], double out[3], double& heading, double& pitch,
                               double& roll) {
    // The sizes are fixed, so the matrix type cannot fail here; the guard
    // only keeps the promise that nothing leaves this call.
    try {
        math::matrix b(3, 3), s1(3, 3), s2(3, 3), v(3, 1);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) b.At(i, j) = m_orientation[3 * i + j];
        // The unit's axes to the instrument's: S1 swaps x and z, S2 swaps x
        // and y and turns z over.
        s1.At(0, 2) = -1.0;
        s1.At(1, 1) = 1.0;
        s1.At(2, 0) = 1.0;
        s2.At(0, 1) = 1.0;
        s2.At(1, 0) = 1.0;
        s2.At(2, 2) = -1.0;
        math::matrix rm = math::matrix::Multiply(math::matrix::Multiply(s1, b), s2);
        for (int i = 0; i < 3; ++i) v.At(i, 0) = in[i];
        const math::matrix rotated = math::matrix::Multiply(rm.Transpose(), v);
        for (int i = 0; i < 3; ++i) m_rotatedTriple[i] = rotated.GetAt(i, 0);

        m_roll = Atan2Degrees(rm.GetAt(1, 2), rm.GetAt(2, 2));
        // A matrix that is not quite orthonormal can put the sine a little
        // beyond 1.
        m_pitch = std::asin(std::clamp(rm.GetAt(0, 2), -1.0, 1.0)) * kDegreesPerRadian;
        double h = 90.0 - Atan2Degrees(rm.GetAt(0, 1), rm.GetAt(0, 0));
        if (h < 0.0) h += 360.0;
        if (h > 360.0) h -= 360.0;
        m_heading = h;
    } catch (...) {
    }
    for (int i = 0; i < 3; ++i) out[i] = m_rotatedTriple[i];
    heading = m_heading;
    pitch = m_pitch;
    roll = m_roll;
    return true;
}
