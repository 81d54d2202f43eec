#include "conversion/kvfile.h"

void CKvFile::WriteProfileBeamLines(const CByteReader& /*record*/, int /*exportFlags*/,
                                    int /*burst*/, int /*sample*/,
                                    const ProfileBeamLineSink& /*sink*/) {}
std::string CKvFile::FormatMeterDatLine(const SYSTEMTIME& /*time*/,
                                        const CByteReader& /*record*/) const {
    return std::string();
}
std::string CKvFile::FormatStageSensorLine(const SYSTEMTIME& /*time*/,
                                           const CByteReader& /*record*/) const {
    return std::string();
}
std::string CKvFile::FormatLevelBurstHeader(const SYSTEMTIME& /*time*/,
                                            const CByteReader& /*record*/) const {
    return std::string();
}
std::string CKvFile::FormatHr2Line(const SYSTEMTIME& /*time*/,
                                   const CByteReader& /*record*/) const {
    return std::string();
}
