#include "conversion/kvfile.h"

std::string CKvFile::FormatWaveHeaderLine(const SYSTEMTIME& /*time*/, const CByteReader& /*record*/,
                                          int /*burst*/, int /*exportFlags*/) const {
    return std::string();
}
std::string CKvFile::FormatWaveHeaderLineQv3rt(const SYSTEMTIME& /*time*/,
                                               const CByteReader& /*record*/, int /*burst*/) const {
    return std::string();
}
std::string CKvFile::FormatWaveSampleLine(const CByteReader& /*record*/,
                                          const std::array<double, 4>& /*velocities*/,
                                          int /*burst*/, int /*ensemble*/) const {
    return std::string();
}
std::string CKvFile::FormatWaveSuvSampleLine(const CByteReader& /*record*/,
                                             const std::array<double, 4>& /*velocities*/,
                                             int /*burst*/, int /*ensemble*/) const {
    return std::string();
}
std::string CKvFile::FormatTimedWaveSampleLine(const SYSTEMTIME& /*sampleTime*/,
                                               const CByteReader& /*record*/,
                                               const std::array<double, 4>& /*velocities*/) const {
    return std::string();
}
std::string CKvFile::FormatTimedWaveSuvSampleLine(
    const SYSTEMTIME& /*sampleTime*/, const CByteReader& /*record*/,
    const std::array<double, 4>& /*velocities*/) const {
    return std::string();
}
std::string CKvFile::FormatWaveProfileDatLines(const CByteReader& /*record*/, int /*burst*/,
                                               int /*ensemble*/) const {
    return std::string();
}
std::string CKvFile::FormatWaveParameterLine(const CByteReader& /*record*/) const {
    return std::string();
}
std::string CKvFile::FormatWaveParameterLineShort(const CByteReader& /*record*/) const {
    return std::string();
}
std::string CKvFile::FormatWaveBandLine(const CByteReader& /*record*/) const {
    return std::string();
}
std::string CKvFile::FormatEnergySpectrumLines(const CByteReader& /*record*/) {
    return std::string();
}
std::string CKvFile::FormatFourierLines(const CByteReader& /*record*/) { return std::string(); }
std::string CKvFile::FormatFrequencyLine(const CByteReader& /*record*/) const {
    return std::string();
}
