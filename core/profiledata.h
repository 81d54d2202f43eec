// A current profile with its coordinate transforms: for the cells that the
// views ask for, each cell's velocities in BEAM, XYZ and ENU coordinates,
// its horizontal speed, direction and distance.
//
// Instruments with a Z-cell (cell 0, measured by a separate vertical-beam
// head) transform cell 0 with that head's matrix (three beams). Units: m/s,
// degrees clockwise from north (0 to 360), metres.
//
// The compute switch of the callers is the decoded flag of the record
// (m_decoded): ComputeProfile computes only once a record was decoded.
#pragma once

#include <cstdint>

#include "core/coordtrans.h"
#include "core/currentdata.h"

// The geometry given to CProfileData::SetupTransforms.
struct ProfileGeometry {
    double distanceOffset = 0.0;  // m, added to every cell's distance
    double blanking = 0.0;        // m, vertical
    double cellSize = 0.0;        // m, vertical
    // Beam-to-XYZ matrix of the profiling head in Q12, row-major: the first
    // beams x beams entries are used (3 x 3 packed for three beams).
    int16_t headMatrix[16] = {};
    int16_t zCellMatrix[9] = {};  // the Z-cell head's, 3 x 3 row-major, Q12
    uint8_t zCellEnabled = 0;
};

// The computed values of one cell.
struct ProfileCellOutput {
    double beam[4] = {};
    double xyz[4] = {};
    double enu[4] = {};
    double speed = 0.0;      // m/s
    double direction = 0.0;  // degrees
    double distance = 0.0;   // m
    int16_t mask = 0;        // a cell whose mask is not 0 is skipped
};

class CProfileData : public CCurrentData {
  public:
    // Quantity codes of the views: 0-4 need ENU, 5-7 XYZ, 8-11 BEAM.
    static constexpr int kLastEnuQuantity = 4;
    static constexpr int kLastXyzQuantity = 7;
    static constexpr int kLastBeamQuantity = 11;

    CProfileData();
    ~CProfileData() override;
    // The current-profile part, geometry, outputs, selection and needs, then
    // the transforms set up again from the copied geometry.
    CProfileData& operator=(const CProfileData& other);
    void Copy(const CProfileData& other);

    int32_t WriteRecord() override { return 0; }

    // CCurrentData::Reset, and geometry, outputs, selection and needs cleared.
    void Reset();
    // Copies the geometry and sets up the profiling head's four transforms
    // with the set-up's beams and, with the Z-cell enabled, the Z-cell
    // head's four with three beams. Two-beam heads cannot be transformed
    // (the transforms take three or four beams); their set-up fails and
    // only the data's own coordinate system is filled.
    void SetupTransforms(const ProfileGeometry& geometry);
    // Clears the selection and the needs; count -1 selects all cells and all
    // three coordinate systems, otherwise cell indexes[i] (0-based) with the
    // need of codes[i] for each i < count. Indexes outside 0-255 are passed
    // over.
    void SelectCells(int count, const int* codes, const int* indexes);
    // Transforms the selected, unmasked cells in use; false when no record
    // has been decoded yet. Cells not computed keep their earlier outputs.
    bool ComputeProfile(double heading, double pitch, double roll, uint8_t orientation);

    // Masks of the cells in use from an array of cellsInUse values.
    void SetCellMasks(const int32_t* masks);
    // Every mask of the cells in use: 1 when flag is 0, else 0.
    void SetAllCellMasks(int flag);
    void SetDistanceOffset(double offset) { m_geometry.distanceOffset = offset; }

    ProfileGeometry m_geometry;
    ProfileCellOutput m_outputs[kMaxCells];
    // Profiling head: BEAM -> XYZ, XYZ -> BEAM, XYZ -> ENU, ENU -> XYZ; then
    // the same four of the Z-cell head.
    CCoordTrans m_beamToXyz, m_xyzToBeam, m_xyzToEnu, m_enuToXyz;
    CCoordTrans m_zBeamToXyz, m_zXyzToBeam, m_zXyzToEnu, m_zEnuToXyz;
    uint8_t m_selected[kMaxCells] = {};
    uint8_t m_needEnu = 0;
    uint8_t m_needXyz = 0;
    uint8_t m_needBeam = 0;
};
