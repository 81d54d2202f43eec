// Fuzzes the data-file header reader: the three classic blocks with the
// configuration-text record of the newer plan files, and the 66-byte plan
// header. The first byte chooses how checksums are treated, so that the
// fuzzer also reaches the code behind them; the rest is the file.
#include <cstddef>
#include <cstdint>

#include "core/config.h"
#include "core/fileinfo.h"
#include "core/kvconf.h"
#include "core/qv3rtplanheader.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The planning recalculation of a plan header may show a notice.
    fuzzsupport::Prompt();
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const uint8_t* file = data + 1;
    const size_t length = size - 1;
    if (mode & 0x80) {
        // The header conversion alone, checksum not checked.
        CConfig model;
        CKvConf conf;
        model.FromQv3rtHeader(file, length, conf, 0);
        return 0;
    }
    CFileInfo info;
    info.m_conf.SetVerifyChecksums(mode & 1);
    if (info.ReadHeader(file, length)) {
        // A second read over the first, as a document reopening a file does.
        info.ReadHeader(file, length);
        (void)info.GetStartTime();
    }
    return 0;
}
