// The instrument's sensor values (time, error and status words, battery,
// sound speed, heading, pitch, roll, temperature, pressure, two analog
// inputs) as the classic records of the different instrument families carry
// them: decoded one record at a time, optionally summed and averaged, and
// written as a fixed-width line, a delimited line and a "$PVSKS" sentence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/analoginput.h"
#include "core/datarecord.h"
#include "core/systemtime.h"

// What the readers of a configuration hand to CSensorData::Setup.
struct SensorDataSetup {
    int32_t fileType = 0;          // instrument family code of the data
    int32_t analogInput1Kind = 0;  // kind of signal on analog input 1; 0 none
    int32_t analogInput2Kind = 0;
    int32_t userSoundSpeedFlag = 0;  // 1: the configuration fixes the sound speed
    double userSoundSpeed = 0.0;     // m/s
    double salinity = 0.0;           // ppt
};

class CSensorData : public CDataRecord {
  public:
    CSensorData();
    ~CSensorData() override;
    // Copies what Copy copies; the ping number, the averaging switch and the
    // counts stay. The output file is not copied.
    CSensorData& operator=(const CSensorData& other);

    // Set-up zeroed (user sound speed 1500 m/s, salinity 35 ppt), every value
    // zeroed, averaging off, sums cleared, data flag 0; the maximum count
    // stays.
    void Reset();
    // Reset, the set-up copied, maximum count 1.
    void Setup(const SensorDataSetup& setup);
    // The seven summed values, the ping number and the count = 0.
    void ClearSums();
    // Decodes one record of `available` bytes from its sync byte; `time`, when
    // given, becomes the time of the values. False, with nothing changed, for
    // a record that fails the frame check or is too short for what its id
    // carries; true for any other valid record, also one that decodes nothing.
    bool AddRecord(const SYSTEMTIME* time, const uint8_t* record, size_t available);
    // Ends an average: each summed value divided by the count; nothing when
    // the count is 0.
    void ComputeAverages();

    // Fixed-width line; the analog columns scaled through the inputs when
    // `scaled`, else raw counts. With index >= 0 and count > 0 the time has
    // milliseconds and index + 1 and count follow it.
    std::string FormatSensorLine(const CAnalogInput& input1, const CAnalogInput& input2,
                                 bool scaled, int index, int count) const;
    // Delimited line: date and time, battery, heading, pitch, roll, pressure,
    // temperature, both analog inputs scaled, each followed by the delimiter.
    std::string FormatSensorCsvLine(const std::string& delimiter, const CAnalogInput& input1,
                                    const CAnalogInput& input2) const;
    // The "$PVSKS" sentence with its checksum and line end.
    std::string FormatNmeaSentence(const CAnalogInput& input1, const CAnalogInput& input2) const;
    // Writes nothing.
    int32_t WriteRecord() override;

    SensorDataSetup m_setup;
    CSystemTime m_time;        // the caller's time when given, else the record time
    CSystemTime m_recordTime;  // clock of the last record that has one
    uint16_t m_errorWord = 0;
    uint16_t m_statusWord = 0;
    uint16_t m_analogInput1 = 0;  // raw counts
    uint16_t m_analogInput2 = 0;
    double m_battery = 0.0;           // V
    double m_soundSpeed = 0.0;        // m/s
    double m_heading = 0.0;           // degrees
    double m_pitch = 0.0;             // degrees
    double m_roll = 0.0;              // degrees
    double m_temperature = 0.0;       // degrees C
    double m_pressure = 0.0;          // dbar
    double m_velocimeterValue = 0.0;  // laboratory velocimeter, 0.0001 resolution
    uint16_t m_velocimeterWord = 0;
    uint16_t m_extraWordsA[3] = {0, 0, 0};  // records 0x81 and 0x02
    uint16_t m_extraWordsB[3] = {0, 0, 0};  // record 0x20
    double m_extraValue = 0.0;              // record 0x20, signed word x 0.01
    int32_t m_pingNumber = 0;               // sample within an average (0x2B)
    uint8_t m_statusBit = 0;                // bit 0 of the status word
    int32_t m_dataFlag = 0;                 // 1 once a record was decoded
    bool m_averaging = false;               // sum records 0x2B
    int32_t m_count = 0;                    // records summed since the sums were cleared
    int32_t m_maxCount = 0;                 // largest count an average ended with

  private:
    void Copy(const CSensorData& other);
    std::string AnalogText(const CAnalogInput& input, uint16_t raw, bool scaled) const;
};
