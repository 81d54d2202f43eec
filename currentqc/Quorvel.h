/* Current quality library: the two exports and the five packed records that
 * cross the library boundary. All records are byte-packed and little-endian;
 * arrays indexed by beam and cell are beam-major, [beam][cell]. Several
 * members are not naturally aligned: never take their address, copy them
 * out and in with memcpy. */
#pragma once

#include <cstddef>
#include <cstdint>

#define QUORVEL_MAX_BEAMS 4
#define QUORVEL_MAX_CELLS 256

/* Flag bits, the same in the beam and the cell flags. */
enum EQuorvelFlag : uint32_t {
    kQcFlagSurfaceDepth = 0x01,
    kQcFlagSurfaceJump = 0x02,
    kQcFlagLowSnr = 0x04,
    kQcFlagSpike = 0x08,
    kQcFlagOutlier = 0x10,
    kQcFlagBinMapping = 0x20,
    kQcFlagCorrelation = 0x40,
};

/* Quality codes per cell. */
constexpr int32_t kQcQualityGood = 3;
constexpr int32_t kQcQualityFlagged = 1;
/* Marker of masked velocities, speeds and directions. */
constexpr float kQcMasked = -9.0f;

#pragma pack(push, 1)

/* The data set of a run. */
struct CurrentDataInfo {
    int32_t cells;             /* cells per profile, 1 to 256 */
    int32_t beams;             /* 1 to 4; transforms need 3 or 4 */
    float frequency;           /* acoustic frequency, Hz */
    int32_t amplitudeFormat;   /* 16: 0.5 dB per count, zero noise floor */
    int32_t coordinateSystem;  /* 0 ENU, 1 XYZ, 2 BEAM */
    int16_t beamMatrixQ12[16]; /* beam to XYZ, row-major, 4096 = 1.0 */
    float beamAngle;           /* from the vertical, degrees */
    float blanking;            /* m */
    float cellSize;            /* m */
};

/* The quality-control settings. */
struct CurrentQcSettings {
    float snrThreshold;    /* dB */
    int32_t surfaceMethod; /* 0 by depth, 1 by amplitude jump */
    float depthFactor;     /* fraction of the instrument depth */
    float secondFactor;    /* carried, not read */
    float spikeThreshold;  /* dB */
    float outlierFactor;   /* standard deviations */
    uint8_t corrThreshold; /* % */
    float declination;     /* degrees, added to the heading */
    uint8_t binMapping;    /* on when 1 */
    uint8_t beamSelection; /* on when not 0 */
    uint32_t beamMask;     /* bit b set: beam b is used */
    uint8_t declinationOn; /* on when 1 */
    uint8_t surfaceTestOn; /* on when 1 */
    uint8_t snrTestOn;     /* on when 1 */
    uint8_t spikeTestOn;   /* on when 1 */
    uint8_t outlierTestOn; /* on when 1 */
    uint8_t corrTestOn;    /* on when not 0 */
};

/* One ensemble; noise, amplitudes and correlations are rewritten. */
struct CurrentQcEnsemble {
    int32_t errorCode; /* housekeeping: carried, not read */
    float analogInput1;
    float batteryVoltage;
    float soundSpeed;
    float heading;     /* degrees */
    float pitch;       /* degrees */
    float roll;        /* degrees */
    float temperature; /* deg C, carried */
    uint8_t noise[QUORVEL_MAX_BEAMS];
    uint8_t orientation;                                /* down-looking flag */
    int16_t vel[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];  /* mm/s */
    uint8_t amp[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];  /* counts */
    uint8_t corr[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS]; /* % */
    float depth;                                        /* m below the surface */
};

/* Flags, cleared by every call. */
struct CurrentQcFlags {
    uint32_t beam[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];
    uint32_t cell[QUORVEL_MAX_CELLS];
};

/* Results of one call. */
struct CurrentQcResult {
    float vel[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS]; /* mm/s, -9 where masked */
    float snr[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS]; /* dB */
    float reserved1[QUORVEL_MAX_BEAMS][QUORVEL_MAX_CELLS];
    float speed[QUORVEL_MAX_CELLS];     /* m/s, -9 where masked */
    float direction[QUORVEL_MAX_CELLS]; /* degrees from north, -9 where masked */
    float distance[QUORVEL_MAX_CELLS];  /* m, vertical */
    uint8_t reserved2[256];
    int32_t quality[QUORVEL_MAX_CELLS]; /* 3 good, 1 flagged */
};

#pragma pack(pop)

