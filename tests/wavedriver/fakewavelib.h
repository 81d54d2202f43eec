// A recording stand-in of the wave library for the driver's tests: every call is logged in
// order with a copy of the record it was given, and the results it hands out are set by the
// test beforehand.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/wavelib/Tessalinax.h"

struct FakeWaveCall {
    std::string name;
    std::vector<uint8_t> bytes;  // the record as it was passed (null pointer: empty)
    int32_t profiles = 0;        // QV3RTPreProcess only
};

struct FakeWaveLib {
    std::vector<FakeWaveCall> calls;

    // What the calls hand out.
    bool processResult = true;
    bool fourierResult = true;
    WaveParameters par{};
    MeanBurstCurrent current{};
    WaveSpectrumBlock spectrum{};
    WaveBandEstimate bands[2]{};
    ScaledEnergySpectra scaled{};
    float fullDirValue = 0.0f;    // every value of KVGetFullWaveDirSpectrum
    float energyDirValue = 0.0f;  // every value of KVGetFullDirSpectraWithEnergy
    int32_t preprocessCount = 0;  // written to the buffer's count
    int bandCalls = 0;

    std::vector<std::string> Names() const;
    // The calls of one name, in order.
    std::vector<const FakeWaveCall*> Of(const std::string& name) const;
    template <class T>
    static T As(const FakeWaveCall& c) {
        T t{};
        std::memcpy(&t, c.bytes.data(), c.bytes.size() < sizeof(T) ? c.bytes.size() : sizeof(T));
        return t;
    }
};

// The one fake of the process (the library is one per process too).
FakeWaveLib& Fake();
// Forgets the calls and restores the default results.
void ResetFake();
