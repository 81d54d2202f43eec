/*
 * Converts the velocities of selected cells from the record's coordinate system into the others
 * asked for, then derives speed and direction from the ENU components. SetupTransforms has to run
 * once the set-up's beam count is in place. SelectCells and the mask setters come before
 * ComputeProfile, which reads the needs, selection and masks they leave in the members.
 */
#include "core/profiledata.h"

#include <algorithm>
#include <cmath>

#include "platform/base/saturate.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr int16_t kQ12One = 4096;

}  // namespace

CProfileData::CProfileData() { Reset(); }

CProfileData::~CProfileData() = default;

CProfileData& CProfileData::operator=(const CProfileData& other) {
    if (this != &other) Copy(other);
    return *this;
}

void CProfileData::Copy(const CProfileData& other) {
    // The base part goes first, because SetupTransforms at the end reads m_setup.beams.
    CCurrentData::operator=(other);
    m_geometry = other.m_geometry;
    std::copy_n(other.m_outputs, kMaxCells, m_outputs);
    std::copy_n(other.m_selected, kMaxCells, m_selected);
    m_needEnu = other.m_needEnu;
    m_needXyz = other.m_needXyz;
    m_needBeam = other.m_needBeam;
    SetupTransforms(m_geometry);
}

// The transforms are not touched here; they keep their last set-up until SetupTransforms runs
// again.
void CProfileData::Reset() {
    CCurrentData::Reset();
    m_geometry = ProfileGeometry{};
    std::fill_n(m_outputs, kMaxCells, ProfileCellOutput{});
    std::fill_n(m_selected, kMaxCells, uint8_t{0});
    m_needEnu = m_needXyz = m_needBeam = 0;
}

void CProfileData::SetupTransforms(const ProfileGeometry& geometry) {
    m_geometry = geometry;
    const int beams = std::clamp(m_setup.beams, 0, kMaxBeams);
    // A two-beam head has no third row: a zero Z term is made 1.0.
    if (beams == 2 && m_geometry.headMatrix[8] == 0) m_geometry.headMatrix[8] = kQ12One;
    const int16_t* head = m_geometry.headMatrix;
    m_beamToXyz.SetupQ12(kCoordBeam, kCoordXyz, head, 0, beams);
    m_xyzToBeam.SetupQ12(kCoordXyz, kCoordBeam, head, 0, beams);
    m_xyzToEnu.SetupQ12(kCoordXyz, kCoordEnu, head, 0, beams);
    m_enuToXyz.SetupQ12(kCoordEnu, kCoordXyz, head, 0, beams);
    if (m_geometry.zCellEnabled) {
        // Element 8 is the last diagonal term of the 3 x 3 matrix. The default goes into the
        // member copy, not into the caller's geometry.
        if (m_geometry.zCellMatrix[8] == 0) m_geometry.zCellMatrix[8] = kQ12One;
        const int16_t* z = m_geometry.zCellMatrix;
        m_zBeamToXyz.SetupQ12(kCoordBeam, kCoordXyz, z, 0, 3);
        m_zXyzToBeam.SetupQ12(kCoordXyz, kCoordBeam, z, 0, 3);
        m_zXyzToEnu.SetupQ12(kCoordXyz, kCoordEnu, z, 0, 3);
        m_zEnuToXyz.SetupQ12(kCoordEnu, kCoordXyz, z, 0, 3);
    }
}

void CProfileData::SelectCells(int count, const int* codes, const int* indexes) {
    std::fill_n(m_selected, kMaxCells, uint8_t{0});
    m_needEnu = m_needXyz = m_needBeam = 0;
    if (count == -1) {
        std::fill_n(m_selected, kMaxCells, uint8_t{1});
        m_needEnu = m_needXyz = m_needBeam = 1;
        return;
    }
    if (count <= 0 || !codes || !indexes) return;
    for (int i = 0; i < count; ++i) {
        const int cell = indexes[i];
        if (cell < 0 || cell >= kMaxCells) continue;
        // The cell is selected even if its code lies outside 0-11; such a code just adds no need.
        m_selected[cell] = 1;
        const int code = codes[i];
        // The needs are shared by all selected cells: if one cell asks for code 9, BEAM values are
        // computed for every one of them.
        if (code >= 0 && code <= kLastEnuQuantity)
            m_needEnu = 1;
        else if (code > kLastEnuQuantity && code <= kLastXyzQuantity)
            m_needXyz = 1;
        else if (code > kLastXyzQuantity && code <= kLastBeamQuantity)
            m_needBeam = 1;
    }
}

