// Fuzzes the raw reader's open step and its scans: the input is a data file
// whose blocks may be missing, moved, damaged or replaced by the 66-byte
// plan header. The first byte chooses the extension (and so the family),
// the checksum check, the report, the repair offer and its answer; the
// second whether the scans and the repaired copy are run again on the open
// file, as the plan listing and the open dialog do.
#include <cstddef>
#include <cstdint>
#include <string>

#include "conversion/kvfile.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::CSilentPrompt& prompt = fuzzsupport::Prompt();
    fuzzsupport::SkipFileSyncs();
    static const std::filesystem::path dir = fuzzsupport::ScratchFolder("kvfile-fuzz");
    fuzzsupport::CInput in(data, size);
    const uint8_t mode = in.Byte();
    const uint8_t again = in.Byte();
    static const char* const kExtensions[] = {".frd", ".hbf", ".zdc", ".pln", ".hmq", ".sxd",
                                              ".bnp", ".klp", ".klb", ".KLP", ".dat"};
    const size_t kinds = sizeof kExtensions / sizeof kExtensions[0];
    std::string path = (dir / (std::string("in") + kExtensions[(mode & 0x0F) % kinds])).string();
    if (!fuzzsupport::WriteFile(path, in.Rest(), in.RestSize())) return 0;

    // One reader for every run, as the plan listing probes file after file
    // with one: its large buffers are made once.
    static CKvFile* reader = new CKvFile;
    reader->SetShowMessages(mode & 0x80);
    prompt.first = again & 0x80;
    CFileError error(CFileError::None);
    if (reader->OpenDataFile(path, 0, mode & 0x10, mode & 0x20, mode & 0x40, &error)) {
        (void)reader->GetBurstSampleCount();
        (void)reader->GetConfigurationReport();
        if (again & 1) reader->ReadConfiguration(1);
        if (again & 2) reader->FindRecordTimes();
        if (again & 4) reader->SetupRecordClasses();
        if (again & 8) {
            std::string copy;
            if (reader->CreateRepairedCopy(copy)) reader->FindRecordTimes();
        }
    }
    reader->Close();
    fuzzsupport::EmptyFolder(dir);
    return 0;
}
