// One wave burst of a wave-measuring current profiler, collected from the
// classic record stream: the burst header (0x31) announces the burst and
// carries its attitude, pressure and geometry values, the sample records
// that follow carry one velocity, amplitude and correlation profile each
// (0x39), or one velocity and amplitude of each beam (0x30, and 0x36 with
// the attitude of SUV data collection; stored as cell 0). When as many samples as announced have
// arrived, the gap check marks the burst complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/datarecord.h"
#include "core/systemtime.h"

// The wave set-up that the raw file reader and the workspace layer fill from
// the instrument configuration.
struct WaveDataSetup {
    int32_t fileType = 0;          // 2 current profiler, 3 wave instrument; -1 after Reset
    int32_t samplingRateCode = 0;  // the wave library's coding
    int32_t samplesPerBurst = 0;   // replaced by every header's adjusted count
    double frequency = 0.0;        // acoustic frequency, Hz
    double beamAngle = 0.0;        // degrees
    double forwarded[4] = {};      // values the workspace layer supplies for the wave library
    double transmitLength = 0.0;   // cm
    int32_t analogInputKind[2] = {};
    int32_t pings = 0;
    int32_t coordinateSystem = 0;  // of the recorded velocities: 0 ENU, 1 XYZ, 2 BEAM
    uint16_t transmitCounts = 0;
    uint8_t astFlag = 0;          // acoustic surface tracking fitted
    uint8_t suvFlag = 0;          // SUV data collection enabled
    int16_t beamMatrix[16] = {};  // Q12 (4096 = 1.0), n x n row-major for n beams
    uint16_t waveMode = 0;
    double blanking = 0.0;  // cm
    double cellSize = 0.0;  // m
    int32_t beams = 0;      // 3 or 4
    double planValue = 0.0;
};

// The wave library's sampling code of a classic configuration's wave
// sampling-rate code: 1 gives 2, 2 gives 0, any other 1.
constexpr int32_t WaveLibrarySamplingCode(int classicCode) {
    return classicCode == 1 ? 2 : classicCode == 2 ? 0 : 1;
}

constexpr int kWaveMaxSamples = 16384;
constexpr int kWaveMaxBeams = 4;
constexpr int kWaveMaxCells = 256;

// One stored sample of a burst.
struct WaveSample {
    float velocity[kWaveMaxBeams][kWaveMaxCells];  // m/s, beam by cell
    uint8_t amplitude[kWaveMaxBeams][kWaveMaxCells];
    uint8_t correlation[kWaveMaxBeams][kWaveMaxCells];  // percent
    float pressure;                                     // dbar
    float leDistance;                                   // m, leading-edge distance
    float astDistance;                                  // m
    uint16_t astQuality;
    uint16_t leQuality;
    int16_t astTimeOffset;  // 100 microseconds
    float heading;          // degrees
    float pitch;
    float roll;
    uint8_t present;  // 1 decoded from a sample record, 0 missing or filled
};

// The values of the last burst header.
struct WaveHeaderValues {
    int32_t sampleCount = 0;  // announced count after the power-of-two adjustment
    int32_t beams = 0;        // the set-up's beam count
    int32_t cells = 0;        // at most 256
    uint16_t astWindowStartCounts = 0;
    double blanking = 0.0;  // cm, from the set-up
    double battery = 0.0;   // V
    double soundSpeed = 0.0;
    double heading = 0.0;
    double pitch = 0.0;
    double roll = 0.0;
    double minPressure = 0.0;  // dbar
    double maxPressure = 0.0;
    double temperature = 0.0;
    uint16_t cellSizeCounts = 0;
    double cellSize = 0.0;        // m, from the set-up
    double cellPosition = 0.0;    // m, vertical
    double astWindowStart = 0.0;  // m along the beam
    double astWindowClipped = 0.0;
    double astWindowSize = 0.0;
    double astWindowOffset = 0.0;  // m
    uint16_t noise[4] = {};
    uint16_t beamWords[4] = {};
};

class CWaveData : public CDataRecord {
  public:
    CWaveData();
    ~CWaveData() override;
    CWaveData(const CWaveData&) = delete;
    CWaveData& operator=(const CWaveData& other);

    // Writes nothing.
    int32_t WriteRecord() override { return 0; }

    // Set-up zeroed (file type -1), header values and times zeroed, set-up
    // flag cleared, samples cleared. Gap filling and sample scale stay.
    void Reset();
    // Not complete, not valid, no samples received or missing, the samples
    // stored so far zeroed.
    void ClearSamples();
    void Setup(const WaveDataSetup& setup);

