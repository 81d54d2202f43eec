/*
 * Stores and loads the profile, wave and view settings through an archive, brings them into range
 * and converts them to the structures that processing takes. One table per class gives the archive
 * order and further tables give the limits, so shared templates serve the three classes. Loading
 * fills the members in table order and then clamps them; storing writes them as they stand. Wave
 * settings can also be filled from an instrument configuration, which ends in the same clamp. The
 * two conversions copy values unchecked, so members set in another way need ClampToValidRanges
 * first.
 */
#include "documents/procparam.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <variant>

#include "platform/base/saturate.h"

namespace {

// ---------------------------------------------------------------------------
// Archive forms: one table per class gives the fields in file order.

template <class T>
using Field = std::variant<double T::*, int32_t T::*, bool T::*>;

// The archive's direction decides whether the member is written or overwritten. In each overload
// the write and read calls must stay a matching pair, or the fields that follow would be read from
// the wrong position.
void SerializeValue(CArchive& ar, double& v) {
    if (ar.IsStoring())
        ar.WriteF64(v);
    else
        v = ar.ReadF64();
}

void SerializeValue(CArchive& ar, int32_t& v) {
    if (ar.IsStoring())
        ar.WriteI32(v);
    else
        v = ar.ReadI32();
}

void SerializeValue(CArchive& ar, bool& v) {
    if (ar.IsStoring())
        ar.WriteBool4(v);
    else
        v = ar.ReadBool4();
}

// Nothing but the values is written, neither a count nor a tag, so moving, inserting or retyping a
// table entry changes how existing files are read.
template <class T, size_t N>
void SerializeFields(CArchive& ar, T& obj, const std::array<Field<T>, N>& fields) {
    // The member pointer's type selects the SerializeValue overload at compile time, so a new
    // field type needs an overload and a place in Field.
    for (const Field<T>& f : fields) std::visit([&](auto m) { SerializeValue(ar, obj.*m); }, f);
}

using P = CProfProcParam;
using W = CWaveProcParam;
using V = CViewSettings;

// The compass and pressure offsets come after the test switches, and the
// correlation test last, as the workspace files hold them.
constexpr std::array<Field<P>, 17> kProfFields = {
    &P::EchoSpikeThresholdDb,
    &P::LowSnrThresholdDb,
    &P::VelocityVariationStdDevs,
    &P::SidelobeFraction,
    &P::SidelobeFraction2,
    &P::SidelobeReference,
    &P::RemoveTiltEffects,
    &P::BeamRejectionEnabled,
    &P::BeamsUsedMask,
    &P::SidelobeTestEnabled,
    &P::LowSnrTestEnabled,
    &P::EchoSpikeTestEnabled,
    &P::VelocityVariationTestEnabled,
    &P::CompassOffsetDeg,
    &P::PressureOffset,
    &P::CorrelationTestEnabled,
    &P::CorrelationThresholdPercent,
};

// The array size must equal the number of entries. With fewer entries it still compiles, but the
// rest would be null member pointers, which SerializeFields would then dereference.
constexpr std::array<Field<W>, 17> kWaveFields = {
    &W::WaveMethod,       &W::StartFrequency, &W::EndFrequency,    &W::AstStartFrequency,
    &W::AstEndFrequency,  &W::FrequencyStep,  &W::MountingHeight,  &W::CompassOffsetDeg,
    &W::Smoothing,        &W::Smoothing2,     &W::SpectrumType,    &W::DirectionBeamMask,
    &W::WaveLibraryValue, &W::PressureOffset, &W::WaveLibraryFlag, &W::WaveCellMinDepthPercent,
    &W::AstDetection,
};

constexpr std::array<Field<V>, 13> kViewFields = {
    &V::AveragingMode,    &V::AveragingHours, &V::AveragingMinutes,  &V::AveragingSeconds,
    &V::AveragingSamples, &V::ShowDataGaps,   &V::AnalogInput1Scale, &V::AnalogInput2Scale,
    &V::PlaybackRateMs,   &V::PlaybackStep,   &V::MountingDepth,     &V::DepthAxis,
    &V::Downlooking,
};

// ---------------------------------------------------------------------------
// Valid ranges. A value that is no finite number takes the field's default;
// any other is clamped.

template <class T>
struct DoubleRange {
    // Both limits are inclusive, and min must not exceed max, as std::clamp requires.
    double T::*field;
    double min;
    double max;
};

template <class T>
struct IntRange {
    int32_t T::*field;
    int32_t min;
    int32_t max;
};

// As a limit on both sides this changes no finite value; such an entry serves only to replace NaN
// and infinity by the default.
constexpr double kAny = std::numeric_limits<double>::max();
// What the processed file's user-block words hold: unsigned tenths, signed
// thousandths (the pressure offsets) and unsigned thousandths (frequencies).
constexpr double kTenthWordMax = 6553.5;
// The signed 16-bit limits divided by 1000: -32768 gives -32.768 and 32767 gives 32.767.
constexpr double kMilliWordMin = -32.768;
constexpr double kMilliWordMax = 32.767;
constexpr double kFrequencyMax = 65.535;
// The smallest frequency step of the wave page; a finer one makes the
// spectra longer than the wave library's axes.
constexpr double kMinFrequencyStep = 0.005;

constexpr DoubleRange<P> kProfDoubleRanges[] = {
    {&P::EchoSpikeThresholdDb, 0.0, kTenthWordMax},
    {&P::LowSnrThresholdDb, 0.0, kTenthWordMax},
    {&P::VelocityVariationStdDevs, 0.0, kTenthWordMax},
    {&P::SidelobeFraction, 0.0, 1.0},
    {&P::SidelobeFraction2, 0.0, 1.0},
    {&P::CompassOffsetDeg, -360.0, 360.0},
    {&P::PressureOffset, kMilliWordMin, kMilliWordMax},
};
// Masks are clamped as numbers, not cut to their bits: a BeamsUsedMask of 16 becomes 15, which
// selects all four bits, and not 0.
constexpr IntRange<P> kProfIntRanges[] = {
    {&P::SidelobeReference, 0, 1},
    {&P::BeamsUsedMask, 0, 15},
    {&P::CorrelationThresholdPercent, 0, 100},
};

// Each frequency is limited by itself; start and end are not compared here.
// GetProcessedFrequencyCount gives 0 for an end below its start.
constexpr DoubleRange<W> kWaveDoubleRanges[] = {
    {&W::StartFrequency, 0.0, kFrequencyMax},
    {&W::EndFrequency, 0.0, kFrequencyMax},
    {&W::AstStartFrequency, 0.0, kFrequencyMax},
    {&W::AstEndFrequency, 0.0, kFrequencyMax},
    {&W::FrequencyStep, kMinFrequencyStep, kFrequencyMax},
    {&W::MountingHeight, 0.0, kTenthWordMax},
    {&W::CompassOffsetDeg, -360.0, 360.0},
    {&W::PressureOffset, kMilliWordMin, kMilliWordMax},
    {&W::WaveCellMinDepthPercent, 0.0, 100.0},
};
// Smoothing and Smoothing2 have no entry because ClampToValidRanges snaps them to fixed steps
// instead. WaveLibraryValue is kept as read.
constexpr IntRange<W> kWaveIntRanges[] = {
    {&W::WaveMethod, 1, 4},
    {&W::SpectrumType, 0, 3},
    {&W::DirectionBeamMask, 0, 31},
    {&W::AstDetection, 0, 1},
};

// The playback values as the playback page accepts them.
constexpr DoubleRange<V> kViewDoubleRanges[] = {
    {&V::AnalogInput1Scale, -kAny, kAny},
    {&V::AnalogInput2Scale, -kAny, kAny},
    {&V::MountingDepth, -kAny, kAny},
};
// The averaging members are not limited here; GetAveragingInterval copes with unlisted modes and
// small or negative times.
constexpr IntRange<V> kViewIntRanges[] = {
    {&V::PlaybackRateMs, 0, 32768},
    {&V::PlaybackStep, 0, 32768},
};

template <class T, size_t ND, size_t NI>
void ClampFields(T& obj, const DoubleRange<T> (&doubles)[ND], const IntRange<T> (&ints)[NI]) {
    // Built once from T's default constructor. Its values are used without clamping, so each
    // default must itself lie within its range.
    static const T defaults;
    for (const DoubleRange<T>& r : doubles) {
        double& v = obj.*r.field;
        // The finite test has to come first: std::clamp would return NaN unchanged and would turn
        // infinity into a limit instead of the default.
        v = std::isfinite(v) ? std::clamp(v, r.min, r.max) : defaults.*r.field;
    }
    for (const IntRange<T>& r : ints) obj.*r.field = std::clamp(obj.*r.field, r.min, r.max);
}

// The smoothing values of the wave page's track bar: up to 16, 32 and 64
// the next of them, anything larger 128.
int32_t SnapSmoothing(int32_t v) {
    // The steps must ascend, as the first one not below v wins: 0 and negative values give 16, 17
    // gives 32, and 65 passes the loop and gives 128.
    for (int32_t step : {16, 32, 64})
        if (v <= step) return step;
    return 128;
}

float ToFloat(double v) { return static_cast<float>(v); }

}  // namespace

