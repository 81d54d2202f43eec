// Fuzzes the load of the current documents: a plan or processed file is
// opened, binned, stepped through and its ping data read, by the raw or the
// processed current document. The first byte chooses the document, the data
// gaps switch, whether the record checksums are made valid again (so that
// mutated records reach the decoders behind the checks) and the length of
// the span from the file's first record; the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/fileinfo.h"
#include "core/memmapfile.h"
#include "documents/appservices.h"
#include "documents/conttsdoc.h"
#include "documents/ondrelguidoc.h"
#include "fuzz/datafilefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CScratchFile scratch("conttsdoc_fuzz", "");
    const std::string& path = scratch.Path();
    InstallWorkspace();
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> file;
    if (!WriteDataFile(path, data + 1, size - 1, (mode & 0x4) != 0, file)) return 0;

    // A span of up to 31 minutes from the first record, so that a file of
    // two records years apart does not bin years of gaps.
    CSystemTime from, to;
    {
        CFileInfo probe;
        if (probe.ReadHeader(file.data(), file.size())) {
            CKvDataBuffer buffer(file.data(), file.size(), 1, 3, 1);
            from = buffer.GetFirstRecordTime(static_cast<uint8_t>(probe.m_stream1.m_recordId));
            to = from;
            if (!from.IsNull()) to.AddSeconds(60 * (mode >> 3));
        }
    }
    std::unique_ptr<CContTSDoc> doc;
    if (mode & 0x1)
        doc = std::make_unique<CContTSProcDoc>();
    else
        doc = std::make_unique<CContTSDoc>();
    doc->m_viewSettings.ShowDataGaps = (mode & 0x2) ? 1 : 0;
    const CSystemTime planFirst = from, planLast = to;
    if (doc->OpenDataFile(path, planFirst, planLast, from, to, nullptr)) {
        doc->GoToProfile(CContTSDoc::kLastProfile);
        (void)doc->GetPingGraphData();
        doc->GoToProfile(CContTSDoc::kFirstProfile);
        (void)doc->GetPingGraphData();
        doc->m_viewSettings.ShowDataGaps = doc->m_viewSettings.ShowDataGaps ? 0 : 1;
        doc->LoadRecords(nullptr);
    }
    return 0;
}
