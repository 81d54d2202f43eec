// The wave library called from several threads at once: each thread has its own context, so
// the bursts that threads process side by side give exactly what each gives alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "platform/wavelib/Tessalinax.h"
#include "tests/fixtures/wavesynth.h"

namespace {

// Every byte of every result of a run, in one buffer.
std::vector<unsigned char> ResultBytes(const WaveLibFullRun& run) {
    std::vector<unsigned char> out;
    auto put = [&out](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        out.insert(out.end(), b, b + n);
    };
    const WaveLibResults& r = run.live;
    put(&r.processed, sizeof r.processed);
    put(&r.par, sizeof r.par);
    put(&r.current, sizeof r.current);
    put(&run.components, sizeof run.components);
    put(&r.spectrum, sizeof r.spectrum);
    put(r.bands, sizeof r.bands);
    put(&r.scaled, sizeof r.scaled);
    const int count = std::clamp<int>(r.preprocess->count, 0, kWaveLibPreprocessEntries);
    put(r.preprocess.get(), offsetof(WaveLibPreprocessBuffer, samples) +
                                static_cast<std::size_t>(count) * sizeof(PreprocessedSample));
    put(r.direction.get(), sizeof *r.direction);
    put(run.energy.get(), sizeof *run.energy);
    put(&run.handedBack, sizeof run.handedBack);
    put(run.backDirection.get(), sizeof *run.backDirection);
    put(run.backEnergy.get(), sizeof *run.backEnergy);
    put(run.backSpectrum.get(), sizeof *run.backSpectrum);
    return out;
}

std::vector<unsigned char> RunAlone(const SynthBurst& burst) {
    WaveLibFullRun run;
    RunBurstFully(burst, run);
    EXPECT_TRUE(run.live.processed);
    return ResultBytes(run);
}

// Two different bursts: MLM with surface tracking on a spread sea in beam coordinates, and
// SUV on two wave systems in earth coordinates with gaps, "To" and a compass offset.
SynthBurst FirstBurst() {
    SynthInstrument inst;
    inst.headingDeg = 40.0;
    SynthBurst b = SynthesiseBurst(
        SynthSea::Jonswap(1.5, 9.0, 0.05, 0.35, 1024, 21, 200.0).WithSpread(8.0), inst);
    b.par.method = kWaveMethodMlmAst;
    return b;
}

SynthBurst SecondBurst() {
    SynthInstrument inst;
    inst.coordinateSystem = kWaveCoordEnu;
    inst.gapShare = 0.05;
    inst.seed = 9;
    const SynthSea sea = SynthSea::Jonswap(1.0, 12.0, 0.05, 0.11, 1024, 22, 300.0)
                             .With(SynthSea::Jonswap(0.8, 4.5, 0.21, 0.34, 1024, 23, 45.0));
    SynthBurst b = SynthesiseBurst(sea, inst);
    b.par.method = kWaveMethodSuv;
    b.par.directionFrom = 0;
    b.par.directionalOffsetDeg = -12.0f;
    return b;
}

TEST(WaveLibThreads, BurstsSideBySideGiveTheOneThreadResults) {
    const SynthBurst bursts[2] = {FirstBurst(), SecondBurst()};
    const std::vector<unsigned char> alone[2] = {RunAlone(bursts[0]), RunAlone(bursts[1])};
    ASSERT_NE(alone[0], alone[1]);

    constexpr int kRuns = 8;
    std::atomic<int> mismatches[2] = {0, 0};
    std::latch start(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < kRuns; ++i) {
                WaveLibFullRun run;
                RunBurstFully(bursts[t], run);
                if (ResultBytes(run) != alone[t]) ++mismatches[t];
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(mismatches[0].load(), 0);
    EXPECT_EQ(mismatches[1].load(), 0);
}

TEST(WaveLibThreads, ANewThreadStartsWithAContextOfItsOwn) {
    const SynthBurst burst = FirstBurst();
    WaveLibResults mine;
    FeedBurst(burst, mine);
    ASSERT_TRUE(mine.processed);

    WaveParameters seen{};
    bool processed = true;
    std::thread([&] {
        // Nothing set up on this thread: no results, and nothing to process.
        KVGetWavePar(&seen);
        processed = KVProcess();
        // Its own set-up and burst leave the first thread's context alone.
        WaveLibResults other;
        FeedBurst(SecondBurst(), other);
    }).join();
    EXPECT_NE(seen.err & kWaveErrNeverProcessed, 0);
    EXPECT_FLOAT_EQ(seen.hm0, -9.0f);
    EXPECT_FALSE(processed);

    WaveParameters again{};
    KVGetWavePar(&again);
    EXPECT_EQ(std::memcmp(&again, &mine.par, sizeof again), 0);
    auto spectrum = std::make_unique<WaveSpectrumBlock>();
    KVGetWaveSpectrum(spectrum.get());
    EXPECT_EQ(std::memcmp(spectrum.get(), &mine.spectrum, sizeof *spectrum), 0);
}

}  // namespace