// ---------------------------------------------------------------------------
// CProfProcParam

void CProfProcParam::SetDefaults() {
    EchoSpikeThresholdDb = 70.0;
    LowSnrThresholdDb = 3.0;
    VelocityVariationStdDevs = 5.0;
    SidelobeFraction = 0.9;
    SidelobeFraction2 = 0.9;
    SidelobeReference = 0;
    RemoveTiltEffects = false;
    BeamRejectionEnabled = false;
    // Binary 0111, the three lowest of the four beam bits.
    BeamsUsedMask = 7;
    SidelobeTestEnabled = true;
    LowSnrTestEnabled = true;
    EchoSpikeTestEnabled = true;
    VelocityVariationTestEnabled = true;
    CorrelationTestEnabled = true;
    CorrelationThresholdPercent = 50;
    CompassOffsetDeg = 0.0;
    PressureOffset = 0.0;
}

void CProfProcParam::Serialize(CArchive& ar) {
    SerializeFields(ar, *this, kProfFields);
    // Only after loading, so that storing never alters the object.
    if (ar.IsLoading()) ClampToValidRanges();
}

void CProfProcParam::ClampToValidRanges() { ClampFields(*this, kProfDoubleRanges, kProfIntRanges); }

void CProfProcParam::ToQualitySettings(CurrentQcSettings& out) const {
    // Resets everything first, so that a field not assigned below holds its own default and
    // nothing left by the caller.
    out = CurrentQcSettings{};
    out.snrThreshold = ToFloat(LowSnrThresholdDb);
    out.surfaceMethod = SidelobeReference;
    out.depthFactor = ToFloat(SidelobeFraction);
    out.secondFactor = ToFloat(SidelobeFraction2);
    out.spikeThreshold = ToFloat(EchoSpikeThresholdDb);
    out.outlierFactor = ToFloat(VelocityVariationStdDevs);
    // Within the clamped range of 0 to 100 the mask drops nothing.
    out.corrThreshold = static_cast<uint8_t>(CorrelationThresholdPercent & 0xFF);
    out.declination = ToFloat(CompassOffsetDeg);
    out.binMapping = RemoveTiltEffects ? 1 : 0;
    out.beamSelection = BeamRejectionEnabled ? 1 : 0;
    out.beamMask = static_cast<uint32_t>(BeamsUsedMask);
    // There is no separate switch for the offset: its size turns the correction on, so 0.5 or -0.5
    // gives 1 and 0 gives 0.
    out.declinationOn = std::fabs(CompassOffsetDeg) > 0.0001 ? 1 : 0;
    out.surfaceTestOn = SidelobeTestEnabled ? 1 : 0;
    out.snrTestOn = LowSnrTestEnabled ? 1 : 0;
    out.spikeTestOn = EchoSpikeTestEnabled ? 1 : 0;
    out.outlierTestOn = VelocityVariationTestEnabled ? 1 : 0;
    out.corrTestOn = CorrelationTestEnabled ? 1 : 0;
}

