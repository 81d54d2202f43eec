#include "conversion/kvfile.h"

std::string CKvFile::FormatPointVelocityLine(const SYSTEMTIME& /*time*/,
                                             const CByteReader& /*record*/) {
    return std::string();
}
std::string CKvFile::FormatPointVelocityBurstLine(const SYSTEMTIME& /*time*/,
                                                  const CByteReader& /*record*/, int /*burst*/,
                                                  int /*ensemble*/) {
    return std::string();
}
std::string CKvFile::FormatSensorRecordLine(const CByteReader& /*record*/) const {
    return std::string();
}
std::string CKvFile::FormatShortSensorRecordLine(const CByteReader& /*record*/) const {
    return std::string();
}
std::string CKvFile::FormatProbeCheckLines(const CByteReader& /*record*/,
                                           int /*exportFlags*/) const {
    return std::string();
}
std::string CKvFile::FormatVelocimeterLine(const CByteReader& /*record*/, int /*burst*/,
                                           int /*ensemble*/, bool /*genuine*/,
                                           double /*temperature*/, bool /*endOfLine*/) const {
    return std::string();
}
std::string CKvFile::FormatVelocimeterSensorLine(const SYSTEMTIME& /*time*/,
                                                 const CByteReader& /*record*/,
                                                 bool /*genuine*/) const {
    return std::string();
}
std::string CKvFile::FormatVelocimeterBurstLine(const SYSTEMTIME& /*time*/,
                                                const CByteReader& /*record*/, int /*burst*/,
                                                bool /*endOfLine*/) const {
    return std::string();
}
std::string CKvFile::FormatProbeDistanceColumns() const { return std::string(); }
std::string CKvFile::FormatImuColumns(const CByteReader& /*record*/, bool /*endOfLine*/) {
    return std::string();
}
std::string CKvFile::FormatImuAttitudeColumns(double /*heading*/, double /*pitch*/,
                                              double /*roll*/) const {
    return std::string();
}
std::string CKvFile::FormatLabVelocimeterLine(const CByteReader& /*record*/, int /*sampleIndex*/,
                                              int /*fileMark*/) const {
    return std::string();
}
std::string CKvFile::FormatRangeCheckLine(const SYSTEMTIME& /*time*/, const CByteReader& /*record*/,
                                          int /*cells*/, int /*beam*/) const {
    return std::string();
}
std::string CKvFile::FormatStageCheckLine(const CByteReader& /*record*/) const {
    return std::string();
}
std::string CKvFile::FormatStageCheckAstLine(const CByteReader& /*record*/, int /*burst*/,
                                             int /*ensemble*/) const {
    return std::string();
}
void CKvFile::ResetRawLineState() {}
