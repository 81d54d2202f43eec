// The quality control of one current-profile ensemble, over naturally
// aligned working copies of the library's packed records.
#pragma once

#include <cstdint>

#include "currentqc/Quorvel.h"

struct QcInfo {
    int32_t cells = 0;  // 0 to 256
    int32_t beams = 0;  // 0 to 4
    float frequency = 0.0f;
    int32_t amplitudeFormat = 0;
    int32_t coordinateSystem = 0;
    int16_t beamMatrixQ12[16] = {};
    float beamAngle = 0.0f;
    float blanking = 0.0f;
    float cellSize = 0.0f;
};

struct QcSettings {
    float snrThreshold = 0.0f;
    int32_t surfaceMethod = 0;
    float depthFactor = 0.0f;
    float spikeThreshold = 0.0f;
    float outlierFactor = 0.0f;
    uint8_t corrThreshold = 0;
    float declination = 0.0f;
    uint8_t binMapping = 0;
    uint8_t beamSelection = 0;
    uint32_t beamMask = 0;
    uint8_t declinationOn = 0;
    uint8_t surfaceTestOn = 0;
    uint8_t snrTestOn = 0;
    uint8_t spikeTestOn = 0;
    uint8_t outlierTestOn = 0;
    uint8_t corrTestOn = 0;
};

struct QcEnsemble {
    float heading = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float depth = 0.0f;
    uint8_t noise[QUORVEL_MAX_BEAMS] = {};
    uint8_t orientation = 0;
    // Filled whole from the caller's record.
    int16_t vel[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];
    uint8_t amp[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];
    uint8_t corr[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];
};

struct QcFlags {
    uint32_t beam[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];
    uint32_t cell[QUORVEL_MAX_CELLS];
};

struct QcResult {
    float vel[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];
    float snr[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];
    float speed[QUORVEL_MAX_CELLS];
    float direction[QUORVEL_MAX_CELLS];
    float distance[QUORVEL_MAX_CELLS];
    int32_t quality[QUORVEL_MAX_CELLS];
};

// Runs every step on one ensemble. info.cells and info.beams must lie within
// the arrays (0 to 256 and 0 to 4). Rewrites the noise levels, and the
// amplitudes and correlations under bin mapping; clears and fills the flags;
// fills the result entries of the profile's cells and beams.
void RunCurrentQuality(const QcInfo& info, const QcSettings& s, QcEnsemble& e, QcFlags& f,
                       QcResult& r);
