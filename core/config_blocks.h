// Conversions between the deployment model and the classic configuration
// blocks: a model from a file's blocks, a user block from a model, and the
// three blocks and a model from the 66-byte plan header of the newer
// instruments.
//
// The model class keeps no declarations for them, so they live here as the
// static members of one small class; each takes the model as its first
// argument.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/config.h"
#include "core/kvconf.h"
#include "core/qv3rtplanheader.h"

class CConfigBlocks {
  public:
    // Fills the model from the hardware, head and user blocks of k, runs the
    // recalculation in decode mode (settings from the file, distances from
    // the stored timing words), then leaves decodeMode = decode. The option
    // flags are taken from k alone, nothing of the model's previous file
    // survives in them. The blocks are trusted: their frames were checked
    // when they were set. Family detection may update k's family.
    static void FromUserConfig(CConfig& model, CKvConf& k, int32_t decode);

    // Rebuilds k's whole user block from the model (the family's defaults,
    // then the model's settings). The hardware and head blocks are not
    // touched; the probe flag of the laboratory velocimeter is.
    static void ToUserConfig(const CConfig& model, CKvConf& k);

    // Builds k's three blocks and the model from a plan header. 1 on
    // success; 0, and neither object changed, when fewer than 66 bytes are
    // available, the frame is wrong, the checksum differs (checked when
    // checkChecksum is nonzero), the header has more than 4 beams, 0 or more
    // than 128 cells, or a frequency of 0. Sets g_beamAngleDeg from the head
    // it builds, since the header's vertical distances become along-beam
    // distances with that head's angle.
    static int FromQv3rtHeader(CConfig& model, const uint8_t* header, size_t available, CKvConf& k,
                               int32_t checkChecksum);

    // The limits of the header's cell count.
    static constexpr uint16_t kMaxHeaderCells = 128;
    static constexpr uint16_t kMaxHeaderBeams = 4;

    // The inertial data type (0-3) and the word 24 it is stored as.
    static uint16_t ImuTypeToWord(int32_t type);
    // The type of a stored low byte; -1 for a byte that is no known type.
    static int32_t ImuByteToType(int byte);
};
