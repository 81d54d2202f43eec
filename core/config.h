// The deployment configuration model of the classic instruments.
//
// One CConfig holds every setting of a deployment in physical units, the
// instrument timing words that the user block stores for them and the values
// derived from them. Planning (decodeMode 0) computes the timing words from
// the settings; decoding (decodeMode 1) computes the distances from the
// stored words. Recalculate runs the direction asked for, then Validate and
// the budget step.
//
// Units: frequencies in Hz; cell sizes and ranges in m along the beam;
// blanking, transmit, receive and ping distances in cm along the beam;
// intervals in s; timing words in instrument counts. Rounding is half away
// from zero wherever the model rounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CKvConf;

class CConfig {
  public:
    CConfig();
    virtual ~CConfig();

    // Stores the module whose string table supplies the messages (null: the
    // program's own; there is one table on Linux, so it is only kept), resets
    // the options and fills every family's defaults, ending as family 0.
    void Init(void* module);
    void SetDefaults(int16_t beams, int32_t familyCode, double frequency, int32_t zCell,
                     int32_t profilerOption);
    void SetQv3rtMode(bool on) { qv3rtMode = on ? 1 : 0; }

    // Returns the result of Validate (0 when validation is skipped).
    int32_t Recalculate();
    // 0 when no rule stopped the validation, 1 when one did.
    int32_t Validate();

    // Value conversions.
    static int32_t GetSamplingRateHz(int32_t code);
    double GetMaxWaveFrequency() const;
    double GetNominalVelocityRange(int32_t index) const;
    static double GetAnalogOutputRange(int32_t index);
    double LagToPulseDistance(uint16_t lag) const;
    uint16_t CellSizeToCounts(double cellSizeM) const;
    double CountsToCellSize(uint16_t counts) const;
    int32_t LagToVelocityRangeIndex(uint16_t lag) const;
    static int32_t AverageWordToRateCode(uint16_t word);
    static int32_t SamplesToRateCode(int32_t samplesPerSecond);
    int32_t ScaleWordToAnalogRange(uint16_t scaleWord, int32_t velocityIndex) const;
    uint16_t AnalogRangeToScaleWord(int32_t rangeIndex, int32_t velocityIndex) const;
    static const char* GetPowerLevelName(int32_t level);
    double GetDefaultCellSize() const;
    double GetDefaultZCellSize() const;

    // The class-wide last message; returns a copy and empties it.
    static std::string GetLastMessage();
    static void* GetMessageModule() { return s_messageModule; }

    // Timing-word conversions. A negative frequency means frequencyHz.
    double TransmitCountsToCm(uint16_t counts, double frequency = -1.0) const;
    double BlankingCountsToCm(uint16_t t1Counts, uint16_t t2Counts, double frequency = -1.0) const;
    double ReceiveCountsToCm(uint16_t counts, double frequency = -1.0) const;
    double PingCountsToCm(uint16_t counts, double frequency = -1.0) const;
    uint16_t TransmitCmToCounts(double cm, double frequency = -1.0) const;
    uint16_t BlankingCmToCounts(double blankingCm, double transmitCm,
                                double frequency = -1.0) const;
    uint16_t ReceiveCmToCounts(double cm, double frequency = -1.0) const;
    uint16_t PingCmToCounts(double cm, double frequency = -1.0) const;
    static uint16_t T5ValueToCounts(double value);

    // Measurement load and pings per burst. A negative ping distance means
    // pingDistanceCm (the Z-cell profiler passes its increased distance).
    int16_t LoadFromPings(uint16_t pings, int32_t beamCount, int32_t fast) const;
    uint16_t PingsFromLoad(int32_t load, int32_t beamCount, int32_t fast,
                           double pingDistance = -1.0) const;
    uint16_t PingsFromAverage(int32_t average, int32_t beamCount, int32_t fast,
                              double pingDistance = -1.0) const;
    double DefaultPingDistanceCm(int32_t cellCount, double cellSizeM, double transmitCm,
                                 double blankCm, int32_t beamCount) const;