bool CProfileData::ComputeProfile(double heading, double pitch, double roll, uint8_t orientation) {
    if (!m_decoded) return false;
    const bool zCell = m_geometry.zCellEnabled != 0;
    const int coord = m_setup.coordinateSystem;

    m_xyzToEnu.SetOrientation(orientation);
    m_enuToXyz.SetOrientation(orientation);
    if (zCell) {
        m_zXyzToEnu.SetOrientation(orientation);
        m_zEnuToXyz.SetOrientation(orientation);
    }
    // Heading, pitch and roll matter only for a conversion to or from ENU, so BEAM or XYZ data
    // with no ENU need leaves the attitude alone.
    if (m_needEnu || (coord == kCoordEnu && (m_needXyz || m_needBeam))) {
        m_xyzToEnu.SetAttitude(heading, pitch, roll);
        m_enuToXyz.SetAttitude(heading, pitch, roll);
        if (zCell) {
            m_zXyzToEnu.SetAttitude(heading, pitch, roll);
            m_zEnuToXyz.SetAttitude(heading, pitch, roll);
        }
    }

    const int cells = std::clamp(m_cellsInUse, 0, kMaxCells);
    for (int i = 0; i < cells; ++i) {
        ProfileCellOutput& out = m_outputs[i];
        // Set before the skip below, so unselected and masked cells get a distance too. With cell
        // size 1, blanking 0.5 and no offset, cell 0 lies at 1.5; with a Z-cell, cell 0 lies at
        // 0.5 and cell 1 at 1.5.
        out.distance =
            (i + 1) * m_geometry.cellSize + m_geometry.distanceOffset + m_geometry.blanking;
        if (zCell) out.distance -= m_geometry.cellSize;  // the Z-cell lies at the offsets
        if (!m_selected[i] || out.mask != 0) continue;

        const bool useZ = zCell && i == 0;
        CCoordTrans& beamToXyz = useZ ? m_zBeamToXyz : m_beamToXyz;
        CCoordTrans& xyzToBeam = useZ ? m_zXyzToBeam : m_xyzToBeam;
        CCoordTrans& xyzToEnu = useZ ? m_zXyzToEnu : m_xyzToEnu;
        CCoordTrans& enuToXyz = useZ ? m_zEnuToXyz : m_enuToXyz;
        const double* v = m_cells[i].velocity;

        if (coord == kCoordEnu) {
            std::copy_n(v, 4, out.enu);
            // XYZ is the middle step between ENU and BEAM, so it is filled even when only BEAM is
            // needed.
            if (m_needXyz || m_needBeam) enuToXyz.Transform(out.enu, out.xyz);
            if (m_needBeam) xyzToBeam.Transform(out.xyz, out.beam);
        } else if (coord == kCoordXyz) {
            std::copy_n(v, 4, out.xyz);
            if (m_needBeam) xyzToBeam.Transform(out.xyz, out.beam);
            if (m_needEnu) xyzToEnu.Transform(out.xyz, out.enu);
        } else if (coord == kCoordBeam) {
            std::copy_n(v, 4, out.beam);
            // As above, ENU is reached through XYZ, which must be computed first.
            if (m_needXyz || m_needEnu) beamToXyz.Transform(out.beam, out.xyz);
            if (m_needEnu) xyzToEnu.Transform(out.xyz, out.enu);
        }

        const double e = out.enu[0];
        const double n = out.enu[1];
        out.speed = std::sqrt(e * e + n * n);
        // Tested apart because atan2 of 0 and -0.0 gives 180 degrees, while a cell without motion
        // should read 0.
        if (e == 0.0 && n == 0.0) {
            out.direction = 0.0;
        } else {
            // East comes first, so the angle runs clockwise from north: e = 1, n = 0 gives 90, and
            // e = -1, n = 0 gives -90, which becomes 270.
            out.direction = std::atan2(e, n) * kRadToDeg;
            if (out.direction < 0.0) out.direction += 360.0;
        }
    }
    return true;
}

void CProfileData::SetCellMasks(const int32_t* masks) {
    if (!masks) return;
    const int cells = std::clamp(m_cellsInUse, 0, kMaxCells);
    // A plain cast to 16 bits would turn a mask of 65536 into 0, which ComputeProfile takes as
    // unmasked.
    for (int i = 0; i < cells; ++i) m_outputs[i].mask = SaturateInt<int16_t>(masks[i]);
}

void CProfileData::SetAllCellMasks(int flag) {
    const int cells = std::clamp(m_cellsInUse, 0, kMaxCells);
    // The sense is inverted: flag 0 masks the cells, so ComputeProfile then updates only their
    // distances.
    for (int i = 0; i < cells; ++i) m_outputs[i].mask = flag == 0 ? 1 : 0;
}
