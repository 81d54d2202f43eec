// Inertial records of the high-rate velocimeter family: record 0x71 carries
// one message of the inertial measurement unit. The latest value of each
// kind is kept, and heading, pitch and roll are derived from the unit's
// orientation matrix, rotating a triple (the reader passes a velocity) on
// the way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/datarecord.h"
#include "core/systemtime.h"

// The unit's message ids; the configuration report names them "AHRSC3",
// "AHRSCC", "AHRSD2" and "AHRSD3".
constexpr uint8_t kImuMessageC3 = 0xC3;
constexpr uint8_t kImuMessageCC = 0xCC;
constexpr uint8_t kImuMessageD2 = 0xD2;
constexpr uint8_t kImuMessageD3 = 0xD3;
// Standard gravity: the unit gives accelerations in g.
constexpr double kStandardGravity = 9.80665;

class CINSData : public CDataRecord {
  public:
    CINSData();
    ~CINSData() override;
    // Copies every value; the output file is not copied.
    CINSData& operator=(const CINSData& other);

    // Every value zeroed.
    void Clear();
    // Decodes one inertial record of `available` bytes from its sync byte.
    // The record has no clock, so the caller's time is required. False for
    // no time, a record that fails the frame check, another id, a record too
    // short for its message, or a message whose byte sum does not match (the
    // times and the record byte are then already taken). True for a message
    // of another kind, which decodes nothing further.
    bool AddRecord(const SYSTEMTIME* time, const uint8_t* record, size_t available);
    // Rotates `in` into the instrument's frame by the last orientation and
    // derives the angles (degrees; heading 0-360); always true.
    bool ComputeAttitude(const double in[3], double out[3], double& heading, double& pitch,
                         double& roll);

    CSystemTime m_time;              // the caller's time of the last inertial record
    CSystemTime m_recordTime;        // the same: the record has no clock
    int32_t m_recordByte = 0;        // byte 4 of the last record
    uint32_t m_unitTimer = 0;        // the unit's time stamp of the last message
    float m_triples[9] = {};         // messages 0xCC and 0xD2
    float m_orientation[9] = {};     // row by row; messages 0xC3 and 0xCC
    float m_tripleC[3] = {};         // messages 0xC3 and 0xD3
    float m_accelerations[3] = {};   // m/s^2; messages 0xC3 and 0xD3
    float m_tripleE[3] = {};         // message 0xD3
    double m_rotatedTriple[3] = {};  // the last ComputeAttitude result
    double m_heading = 0.0;          // degrees, 0 to 360
    double m_pitch = 0.0;            // degrees
    double m_roll = 0.0;             // degrees
    int32_t m_dataFlag = 0;          // 1 once an inertial record was accepted
};
