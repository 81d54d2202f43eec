// The fifteen exported calls: each forwards to the calling thread's own context and lets no
// exception cross the C boundary.
#include "platform/wavelib/Tessalinax.h"

#include <memory>

#include "platform/wavelib/waveprocessor.h"

namespace {

// One context per calling thread, made on the thread's first call and freed when the thread
// ends: bursts processed on different threads never meet. Only the pointer lives in thread
// storage, so that the library's thread block stays small. Throws when out of memory, inside
// the guard of the call.
tessalinax::CWaveProcessor& Context() {
    thread_local std::unique_ptr<tessalinax::CWaveProcessor> context;
    if (!context) context = std::make_unique<tessalinax::CWaveProcessor>();
    return *context;
}

template <typename F>
void Guard(F&& f) {
    try {
        f();
    } catch (...) {
        // Out of memory while making the context or growing the burst store: the call has
        // no effect.
    }
}

}  // namespace

extern "C" {

TESSALINAX_API void QV3RTSetInstrumentConfig(const WaveLibInstrumentConfig* config) {
    Guard([&] { Context().SetInstrumentConfig(config); });
}

TESSALINAX_API void QV3RTSetProcPar(const WaveLibProcPar* par) {
    Guard([&] { Context().SetProcPar(par); });
}

TESSALINAX_API void QV3RTSetWaveHeader(const WaveLibBurstHeader* header) {
    Guard([&] { Context().SetWaveHeader(header); });
}

TESSALINAX_API void QV3RTSetWaveSampleProfile(const WaveLibSampleProfile* profile) {
    Guard([&] { Context().AddSample(profile); });
}

TESSALINAX_API void QV3RTPreProcess(int32_t profiles, WaveLibPreprocessBuffer* buffer) {
    Guard([&] { Context().PreProcess(profiles, buffer); });
}

TESSALINAX_API bool KVProcess(void) {
    bool ok = false;
    Guard([&] { ok = Context().Process(); });
    return ok;
}

TESSALINAX_API void KVGetWavePar(WaveParameters* par) {
    Guard([&] { Context().GetWavePar(par); });
}

TESSALINAX_API void KVGetWaveSpectrum(WaveSpectrumBlock* block) {
    Guard([&] { Context().GetWaveSpectrum(block); });
}

TESSALINAX_API void KVGetMeanBurstCurrent(MeanBurstCurrent* current) {
    Guard([&] { Context().GetMeanBurstCurrent(current); });
}

TESSALINAX_API void KVGetBandEst(WaveBandEstimate* band) {
    Guard([&] { Context().GetBandEst(band); });
}

TESSALINAX_API void KVGetScaledEnergySpecAllType(ScaledEnergySpectra* spectra) {
    Guard([&] { Context().GetScaledEnergy(spectra); });
}

TESSALINAX_API void KVGetFullWaveDirSpectrum(FullWaveDirSpectrum* spectrum) {
    Guard([&] { Context().GetFullWaveDirSpectrum(spectrum); });
}

TESSALINAX_API void KVGetFullDirSpectraWithEnergy(FullDirSpectraWithEnergy* spectra) {
    Guard([&] { Context().GetFullDirSpectraWithEnergy(spectra); });
}

TESSALINAX_API bool KVSetFourierCoefficientSpectra(const WaveSpectrumBlock* block) {
    bool ok = false;
    Guard([&] { ok = Context().SetFourierCoefficientSpectra(block); });
    return ok;
}

TESSALINAX_API void KVSetSpectraUsed(const SpectraUsed* used) {
    Guard([&] { Context().SetSpectraUsed(used); });
}

}  // extern "C"
