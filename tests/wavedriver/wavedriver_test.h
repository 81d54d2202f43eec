// Shared helpers of the wave driver's tests: the workspace layer's default processing
// parameters, a wave set-up and bursts fed through the driver's record decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/wavedataex.h"
#include "tests/fixtures/waverecords.h"

// A copy of a value: the library's records are packed, and the test macros would bind a
// reference to a field that may lie at any address.
template <class T>
constexpr T Val(T v) {
    return v;
}

inline WaveProcParRecord DefaultProcPar() {
    WaveProcParRecord p{};
    p.method = 4;
    p.startFrequency = 0.02f;
    p.endFrequency = 0.49f;
    p.astStartFrequency = 0.02f;
    p.astEndFrequency = 0.99f;
    p.frequencyStep = 0.01f;
    p.mountingHeight = 0.5f;
    p.directionalOffset = 0.0f;
    p.smoothingBins = 64;
    p.smoothingBins2 = 64;
    p.spectrumSelected = 2;
    p.beamsIncluded = 31;
    p.count = 90;
    p.pressureOffset = 0.0f;
    p.directionFrom = 1;
    p.waveCellMinDepth = 80.0f;
    p.astDetection = 0;
    return p;
}

inline WaveDataSetup DriverSetup(int32_t coordinateSystem, int32_t beams = 4) {
    WaveDataSetup s;
    s.fileType = 3;
    s.samplingRateCode = 2;
    s.samplesPerBurst = 2048;
    s.frequency = 1000000.0;
    s.beamAngle = 25.0;
    s.forwarded[0] = 1.5;
    s.forwarded[3] = -4.0;
    s.pings = 7;
    s.coordinateSystem = coordinateSystem;
    s.blanking = 50.0;  // cm
    s.cellSize = 1.0;   // m
    s.beams = beams;
    s.planValue = 2.5;
    // Identity beam matrix, n x n packed for n beams.
    for (int i = 0; i < beams; ++i) s.beamMatrix[i * beams + i] = 4096;
    return s;
}

// Feeds a header and `samples` sample records; velocities base + beam * 100 + cell (mm/s).
inline void FeedRecords(CWaveDataEx& w, int samples, int cells, int16_t base = 100,
                        uint16_t announced = 0, const FixtureWaveHeader* header = nullptr) {
    FixtureWaveHeader h = header ? *header : FixtureWaveHeader{};
    h.samples = announced ? announced : static_cast<uint16_t>(samples);
    h.cells = static_cast<uint16_t>(cells);
    const FixtureBytes hr = WaveHeaderRecord(h);
    w.AddRecord(nullptr, hr.data(), hr.size(), true);
    const int beams = w.GetHeader().beams;
    for (int i = 0; i < samples; ++i) {
        FixtureWaveSample s;
        s.beams = beams;
        s.cells = cells;
        s.pressure = 10.0f + 0.01f * static_cast<float>(i);
        s.astDistance = 9.0f;
        s.leDistance = 8.5f;
        s.astTimeOffset = static_cast<int16_t>(-3 - i);
        s.heading = 4500;
        s.pitch = 100;
        s.roll = -200;
        for (int b = 0; b < beams; ++b)
            for (int c = 0; c < cells; ++c) {
                s.velocity.push_back(static_cast<int16_t>(base + b * 100 + c));
                s.amplitude.push_back(static_cast<uint8_t>(10 + b));
                s.correlation.push_back(static_cast<uint8_t>(90 - c));
            }
        const FixtureBytes r = WaveSampleRecord(s);
        w.AddRecord(nullptr, r.data(), r.size(), true);
    }
}
