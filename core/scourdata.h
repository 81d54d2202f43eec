// Bottom detection in the amplitude profiles of up to four beams: per beam
// the cell where the echo rises most and then peaks, refined between cells
// by a parabola, turned into a range along the beam and into horizontal and
// vertical distances corrected for pitch and roll.
#pragma once

class CCurrentData;
class CSensorData;

class CScourData {
  public:
    static constexpr int kMaxCells = 256;
    static constexpr int kMaxBeams = 4;

    CScourData();
    virtual ~CScourData();

    // Stores the counts (bounded to 0-256 cells and 0-4 beams) and the
    // fixed-angles switch; zeroes the amplitudes, ranges, angles and
    // distances.
    void Init(int cells, int beams, bool fixedAngles);
    // Takes the cell size, blanking, amplitudes and beam angles of a profile
    // and the pitch, roll and pressure of the sensor values, and computes
    // every beam.
    void Update(const CCurrentData& current, const CSensorData& sensor);

    // The beam's detected cell: the peak after the largest rise of the
    // amplitude; 0 when no amplitude is positive or the beam is not in use.
    int FindBottomCell(int beam) const;
    // The detected cell refined by the parabola through it and its
    // neighbours; the whole cell when the three lie on a line or the cell is
    // the first.
    double FindPeakPosition(int beam) const;
    // m along the beam: peak position x cell size + blanking.
    double ComputeRange(int beam) const;
    // m: range x sin(beam angle + pitch).
    double ComputeHorizontalDistance(int beam) const;
    // m: range x cos(beam angle + pitch) x cos(roll).
    double ComputeVerticalDistance(int beam) const;

    // Stored values; 0 outside the capacities.
    double GetAmplitude(int cell, int beam) const;
    double GetRange(int beam) const;
    double GetHorizontalDistance(int beam) const;
    double GetVerticalDistance(int beam) const;
    double GetBeamAngle(int beam) const;
    double GetBlankingDistance() const { return m_blanking; }
    double GetCellSize() const { return m_cellSize; }
    int GetNumberOfCells() const { return m_cells; }
    int GetNumberOfBeams() const { return m_beams; }

    double m_blanking = 0.1;   // m
    double m_cellSize = 0.15;  // m
    double m_pitch = 0.0;      // degrees
    double m_roll = 0.0;       // degrees
    double m_pressure = 0.0;   // dbar, taken over but not used
    int m_cells = 0;
    int m_beams = 0;
    // Beams 1-4 at 45, 30, 20 and 10 degrees whatever the profile carries.
    bool m_fixedAngles = false;
    double m_range[kMaxBeams] = {};                 // m along the beam
    double m_beamAngle[kMaxBeams] = {};             // degrees
    double m_horizontalDistance[kMaxBeams] = {};    // m
    double m_verticalDistance[kMaxBeams] = {};      // m
    double m_amplitude[kMaxBeams][kMaxCells] = {};  // counts

  private:
    static bool IsBeam(int beam) { return beam >= 0 && beam < kMaxBeams; }
};
