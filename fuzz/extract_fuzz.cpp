// Fuzzes the plan extraction: the input is a raw recording of the newer
// instruments, behind one choice byte whose top bit answers the question
// whether to split the segments into files. The recording is extracted into
// a scratch folder; the plan files it wrote are then listed and probed as
// the workspace does, and the folder is emptied after each run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/fileconverter.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::CSilentPrompt& prompt = fuzzsupport::Prompt();
    fuzzsupport::SkipFileSyncs();
    static const std::filesystem::path dir = fuzzsupport::ScratchFolder("extract-fuzz");
    fuzzsupport::CInput in(data, size);
    const uint8_t choice = in.Byte();
    prompt.first = choice & 0x80;
    const std::string raw = (dir / "Dep.qv3rt").string();
    if (!fuzzsupport::WriteFile(raw, in.Rest(), in.RestSize())) return 0;

    std::vector<CDataFile> extracted;
    int last = -1;
    CFileConverter::ExtractPlans(raw, 0, 1, &extracted, [&last](int percent) { last = percent; });
    // The listing makes a reader whose wave store alone is 100 MB, which
    // AddressSanitizer maps and poisons at every run: it runs on about one
    // input in eight that wrote plan files (those whose length is a multiple
    // of eight, which the mutations keep changing). The reader's open of any
    // file is fuzzed on its own (kvfile_fuzz).
    if (size % 8 == 0 && !extracted.empty()) {
        std::vector<CDataFile> listed;
        CFileConverter::CollectPlanFiles((dir / "Dep").string(), &listed);
    }
    (void)CFileConverter::PlanFilesExist(raw);
    fuzzsupport::EmptyFolder(dir);
    return 0;
}
