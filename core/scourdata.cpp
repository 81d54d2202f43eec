/*
 * Locates the strongest echo in each beam's amplitude profile and turns its cell into distances.
 * Init sets the counts and clears the earlier results, so it comes before Update whenever the
 * layout changes. Update copies the profile and tilt into the members, then derives each beam in
 * use from them. The Compute functions read only those members, so their results are as current as
 * the last Update.
 */
#include "core/scourdata.h"

#include <algorithm>
#include <cmath>

#include "core/currentdata.h"
#include "core/sensordata.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kFixedBeamAngles[CScourData::kMaxBeams] = {45.0, 30.0, 20.0, 10.0};

}  // namespace

CScourData::CScourData() { Init(10, 4, false); }

CScourData::~CScourData() = default;

void CScourData::Init(int cells, int beams, bool fixedAngles) {
    // The plan's counts come from a file: keep them within the arrays.
    m_cells = std::clamp(cells, 0, kMaxCells);
    m_beams = std::clamp(beams, 0, kMaxBeams);
    m_fixedAngles = fixedAngles;
    // Clears the full capacity, not just the counts in use, because the getters accept indexes up
    // to the capacity and would otherwise return values of a larger earlier layout.
    for (int b = 0; b < kMaxBeams; ++b) {
        std::fill(std::begin(m_amplitude[b]), std::end(m_amplitude[b]), 0.0);
        m_range[b] = m_beamAngle[b] = 0.0;
        m_horizontalDistance[b] = m_verticalDistance[b] = 0.0;
    }
}

void CScourData::Update(const CCurrentData& current, const CSensorData& sensor) {
    m_cellSize = current.m_housekeeping[0];
    m_blanking = current.m_housekeeping[1];
    m_pitch = sensor.m_pitch;
    m_roll = sensor.m_roll;
    m_pressure = sensor.m_pressure;
    for (int b = 0; b < m_beams; ++b) {
        for (int c = 0; c < m_cells; ++c) m_amplitude[b][c] = current.m_cells[c].amplitude[b];
        m_beamAngle[b] = current.m_beamValues[b];
        if (m_fixedAngles)
            std::copy(std::begin(kFixedBeamAngles), std::end(kFixedBeamAngles), m_beamAngle);
        // The order matters: the range needs the amplitudes, cell size and blanking stored above,
        // and both distances multiply the stored range.
        m_range[b] = ComputeRange(b);
        m_horizontalDistance[b] = ComputeHorizontalDistance(b);
        m_verticalDistance[b] = ComputeVerticalDistance(b);
    }
}

// With amplitudes 20, 22, 60, 75, 30 the rises looked at are 2, 38 and 15, so k is 2 and the peak
// from there on is 75, in cell 3.
int CScourData::FindBottomCell(int beam) const {
    if (!IsBeam(beam)) return 0;
    const double* a = m_amplitude[beam];
    const int n = m_cells;
    // The largest rise; the first of equal rises wins, only positive ones count.
    double rise = 0.0;
    int k = 0;
    for (int j = 1; j <= n - 2; ++j) {
        if (a[j] - a[j - 1] > rise) {
            rise = a[j] - a[j - 1];
            k = j;
        }
    }
    // The peak after it; the last cell is never a candidate.
    double peak = 0.0;
    int r = 0;
    for (int i = k; i <= n - 2; ++i) {
        if (a[i] > peak) {
            peak = a[i];
            r = i;
        }
    }
    return r;
}

double CScourData::FindPeakPosition(int beam) const {
    const int r = FindBottomCell(beam);
    // The first cell has no neighbour before it for the parabola.
    if (r <= 0 || !IsBeam(beam)) return r;
    const double* a = m_amplitude[beam];
    const double rise = a[r] - a[r - 1];
    // Cell r + 1 is in use because FindBottomCell stops before the last cell. For 10, 40, 30
    // around cell 5 the rise is 30 and the bend -40, which gives 5 - 0.5 + 0.75 = 5.25.
    const double bend = a[r + 1] - 2 * a[r] + a[r - 1];
    if (bend == 0.0) return r;
    return r - 0.5 - rise / bend;
}

double CScourData::ComputeRange(int beam) const {
    // Without a detected peak the position is 0 and the result is the blanking alone.
    return FindPeakPosition(beam) * m_cellSize + m_blanking;
}

double CScourData::ComputeHorizontalDistance(int beam) const {
    if (!IsBeam(beam)) return 0.0;
    return std::sin((m_beamAngle[beam] + m_pitch) / kDegreesPerRadian) * m_range[beam];
}

double CScourData::ComputeVerticalDistance(int beam) const {
    if (!IsBeam(beam)) return 0.0;
    return std::cos((m_beamAngle[beam] + m_pitch) / kDegreesPerRadian) * m_range[beam] *
           std::cos(m_roll / kDegreesPerRadian);
}

double CScourData::GetAmplitude(int cell, int beam) const {
    if (!IsBeam(beam) || cell < 0 || cell >= kMaxCells) return 0.0;
    return m_amplitude[beam][cell];
}

double CScourData::GetRange(int beam) const { return IsBeam(beam) ? m_range[beam] : 0.0; }

double CScourData::GetHorizontalDistance(int beam) const {
    return IsBeam(beam) ? m_horizontalDistance[beam] : 0.0;
}

double CScourData::GetVerticalDistance(int beam) const {
    return IsBeam(beam) ? m_verticalDistance[beam] : 0.0;
}

double CScourData::GetBeamAngle(int beam) const { return IsBeam(beam) ? m_beamAngle[beam] : 0.0; }