// ---------------------------------------------------------------------------
// CWaveProcParam

void CWaveProcParam::SetDefaults() {
    WaveMethod = 4;
    StartFrequency = 0.02;
    EndFrequency = 0.49;
    AstStartFrequency = 0.02;
    AstEndFrequency = 0.99;  // twice the end frequency plus one step
    // In whole millihertz these defaults give (490 - 20) / 10 + 1 = 48 frequencies, and (990 - 20)
    // / 10 + 1 = 98 for the AST range.
    FrequencyStep = 0.01;
    MountingHeight = 0.5;
    CompassOffsetDeg = 0.0;
    Smoothing = 64;
    Smoothing2 = 64;
    SpectrumType = 2;
    DirectionBeamMask = 31;
    WaveLibraryValue = 90;
    PressureOffset = 0.0;
    WaveLibraryFlag = true;
    WaveCellMinDepthPercent = 80.0;
    AstDetection = 0;
}

void CWaveProcParam::Serialize(CArchive& ar) {
    SerializeFields(ar, *this, kWaveFields);
    if (ar.IsLoading()) ClampToValidRanges();
}

void CWaveProcParam::ClampToValidRanges() {
    ClampFields(*this, kWaveDoubleRanges, kWaveIntRanges);
    // Snapping works for any integer, so these two need no clamp before it.
    Smoothing = SnapSmoothing(Smoothing);
    Smoothing2 = SnapSmoothing(Smoothing2);
}