    // Decodes a header or sample record of `available` bytes from its sync
    // byte. time, when not null, becomes the burst time instead of the
    // header's clock. present: the record passed the caller's own checks.
    // False when the record is refused (fails validation, or does not hold
    // the fields it announces); nothing changes then.
    bool AddRecord(const SYSTEMTIME* time, const uint8_t* record, size_t available, bool present);
    // The same for a record that the record cursor (CKvDataBuffer) returned:
    // its checksum, which the cursor verified, is not summed again.
    bool AddCursorRecord(const SYSTEMTIME* time, const uint8_t* record, size_t available,
                         bool present);

    bool IsBurstComplete() const { return m_complete; }
    bool IsBurstValid() const { return m_valid; }
    void SetGapFilling(bool on) { m_gapFilling = on; }

    // Copies everything but the output file and the sample scale.
    void Copy(const CWaveData& other);
    // The sample at received - 1, or sample 0 while fewer than two are stored.
    const WaveSample* GetLastSample() const;

    const WaveDataSetup& GetSetup() const { return m_setup; }
    const WaveHeaderValues& GetHeader() const { return m_header; }
    const SYSTEMTIME& GetBurstTime() const { return m_burstTime; }
    const SYSTEMTIME& GetRecordTime() const { return m_recordTime; }
    // Sample i of the store; null outside 0 .. 16,383.
    const WaveSample* GetSample(int i) const;
    double GetSampleScale() const { return m_sampleScale; }
    uint8_t GetSetupFlag() const { return m_setupFlag; }
    int32_t GetReceived() const { return m_received; }
    int32_t GetMissing() const { return m_missing; }

    // The sample count adjustment of a header: counts between two powers of
    // two from 512 to 16,384 go down to the lower one, above 16,384 to 16,384.
    static int32_t AdjustSampleCount(int32_t announced);

  protected:
    void CheckGaps();
    // Zeroes the samples of cleared bursts that no new sample has taken yet:
    // before the store is read as a whole.
    void ZeroStaleSamples() const;
    WaveSample& SampleAt(int i) { return m_samples.get()[i]; }
    const WaveSample& SampleAt(int i) const { return m_samples.get()[i]; }
    void MarkUsed(int count) {
        if (count > m_used) m_used = count;
    }

    WaveDataSetup m_setup;
    SYSTEMTIME m_burstTime{};
    SYSTEMTIME m_recordTime{};
    WaveHeaderValues m_header;
    double m_sampleScale = 0.1;
    bool m_gapFilling = false;
    uint8_t m_setupFlag = 0;
    bool m_complete = false;
    bool m_valid = false;
    int32_t m_received = 0;
    int32_t m_missing = 0;

  private:
    // AddRecord once the record's frame (and checksum) passed.
    bool DecodeRecord(const SYSTEMTIME* time, const uint8_t* record, size_t available,
                      bool present);
    bool DecodeHeader(const SYSTEMTIME* time, const uint8_t* record, size_t size);
    bool DecodeSample(const uint8_t* record, size_t size, bool present);
    bool DecodeClassicSample(const uint8_t* record, size_t size, bool present);
    // False once the burst is complete, or when the header announced no
    // room for another sample: the record is then ignored.
    bool HasRoomForSample() const;
    // The sample at the received index is taken (or counted missing): the
    // counts grow, and the gap check runs once the burst is full.
    void CountSample(WaveSample& s, bool present);
    // Sample i, about to be written with the first `cells` cells of the
    // first `beams` rows and the values after the rows: what a cleared burst
    // left in it beyond those is zeroed first.
    WaveSample& TakeSample(int32_t i, int beams, int cells);
    // Zeroes the first `cells` cells of every row of samples [from, to) and
    // the values after the rows.
    void ZeroSamples(int32_t from, int32_t to, int32_t cells) const;

    struct FreeDeleter {
        void operator()(WaveSample* p) const { std::free(p); }
    };
    // About 100 MB: on the heap, obtained zeroed from the system once, and
    // only the range a burst touched is zeroed again.
    std::unique_ptr<WaveSample, FreeDeleter> m_samples;
    int32_t m_used = 0;  // samples [0, m_used) may hold nonzero bytes
    // Of those, only the first m_usedCells cells of each row: clearing a
    // burst of a few cells zeroes those, not the whole 256-cell rows.
    int32_t m_usedCells = 0;
    // Samples [m_staleFrom, m_staleTo) (their first m_staleCells cells of
    // each row and the values after the rows) still hold bytes of cleared
    // bursts; they read as zero. A clear only marks them: each is zeroed as
    // the next burst takes it, while its bytes are written anyway, and the
    // rest before anything reads the store, so a burst's samples are not
    // swept through once more at every header.
    mutable int32_t m_staleFrom = 0;
    mutable int32_t m_staleTo = 0;
    mutable int32_t m_staleCells = 0;
};
