// Fuzzes the conversion loop: a classic profiler file whose blocks are
// fixed and whose records come from the input, each given a valid checksum
// so that the fuzzer reaches the handling behind the checks. The first two
// bytes choose the export flags; the file is converted into a scratch
// folder, which is emptied after each run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/kvfile.h"
#include "core/recordframe.h"
#include "fuzz/fuzzsupport.h"

namespace {

// A framed block of the id and size with a zero body and its checksum.
void AppendBlock(std::vector<uint8_t>& out, uint8_t id, size_t size) {
    std::vector<uint8_t> b(size, 0);
    b[0] = 0xA5;
    b[1] = id;
    b[2] = static_cast<uint8_t>((size / 2) & 0xFF);
    b[3] = static_cast<uint8_t>((size / 2) >> 8);
    const uint16_t sum = CalcRecordChecksum(b.data(), static_cast<int>(size / 2 - 1));
    b[size - 2] = static_cast<uint8_t>(sum & 0xFF);
    b[size - 1] = static_cast<uint8_t>(sum >> 8);
    out.insert(out.end(), b.begin(), b.end());
}

// Cuts the input into records: each piece starts with a sync byte, an id
// and a size word from the input; its last word is set to its checksum.
void AppendRecords(std::vector<uint8_t>& out, const uint8_t* data, size_t size) {
    size_t i = 0;
    while (i + 3 <= size) {
        const uint8_t id = data[i];
        size_t words = data[i + 1] | (static_cast<size_t>(data[i + 2] & 0x03) << 8);
        i += 3;
        if (words < 2) words = 2;
        std::vector<uint8_t> r(words * 2, 0);
        r[0] = 0xA5;
        r[1] = id;
        r[2] = static_cast<uint8_t>(words & 0xFF);
        r[3] = static_cast<uint8_t>(words >> 8);
        const size_t body = std::min(r.size() - 4, size - i);
        std::copy(data + i, data + i + body, r.begin() + 4);
        i += body;
        const uint16_t sum = CalcRecordChecksum(r.data(), static_cast<int>(words - 1));
        r[r.size() - 2] = static_cast<uint8_t>(sum & 0xFF);
        r[r.size() - 1] = static_cast<uint8_t>(sum >> 8);
        out.insert(out.end(), r.begin(), r.end());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Prompt();
    static const std::filesystem::path dir = fuzzsupport::ScratchFolder("convert-fuzz");
    if (size < 3) return 0;
    const int flags = (data[0] | (data[1] << 8)) | ((data[2] & 1) ? 0x10000 : 0);
    const char* extensions[] = {".hbf", ".klp", ".zdc", ".frd", ".pln", ".hmq"};
    const std::string path = (dir / (std::string("in") + extensions[(data[2] >> 1) % 6])).string();

    std::vector<uint8_t> file;
    AppendBlock(file, 0x05, 48);
    AppendBlock(file, 0x04, 224);
    if (data[2] & 0x80) AppendBlock(file, 0x00, 512);
    AppendRecords(file, data + 3, size - 3);
    if (!fuzzsupport::WriteFile(path, file.data(), file.size())) return 0;

    {
        // One reader for every run, opened anew each time, as a reader is
        // reopened on another file: its large buffers are made once.
        static CKvFile reader;
        reader.SetShowMessages(false);
        std::string p = path;
        if (reader.OpenDataFile(p, 0, 1, 0, 0)) {
            COleDateTime start, end;
            start.SetStatus(COleDateTime::invalid);
            end.SetStatus(COleDateTime::invalid);
            reader.ConvertToAscii((dir / "out.txt").string(), 0, &start, &end, flags,
                                  data[2] & 0x40, 1, data[2] & 0x20, data[2] & 0x10, data[2] & 0x08,
                                  0, 0, 0, ";", nullptr);
        }
        reader.Close();
    }
    fuzzsupport::EmptyFolder(dir);
    return 0;
}
