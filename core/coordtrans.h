// Velocity transforms between beam, instrument and earth coordinates.
//
// Set up once from the instrument's beam-to-XYZ matrix, then give the
// attitude of each ensemble and transform its velocity sets. Operations that
// return bool never let an exception escape: the text of a caught
// math::matrix_error is kept as the last error.
#pragma once

#include <cstdint>
#include <string>

#include "core/matrix.h"

// Coordinate-system codes of the instrument's data.
enum ECoordSystem : int32_t { kCoordEnu = 0, kCoordXyz = 1, kCoordBeam = 2 };

class CCoordTrans {
  public:
    CCoordTrans();
    virtual ~CCoordTrans();

    // source, target: ECoordSystem codes; beamMatrix: n x n row-major beam to
    // XYZ; orientation: the instrument looks down (turned 180 degrees about
    // its X axis); n: 3 or 4 beams. A failed set-up leaves the object unusable
    // (Transform fails) until the next good one.
    bool Setup(int32_t source, int32_t target, const double* beamMatrix, uint8_t orientation,
               int32_t n);
    // The same with the matrix in Q12 fixed point (4096 = 1.0).
    bool SetupQ12(int32_t source, int32_t target, const int16_t* beamMatrixQ12, uint8_t orientation,
                  int32_t n);
    // SetupQ12 followed by SetAttitude, with the same result, transform and
    // error text. The set-up's own build at zero attitude is left out where
    // nothing in it can fail (the pairs that need no inverse), since the
    // attitude's build replaces its transform; per ensemble that is one
    // build less.
    bool SetupQ12AtAttitude(int32_t source, int32_t target, const int16_t* beamMatrixQ12,
                            uint8_t orientation, int32_t n, double heading, double pitch,
                            double roll);
    // Heading, pitch and roll in degrees; rebuilds the transform. On failure
    // the transform of the last successful call stays in force.
    bool SetAttitude(double heading, double pitch, double roll);
    // output[0..n-1] = transform x input[0..n-1]; output may be input.
    // Inline: the quality control runs it for every cell.
    bool Transform(const double* input, double* output) {
        if (!m_ready || input == nullptr || output == nullptr) return false;
        if (m_beams == 4)
            ApplyTransform<4>(input, output);
        else
            ApplyTransform<3>(input, output);
        return true;
    }
    const std::string& GetLastError() const { return m_lastError; }

    // Beam-to-XYZ matrix (n x n row-major) from the beams' angles from the
    // vertical and azimuths, two doubles in degrees per beam. False, with the
    // text kept, when the directions are singular.
    bool CalcBeamMatrix(const double* geometry, double* beamMatrix, int32_t n);
    // The same in Q12, rounded half away from zero; false when a value does
    // not fit a 16-bit word.
    bool GetBeamMatrixQ12(const double* geometry, int16_t* beamMatrixQ12, int32_t n);
    bool SetupFromBeamAngles(int32_t source, int32_t target, const double* geometry,
                             uint8_t orientation, int32_t n);

    void SetOrientation(uint8_t orientation) { m_orientation = orientation; }
    void NegateRotationColumns();
    void ExpandToFourBeams();

    // The current transform of a three-beam set-up, column by column.
    bool GetMatrix3x3(double* out9) const;
    // The current n x n transform, row-major; false unless n is the set-up's
    // beam count and the set-up succeeded.
    bool GetTransformMatrix(double* out, int32_t n) const;

  private:
    // output = M x input for N beams, M stored column by column. Each output
    // is summed from 0 over k in increasing order, as the matrix product
    // does; the outputs are independent, so they are summed side by side.
    template <int N>
    void ApplyTransform(const double* input, double* output) const {
        double in[N];
        double sum[N];
        for (int k = 0; k < N; ++k) in[k] = input[k];
        for (int j = 0; j < N; ++j) sum[j] = 0.0;
        for (int k = 0; k < N; ++k)
            for (int j = 0; j < N; ++j) sum[j] += m_columns[k * N + j] * in[k];
        for (int j = 0; j < N; ++j) output[j] = sum[j];
    }

    // Rebuilds M for the stored systems; catches every exception and keeps
    // its text. M changes only when the whole rebuild succeeds.
    bool BuildTransform(double heading, double pitch, double roll);
    // Setup; the build at zero attitude only when buildAtZero is set.
    bool SetupCore(int32_t source, int32_t target, const double* beamMatrix, uint8_t orientation,
                   int32_t n, bool buildAtZero);
    // M = the n x n row-major m.
    void SetTransform(const double* m);
    // The 3 x 3 rotation r widened to the set-up's n x n (row-major), as
    // ExpandToFourBeams widens R.
    void WidenRotation(const double* r, double* out) const;
    // Columns 1 to n - 1 of the n x n r negated when the orientation flag is
    // set, as NegateRotationColumns negates those of R.
    void NegateColumns(double* r) const;

    // The heading, tilt and widened rotation of each attitude, and the
    // inverse worked out from them, live on the stack of BuildTransform.
    math::matrix m_rotation;   // R = H x P, widened to n x n
    math::matrix m_transform;  // M, source to target, n x n
    int32_t m_beams = 3;
    int32_t m_source = kCoordBeam;
    int32_t m_target = kCoordBeam;
    uint8_t m_orientation = 0;
    uint8_t m_isFourBeam = 0;
    std::string m_lastError;
    math::matrix m_beamMatrix;          // T, beam to XYZ
    math::matrix m_orientedBeamMatrix;  // T' = T with rows 1..n-1 negated
    bool m_ready = false;               // the last set-up succeeded
    // M column by column as plain doubles: Transform runs once per cell and
    // velocity set, and reads no element through the checked accessors.
    double m_columns[16] = {};
};
