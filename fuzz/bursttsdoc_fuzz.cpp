// Fuzzes the wave burst documents on mutated plan and processed files: the
// load, the burst index, reading the first and last bursts with their
// sample series, and for the processed document its stored spectra and a
// spectrogram. The first byte chooses the document, the data gaps switch,
// whether the record checksums are made valid again, and the length of the
// span in hours from the file's first burst; the rest is the file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/fileinfo.h"
#include "core/memmapfile.h"
#include "documents/appservices.h"
#include "documents/bursttsprocdoc.h"
#include "documents/burstvalues.h"
#include "documents/ondrelguidoc.h"
#include "fuzz/datafilefuzz.h"

namespace {

const int kIds[] = {kWaveBattery,        kWaveHm0,         kWaveFirstFlag,
                    kWaveSamplePressure, kWaveAstDistance, kWavePressureSpectrum,
                    kWaveAstSpectrum};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CScratchFile plan("bursttsdoc_fuzz", ".klp");
    static const CScratchFile processedFile("bursttsdoc_fuzz", ".klb");
    InstallWorkspace();
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const bool processed = (mode & 0x1) != 0;
    const std::string& path = processed ? processedFile.Path() : plan.Path();
    std::vector<uint8_t> file;
    if (!WriteDataFile(path, data + 1, size - 1, (mode & 0x4) != 0, file)) return 0;

    // A span of up to 31 hours from the first burst, so that a file of two
    // bursts years apart does not index years of gaps.
    const uint8_t type = processed ? CBurstTSDoc::kProcessedIndexType : CBurstTSDoc::kRawIndexType;
    CSystemTime from, to;
    {
        CKvDataBuffer buffer(file.data(), file.size(), 1, 3, 1);
        from = buffer.GetFirstRecordTime(type);
        to = from;
        if (!from.IsNull()) to.AddSeconds(3600 * (mode >> 3));
    }
    std::unique_ptr<CBurstTSDoc> doc;
    if (processed)
        doc = std::make_unique<CBurstTSProcDoc>();
    else
        doc = std::make_unique<CBurstTSDoc>();
    doc->m_viewSettings.ShowDataGaps = (mode & 0x2) ? 1 : 0;
    const CSystemTime planFirst = from, planLast = to;
    if (!doc->OpenDataFile(path, planFirst, planLast, from, to, nullptr)) return 0;
    const int n = static_cast<int>(sizeof kIds / sizeof kIds[0]);
    if (doc->GetTimeSeries(type, n, kIds, nullptr, nullptr) <= 0) return 0;
    for (int code : {-1, -7}) {
        doc->GoToBurst(code);
        if (auto* p = dynamic_cast<CBurstTSProcDoc*>(doc.get())) {
            (void)p->GetSpectrum(n, kIds, nullptr, nullptr);
            std::vector<double> times(64);
            std::vector<float> values(64 * 8);
            (void)p->GetSpectrogram(kWaveUsedSpectrum2, 0, 15, from, to, 1.5f, 2.0f, times, values);
        } else {
            (void)doc->GetBurstSeries(n, kIds, nullptr, nullptr);
        }
    }
    return 0;
}
