// Shared set-up of the raw text line tests: a reader whose converter state is
// set directly, as opening and the conversion loop would set it.
#pragma once

#include <memory>
#include <string>

#include "conversion/kvfile.h"
#include "core/systemtime.h"
#include "platform/base/bytes.h"
#include "tests/fixtures/blockwriter.h"
#include "tests/fixtures/recordwriter.h"

struct RawLinesTestAccess {
    static void Working(CKvFile& f, int beams, int cells, double velocityScale = 0.001) {
        f.m_beams = beams;
        f.m_cells = cells;
        f.m_velocityScale = velocityScale;
    }
    static void Family(CKvFile& f, int family) { f.m_family = family; }
    static void FourHertz(CKvFile& f, bool on) { f.m_fourHertz = on; }
    static void Enu(CKvFile& f, bool on) { f.m_enuOutput = on; }
    static void TimedSamples(CKvFile& f, bool on) { f.m_timedSamples = on ? 1 : 0; }
    static void SamplePeriod(CKvFile& f, double s) { f.m_samplePeriod = s; }
    static void VelocityHeader(CKvFile& f, int16_t a, int16_t b, int16_t c, int16_t d) {
        f.m_velocityHeader[0] = a;
        f.m_velocityHeader[1] = b;
        f.m_velocityHeader[2] = c;
        f.m_velocityHeader[3] = d;
    }
    static void ProbeSoundSpeed(CKvFile& f, double c) { f.m_probe.soundSpeed = c; }
    static void ProbeDistances(CKvFile& f, const float first[5], const float latest[5]) {
        for (int i = 0; i < 3; ++i) {
            f.m_probe.firstEstimates[i] = first[i];
            f.m_probe.latestEstimates[i] = latest[i];
        }
        f.m_probe.firstDistance = first[3];
        f.m_probe.firstDifference = first[4];
        f.m_probe.latestDistance = latest[3];
        f.m_probe.latestDifference = latest[4];
    }
    static void AnalogOption(CKvFile& f, int on) { f.m_analogInputOption = on; }
    static CWaveData& Wave(CKvFile& f) { return *f.m_waveData; }
};

// A reader on the heap, as every caller makes one.
inline std::unique_ptr<CKvFile> MakeLineReader(int beams, int cells, double scale = 0.001) {
    auto f = std::make_unique<CKvFile>();
    RawLinesTestAccess::Working(*f, beams, cells, scale);
    return f;
}

inline SYSTEMTIME LineTime(int year, int month, int day, int hour, int minute, int second,
                           int ms = 0) {
    SYSTEMTIME t{};
    t.wYear = static_cast<uint16_t>(year);
    t.wMonth = static_cast<uint16_t>(month);
    t.wDay = static_cast<uint16_t>(day);
    t.wHour = static_cast<uint16_t>(hour);
    t.wMinute = static_cast<uint16_t>(minute);
    t.wSecond = static_cast<uint16_t>(second);
    t.wMilliseconds = static_cast<uint16_t>(ms);
    return t;
}

// Gives a configuration the hardware block of an instrument with the given
// option word (the AST option, for one).
inline void SetHardwareOption(CKvFile& f, int family, uint16_t optionWord) {
    HardwareBlockFields h = FixtureHardwareFields(family);
    h.optionWord = optionWord;
    const FixtureBlock block = MakeHardwareBlock(h);
    f.GetKvConf().SetHardwareBlock(block.data(), block.size());
}
