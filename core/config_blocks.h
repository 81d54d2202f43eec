// Helpers of the conversions between the deployment model and the classic
// configuration blocks (CConfig::FromUserConfig, ToUserConfig and
// FromQv3rtHeader, defined in config_blocks.cpp).
#pragma once

#include <cstdint>

// The limits of a plan header's counts.
inline constexpr uint16_t kMaxPlanHeaderCells = 128;
inline constexpr uint16_t kMaxPlanHeaderBeams = 4;

// The inertial data type (0-3) and the word 24 it is stored as.
uint16_t ImuTypeToWord(int32_t type);
// The type of a stored low byte; -1 for a byte that is no known type.
int32_t ImuByteToType(int byte);
