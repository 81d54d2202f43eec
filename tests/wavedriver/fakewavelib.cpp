/*
 * Implements the wave library's C functions on top of one global record, so the driver links
 * against it and its calls can be inspected. A call first appends its name, and in most cases the
 * bytes it was given, to the log, and then hands out the result the test prepared. Tests therefore
 * reset the fake, set the results, run the driver and read the log, in that order.
 */
#include "tests/wavedriver/fakewavelib.h"

#include <algorithm>

namespace {

FakeWaveLib g_fake;

// Copies the raw bytes, so the log keeps the contents even if the caller reuses or overwrites its
// record. A null pointer is still logged, with no bytes.
template <class T>
void Log(const char* name, const T* p) {
    FakeWaveCall c;
    c.name = name;
    if (p) {
        const auto* b = reinterpret_cast<const uint8_t*>(p);
        c.bytes.assign(b, b + sizeof(T));
    }
    g_fake.calls.push_back(std::move(c));
}

}  // namespace

FakeWaveLib& Fake() { return g_fake; }

// Replacing the whole object also rewinds bandCalls and invalidates pointers obtained from Of.
void ResetFake() { g_fake = FakeWaveLib{}; }

std::vector<std::string> FakeWaveLib::Names() const {
    std::vector<std::string> out;
    for (const FakeWaveCall& c : calls) out.push_back(c.name);
    return out;
}

// The pointers lead into the calls vector, so they hold until the next library call is logged or
// the fake is reset.
std::vector<const FakeWaveCall*> FakeWaveLib::Of(const std::string& name) const {
    std::vector<const FakeWaveCall*> out;
    for (const FakeWaveCall& c : calls)
        if (c.name == name) out.push_back(&c);
    return out;
}

extern "C" {

void QV3RTSetInstrumentConfig(const WaveLibInstrumentConfig* config) {
    Log("QV3RTSetInstrumentConfig", config);
}
void QV3RTSetProcPar(const WaveLibProcPar* par) { Log("QV3RTSetProcPar", par); }
void QV3RTSetWaveHeader(const WaveLibBurstHeader* header) { Log("QV3RTSetWaveHeader", header); }
void QV3RTSetWaveSampleProfile(const WaveLibSampleProfile* profile) {
    Log("QV3RTSetWaveSampleProfile", profile);
}
void QV3RTPreProcess(int32_t profiles, WaveLibPreprocessBuffer* buffer) {
    // Only the three preset values at the end are worth keeping of the 1.4 MB.
    FakeWaveCall c;
    c.name = "QV3RTPreProcess";
    c.profiles = profiles;
    if (buffer) {
        // Twelve bytes starting at preset1 cover three adjacent four-byte values; they are taken
        // before the count is written.
        const auto* b = reinterpret_cast<const uint8_t*>(&buffer->preset1);
        c.bytes.assign(b, b + 12);
        buffer->count = g_fake.preprocessCount;
    }
    g_fake.calls.push_back(std::move(c));
}
bool KVProcess(void) {
    g_fake.calls.push_back(FakeWaveCall{"KVProcess", {}, 0});
    return g_fake.processResult;
}
void KVGetWavePar(WaveParameters* par) {
    // Logging comes before the assignment, so the log shows what the driver passed in and not the
    // fake's answer. The other getters that log their record keep the same order.
    Log("KVGetWavePar", par);
    if (par) *par = g_fake.par;
}
void KVGetWaveSpectrum(WaveSpectrumBlock* block) {
    Log("KVGetWaveSpectrum", block);
    if (block) *block = g_fake.spectrum;
}
void KVGetMeanBurstCurrent(MeanBurstCurrent* current) {
    Log("KVGetMeanBurstCurrent", current);  // the driver's polar word goes in
    if (current) {
        // polar is an input, so it is saved across the assignment that would otherwise overwrite
        // it with the prepared value.
        const int32_t polar = current->polar;
        *current = g_fake.current;
        current->polar = polar;
    }
}
void KVGetBandEst(WaveBandEstimate* band) {
    Log("KVGetBandEst", band);
    // Successive calls alternate between the two prepared bands: the first gets bands[0], the
    // second bands[1], the third bands[0] again. A null pointer does not advance the counter.
    if (band) *band = g_fake.bands[g_fake.bandCalls++ % 2];
}
void KVGetScaledEnergySpecAllType(ScaledEnergySpectra* spectra) {
    Log("KVGetScaledEnergySpecAllType", spectra);
    if (spectra) *spectra = g_fake.scaled;
}
void KVGetFullWaveDirSpectrum(FullWaveDirSpectrum* spectrum) {
    g_fake.calls.push_back(FakeWaveCall{"KVGetFullWaveDirSpectrum", {}, 0});
    if (spectrum)
        std::fill(&spectrum->values[0][0], &spectrum->values[0][0] + 200 * 90, g_fake.fullDirValue);
}
void KVGetFullDirSpectraWithEnergy(FullDirSpectraWithEnergy* spectra) {
    g_fake.calls.push_back(FakeWaveCall{"KVGetFullDirSpectraWithEnergy", {}, 0});
    if (spectra)
        std::fill(&spectra->values[0][0], &spectra->values[0][0] + 200 * 90, g_fake.energyDirValue);
}
bool KVSetFourierCoefficientSpectra(const WaveSpectrumBlock* block) {
    Log("KVSetFourierCoefficientSpectra", block);
    return g_fake.fourierResult;
}
void KVSetSpectraUsed(const SpectraUsed* used) { Log("KVSetSpectraUsed", used); }

}  // extern "C"