    // Derived values of the recalculation.
    void ApplyAutomaticSettings();
    void ComputeTimingWords();
    void UpdateBudget();
    void UpdateVelocityRanges();
    int32_t GetAutomaticPowerLevel() const;
    uint16_t DefaultAverageInterval(uint16_t interval) const;
    uint16_t DefaultCompassUpdateRate() const;
    double DefaultBlankingCm() const;
    double DefaultSalinity() const;
    uint16_t DiagnosticsPingsForWaveRate() const;
    int16_t HighResolutionCellCount() const;
    double HighResolutionPulseDistance(int32_t cellCount) const;
    uint16_t VelocityRangeLag(double velocity) const;
    uint16_t HighResolutionPings(int32_t load, int32_t beamCount, int32_t cellCount,
                                 double pingDistance, double t5Val, int32_t lagCount) const;

    friend bool operator==(const CConfig&, const CConfig&) = default;

    // ---- Fields: public to the system's own code (converters, reports). ----
    int32_t family = 0;
    double frequencyHz = 2000000.0;
    int32_t astOption = 0;
    int32_t highResolution = 0;
    int32_t longRangeOption = 0;
    int32_t immEnabled = 0, immDeviceId = 0, immTransmitPowerLow = 0, immAsciiFormat = 0;
    int32_t hydrolabInput = 0;
    int32_t qv3rtMode = 0;
    int32_t settingsGiven = 0;
    int32_t decodeMode = 0;
    uint16_t measurementInterval = 0;
    int32_t compassRateChoice = 0, rangeChoice = 0, powerChoice = 0;
    int32_t samplingRateCode = 0;
    double samplingRateHz = 0.0;
    uint16_t samplesPerBurst = 0;
    int32_t velocityRangeIndex = 0;
    int32_t burstMode = 0;
    int32_t analogOutputEnabled = 0;
    int32_t analogOutputRangeIndex = 0;
    double cellSize = 1.0;
    int16_t cells = 1;
    int32_t waveEnabled = 0;
    int32_t waveSamplingRateCode = 0;
    int32_t waveSamples = 0;
    double stageCellPosition = 0.0;
    int32_t stageSurfaceFlag = 0;
    double stageMaxRange = 0.0;
    int32_t analogInput1Type = 0, analogInput2Type = 0;
    int32_t powerOutputEnabled = 0;
    int32_t suvEnabled = 0;
    int32_t waveSamplingRateHz = 0;
    int32_t iceEnabled = 0;
    uint16_t averageInterval = 0;
    double blankingCm = 0.0;
    int16_t measurementLoad = 0;
    int32_t measurementLoadAuto = 0;
    int32_t coordinateSystem = 0;
    uint16_t compassUpdateRate = 0;
    int32_t powerLevel = 0;
    int32_t userSoundSpeed = 0;
    double soundSpeed = 0.0;
    double salinity = 0.0;
    int16_t diagnosticsEnabled = 0;
    uint16_t diagnosticsSamples = 0;
    uint16_t wrapMode = 0;
    double waveCellSize = 0.0;
    int32_t waveCellPositionMode = 0;
    double waveCellPosition = 0.0;
    uint16_t waveCellPositionPercent = 0, waveCellPositionFixed = 0;
    uint16_t stageAverageInterval = 0, stageQualityThreshold = 0;
    int32_t stagePingMode = 0;
    int32_t fastSampling = 0;
    int32_t syncOutputOther = 0, syncInputBit9 = 0, syncInputBit8 = 0;
    int32_t waveInterval = 0;
    int32_t wavePowerLevel = 0;
    int32_t astThreshold = 0;
    int32_t serialCtInput = 0;
    double astReserveDistance = 0.0;
    double maxWaveHeight = 0.0;
    double astWindowStart = 0.0;
    int32_t astFindFirstPeak = 0;
    double astWindowSize = 0.0;
    int32_t distanceMeasurement = 0;
    int32_t velocimeterFlag20b10 = 0, velocimeterPowerFlag = 0;
    int32_t fieldProbe = 0;
    int32_t diagnosticsInterval = 0;
    int32_t imuEnabled = 0;
    int32_t imuDataType = 0;
    int32_t imuByte26 = 0, imuByte27 = 0;
    int32_t advDataFormat = 0;
    int32_t onboardWaveProcessing = 0;
    double distanceFromBottom = 0.0;
    double bandSeparationFrequency = 0.0;
    int32_t waveProcFlag0 = 0;
    int32_t waveParameters = 0, waveBandParameters = 0, energySpectra = 0, fourierCoefficients = 0,
            waveSerialOutput = 0;
    int32_t waveProcFlag4 = 0;
    double pressureOffset = 0.0;
    double compassOffset = 0.0;
    double waveStartFrequency = 0.0, waveFrequencyStep = 0.0, waveEndFrequency = 0.0;
    int32_t waveProcessingMethod = 0, waveSpectrumType = 0, waveSmoothing = 0, waveBeamMask = 0;
    int32_t zCellEnabled = 0;
    double zCellSize = 0.0;
    uint16_t t1 = 0, t1Lag2 = 0, t2 = 0, t3 = 0, t4 = 0, t5 = 0;
    double transmitLengthCm = 0.0, receiveLengthCm = 0.0, pingDistanceCm = 0.0, t5Value = 0.0;
    uint16_t pingsPerBurst = 0;
    int16_t beams = 3;
    int32_t syncFlag1 = 0, syncFlag3 = 0;
    uint16_t lag1 = 0, lag2 = 0;
    uint16_t system43 = 0;
    uint16_t diagnosticsCellOrBeams = 0, diagnosticsPings = 0;
    int32_t waveFlag68b0 = 0, waveFlag68b1 = 0;
    uint16_t waveTransmitCounts = 0, waveBlankingCounts = 0, waveCellSizeCounts = 0;
    uint16_t waveWord448 = 0, waveWord450 = 0, astWindowSizeCounts = 0;
    uint16_t smallMeterWord446 = 0, smallMeterWord448 = 0, smallMeterWord444 = 0;
    int16_t headBeams = 3;
    int32_t longRangeBits24[8] = {};
    int32_t longRangeWord26 = 0, longRangeWord28 = 0;
    int32_t longRangeBit436b0 = 0, longRangeBit436b1 = 0, longRangeLevel436 = 0;
    double longRangeValueA = 0.0, longRangeValueB = 0.0;
    int32_t longRangeWord448 = 0, longRangeWord450 = 0;
    uint16_t longRangeWord440 = 0, longRangeWord442 = 0, longRangeWord454 = 0;
    int32_t longRangeBit58b15 = 0;
    int32_t astWord450 = 0;
    int32_t astFlag24b5 = 0;
    uint16_t distanceLag2 = 0;
    int32_t distanceLag1 = 0;
    uint8_t distanceSettings[24] = {};
    int32_t velocimeterBit58b11 = 0, velocimeterBit58b10 = 0;
    uint8_t velocimeterWords468[8] = {};
    int32_t velocimeterBit20b3 = 0, velocimeterBit58b12Clear = 0;
    uint16_t system44 = 0;
    int32_t velocimeterLevel22 = 0;
    int32_t velocimeterBit22b1 = 0, velocimeterBit58b14 = 0, velocimeterBit58b15 = 0;
    uint16_t lag1Probe2 = 0, lag2Probe2 = 0;
    int32_t profilerBit58b7 = 0;
    double pulseDistanceLag1 = 0.0;
    double profileRange = 0.0;
    double hrVelocityRange = 0.0;
    int32_t hrLagMode = 0;
    double hrProfileRange = 0.0, hrProfileRange2 = 0.0;
    int32_t powerLevel2 = 0;
    int32_t hrBits68a = 0, hrBits68b = 0;
    int32_t timingFlag68b2 = 0;
    double hrLagDistance0 = 0.0, hrLagDistance1 = 0.0;
    int32_t delayedStart = 0, delayedStartSeconds = 0;
    int32_t seasonalSampling = 0;
    double seasonStart = 0.0;
    uint16_t seasonInterval1 = 0;
    double seasonEnd = 0.0;
    uint16_t seasonInterval2 = 0;
    int32_t extendedVelocityRange = 0;
    uint16_t t2Lag2 = 0, t3Lag2 = 0;
    double blankingLag2Cm = 0.0;
    uint16_t waveSamplesPerRecord = 0;
    uint16_t zCellT1 = 0, zCellT2 = 0, zCellT3 = 0;
    double zCellBlankingCm = 0.0;
    double deploymentTime = 0.0;
    char deploymentName[7] = {};
    char comments[81] = {};
    double deploymentDays = 0.0;
    double batteryCapacity = 0.0;
    double verticalVelocityRange = 0.0, horizontalVelocityRange = 0.0;
    int16_t measurementLoadHr = 0;