static_assert(sizeof(CurrentDataInfo) == 64);
static_assert(offsetof(CurrentDataInfo, cells) == 0);
static_assert(offsetof(CurrentDataInfo, beams) == 4);
static_assert(offsetof(CurrentDataInfo, frequency) == 8);
static_assert(offsetof(CurrentDataInfo, amplitudeFormat) == 12);
static_assert(offsetof(CurrentDataInfo, coordinateSystem) == 16);
static_assert(offsetof(CurrentDataInfo, beamMatrixQ12) == 20);
static_assert(offsetof(CurrentDataInfo, beamAngle) == 52);
static_assert(offsetof(CurrentDataInfo, blanking) == 56);
static_assert(offsetof(CurrentDataInfo, cellSize) == 60);

static_assert(sizeof(CurrentQcSettings) == 41);
static_assert(offsetof(CurrentQcSettings, snrThreshold) == 0);
static_assert(offsetof(CurrentQcSettings, surfaceMethod) == 4);
static_assert(offsetof(CurrentQcSettings, depthFactor) == 8);
static_assert(offsetof(CurrentQcSettings, secondFactor) == 12);
static_assert(offsetof(CurrentQcSettings, spikeThreshold) == 16);
static_assert(offsetof(CurrentQcSettings, outlierFactor) == 20);
static_assert(offsetof(CurrentQcSettings, corrThreshold) == 24);
static_assert(offsetof(CurrentQcSettings, declination) == 25);
static_assert(offsetof(CurrentQcSettings, binMapping) == 29);
static_assert(offsetof(CurrentQcSettings, beamSelection) == 30);
static_assert(offsetof(CurrentQcSettings, beamMask) == 31);
static_assert(offsetof(CurrentQcSettings, declinationOn) == 35);
static_assert(offsetof(CurrentQcSettings, surfaceTestOn) == 36);
static_assert(offsetof(CurrentQcSettings, snrTestOn) == 37);
static_assert(offsetof(CurrentQcSettings, spikeTestOn) == 38);
static_assert(offsetof(CurrentQcSettings, outlierTestOn) == 39);
static_assert(offsetof(CurrentQcSettings, corrTestOn) == 40);

static_assert(sizeof(CurrentQcEnsemble) == 4137);
static_assert(offsetof(CurrentQcEnsemble, heading) == 16);
static_assert(offsetof(CurrentQcEnsemble, pitch) == 20);
static_assert(offsetof(CurrentQcEnsemble, roll) == 24);
static_assert(offsetof(CurrentQcEnsemble, temperature) == 28);
static_assert(offsetof(CurrentQcEnsemble, noise) == 32);
static_assert(offsetof(CurrentQcEnsemble, orientation) == 36);
static_assert(offsetof(CurrentQcEnsemble, vel) == 37);
static_assert(offsetof(CurrentQcEnsemble, amp) == 2085);
static_assert(offsetof(CurrentQcEnsemble, corr) == 3109);
static_assert(offsetof(CurrentQcEnsemble, depth) == 4133);

static_assert(sizeof(CurrentQcFlags) == 5120);
static_assert(offsetof(CurrentQcFlags, beam) == 0);
static_assert(offsetof(CurrentQcFlags, cell) == 4096);

static_assert(sizeof(CurrentQcResult) == 16640);
static_assert(offsetof(CurrentQcResult, vel) == 0);
static_assert(offsetof(CurrentQcResult, snr) == 4096);
static_assert(offsetof(CurrentQcResult, reserved1) == 8192);
static_assert(offsetof(CurrentQcResult, speed) == 12288);
static_assert(offsetof(CurrentQcResult, direction) == 13312);
static_assert(offsetof(CurrentQcResult, distance) == 14336);
static_assert(offsetof(CurrentQcResult, reserved2) == 15360);
static_assert(offsetof(CurrentQcResult, quality) == 15616);

#if defined(QUORVEL_BUILD)
#define QUORVEL_API __attribute__((visibility("default")))
#else
#define QUORVEL_API
#endif

extern "C" {
/* Stores a copy of the data description for the following quality calls. */
QUORVEL_API void KVSetCurrentDataInfo(const CurrentDataInfo* info);
/* Flags and corrects one ensemble with the stored description. */
QUORVEL_API void KVCurrentQuality(const CurrentQcSettings* settings, CurrentQcEnsemble* ensemble,
                                  CurrentQcFlags* flags, CurrentQcResult* result);
}

/* The exports' types, for callers that bind them at run time. */
using KVSetCurrentDataInfoFn = void (*)(const CurrentDataInfo*);
using KVCurrentQualityFn = void (*)(const CurrentQcSettings*, CurrentQcEnsemble*, CurrentQcFlags*,
                                    CurrentQcResult*);