void CWaveProcParam::ToProcParRecord(WaveProcParRecord& out) const {
    out = WaveProcParRecord{};
    out.method = WaveMethod;
    out.startFrequency = ToFloat(StartFrequency);
    out.endFrequency = ToFloat(EndFrequency);
    out.astStartFrequency = ToFloat(AstStartFrequency);
    out.astEndFrequency = ToFloat(AstEndFrequency);
    out.frequencyStep = ToFloat(FrequencyStep);
    out.mountingHeight = ToFloat(MountingHeight);
    out.directionalOffset = ToFloat(CompassOffsetDeg);
    out.smoothingBins = Smoothing;
    out.smoothingBins2 = Smoothing2;
    out.spectrumSelected = SpectrumType;
    out.beamsIncluded = DirectionBeamMask;
    out.count = WaveLibraryValue;
    out.pressureOffset = ToFloat(PressureOffset);
    out.directionFrom = WaveLibraryFlag ? 1 : 0;
    out.waveCellMinDepth = ToFloat(WaveCellMinDepthPercent);
    out.astDetection = AstDetection;
}

void CWaveProcParam::SetFromConfig(const CKvConf& conf) {
    // WaveLibraryValue, WaveLibraryFlag, WaveCellMinDepthPercent and AstDetection are not taken
    // from the configuration, so they return to their defaults here and earlier choices are lost.
    SetDefaults();
    WaveMethod = conf.GetWaveProcessingMethod();
    StartFrequency = conf.GetWaveStartFrequency();
    EndFrequency = conf.GetWaveEndFrequency();
    AstStartFrequency = conf.GetWaveStartFrequency2();
    AstEndFrequency = conf.GetWaveEndFrequency2();
    FrequencyStep = conf.GetWaveFrequencyStep();
    MountingHeight = conf.GetWaveDistanceFromBottom();
    CompassOffsetDeg = conf.GetCompassOffset();
    // The configuration supplies one smoothing value, which serves for both members.
    Smoothing = Smoothing2 = conf.GetWaveSmoothing();
    SpectrumType = conf.GetWaveSpectrumType();
    DirectionBeamMask = conf.GetWaveBeamMask();
    PressureOffset = conf.GetPressureOffset();
    // Must come last, since it corrects what the configuration supplied: a frequency step of 0
    // becomes 0.005 and a method of 0 becomes 1.
    ClampToValidRanges();
}

// ---------------------------------------------------------------------------
// CViewSettings

void CViewSettings::Serialize(CArchive& ar) {
    SerializeFields(ar, *this, kViewFields);
    if (ar.IsLoading()) ClampToValidRanges();
}

void CViewSettings::ClampToValidRanges() { ClampFields(*this, kViewDoubleRanges, kViewIntRanges); }

int CViewSettings::GetAveragingInterval(int a) const {
    // 64 bits wide, so that the product and the sum below cannot overflow before the result is
    // saturated.
    int64_t interval;
    switch (AveragingMode) {
        case 0:
            // With a = 600 and 6 samples this is 3600; zero or negative samples end up as a
            // through the maximum below.
            interval = int64_t{a} * AveragingSamples;
            break;
        case 1:
            interval = 3600;
            break;
        case 2:
            interval = 86400;
            break;
        case 3:
            // In seconds: 1 hour 30 minutes gives 5400.
            interval =
                int64_t{AveragingHours} * 3600 + int64_t{AveragingMinutes} * 60 + AveragingSeconds;
            break;
        default:
            return a;
    }
    // The result is never shorter than a: for a = 7200, an interval of 3600 still returns 7200.
    return SaturateInt<int>(std::max(int64_t{a}, interval));
}