    // ---- Conversions with the classic configuration blocks ----
    // Fills the model from the hardware, head and user blocks of k, runs the
    // recalculation in decode mode (settings from the file, distances from
    // the stored timing words), then leaves decodeMode = decode. The option
    // flags are taken from k alone, nothing of the model's previous file
    // survives in them. The blocks are trusted: their frames were checked
    // when they were set. Family detection may update k's family.
    void FromUserConfig(CKvConf& k, int32_t decode);
    // Rebuilds k's whole user block from the model (the family's defaults,
    // then the model's settings). The hardware and head blocks are not
    // touched; the probe flag of the laboratory velocimeter is.
    void ToUserConfig(CKvConf& k) const;
    // Builds k's three blocks and the model from a 66-byte plan header. 1 on
    // success; 0, and neither object changed, when fewer than 66 bytes are
    // available, the frame is wrong, the checksum differs (checked when
    // checkChecksum is nonzero), the header has more than 4 beams, 0 or more
    // than 128 cells, or a frequency of 0. Sets g_beamAngleDeg from the head
    // it builds, since the header's vertical distances become along-beam
    // distances with that head's angle.
    int FromQv3rtHeader(const uint8_t* header, size_t available, CKvConf& k, int32_t checkChecksum);

  private:
    void SetWaveProcessingDefaults();
    void SetWaveProcessingDefaultsSecondHalf();
    double Freq(double frequency) const { return frequency < 0.0 ? frequencyHz : frequency; }
    // One profiler receive count, in m: 750 / (F * 4 / 255); 0 for F = 0.
    static double ReceiveCountLength(double frequency);
    // One profiler transmit count, in m: 750 / (F / 16); 0 for F = 0.
    static double TransmitCountLength(double frequency);
    void RecalculateVelocimeter();
    void RecalculateProfiler();
    void RecalculateOther();
    // Planning: the timing words T1-T5 of the distances and the T5 value.
    void EncodeTimingDistances();
    // Decoding: the distances of the stored timing words T1-T4 and T5.
    void DecodeTimingDistances();
    void RecalculateLabVelocimeter();
    int32_t ValidateVelocimeter();
    int32_t ValidateProfiler();
    int32_t ValidateSmallMeter();
    int32_t ValidateLongRange();
    int32_t ValidateLabVelocimeter();
    int32_t ValidateSinglePoint();
    bool CheckDiagnosticsSamples();
    void SetMessage(int id, std::string text);
    void ShowNotice();

    static void* s_messageModule;
    static std::string s_lastMessage;
    static int s_lastMessageId;
};

// The local time now as an OLE date (days since 1899-12-30), 0 when it cannot
// be had.
double CurrentOleDate();
// Adds days to an OLE date; a negative date's time part counts forward from
// its day part, as OLE dates do.
double AddDaysToOleDate(double date, double days);
