// Plan extraction: splits a raw recording of the newer instruments (.qv3rt)
// into classic plan files (.klp), one per plan and kind of data.
//
// A plan file holds the three classic configuration blocks (hardware 48,
// head 224, user 512 bytes), a byte-for-byte copy of the configuration text
// record that opened its segment (newer 10-byte-header framing), then the
// plan's data converted into classic records: 0x2B current profiles, and for
// plans whose bursts use the altimeter also 0x31 wave headers and 0x39 wave
// data records.
//
// When two plans both burst, a combined file ("_AA") collects the averages
// under plan 0's blocks: plan 0's always, plan 1's only when both plans'
// averages have the same beams and cells, since a reader takes every record
// of the file by those blocks. Otherwise plan 1's averages are in "_A1"
// alone.
//
// The raw file is read through a read-only mapping; plan files are written
// through large buffers to a temporary name beside the target and renamed
// into place once complete and on disk, so that a failure never leaves a
// half-written file that looks complete. Completed files are flushed
// together, with one flush of their folder's file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/fileinfo.h"
#include "core/kvconf.h"
#include "core/qv3rtconfig.h"
#include "core/systemtime.h"

// Called with whole percentages, only when the percentage rises.
using ProgressCallback = std::function<void(int percent)>;

// Kinds of plan file.
enum EPlanFileType : int { kPlanAveraged = 0, kPlanBurst = 1, kPlanVerticalBurst = 2 };

// What one extraction met, for callers and tests that want to know.
struct SExtractionStats {
    uint64_t configRecords = 0;   // configuration text records
    uint64_t dataRecords = 0;     // version-3 records of ids 21, 22 and 24
    uint64_t recordsWritten = 0;  // classic records written to plan files
    uint64_t recordsRefused = 0;  // data records whose layout did not fit their size
    uint64_t recordsSkipped = 0;  // data records before any valid configuration
    uint64_t bytesSkipped = 0;    // bytes passed over while searching for a record
    uint64_t segments = 0;        // segments opened
};

// A version-3 data record of ids 21, 22 or 24, its fields read and its
// layout checked against its data size. The arrays and blocks that its
// configuration bits name lie at the offsets given here.
struct SQv3rtPing {
    uint8_t id = 0;
    const uint8_t* data = nullptr;  // the data part, after the 10-byte header
    size_t size = 0;                // data size
    uint16_t configBits = 0;
    int beams = 0;
    int cells = 0;
    size_t velocityOffset = 0, amplitudeOffset = 0, correlationOffset = 0;
    size_t altimeterOffset = 0, astOffset = 0;
    bool hasVelocity = false, hasAmplitude = false, hasCorrelation = false;
    bool hasAltimeter = false, hasAst = false;
    bool HasArrays() const { return hasVelocity || hasAmplitude || hasCorrelation; }
    uint32_t Ensemble() const;
    int PlanIndex() const;
};

// The altimeter and AST values of a 0x39 record (its offsets 4 to 23), kept
// from one record to the next.
struct SAltimeterBlock {
    uint8_t bytes[20] = {};
};

class CFileConverter {
  public:
    CFileConverter();
    virtual ~CFileConverter();

    static constexpr size_t kBlocksSize = 48 + 224 + 512;

    // Runs SplitRawFile when skip is 0 and mode is 1; otherwise false at once.
    static bool ExtractPlans(const std::string& rawPath, int skip, int mode,
                             std::vector<CDataFile>* list, const ProgressCallback& callback);
    // The extraction. True when the raw file was read to its end (also when
    // no plan file resulted); false after a failure that was shown to the
    // user. Appends one entry per plan file completed. A path that does not
    // end in ".qv3rt" is refused before anything is opened. Data records
    // that come before any valid configuration record (none yet, or only
    // damaged ones) have no plan file: they are skipped and counted, and the
    // user is told at the end. When no valid configuration followed them
    // either, nothing could be written and the extraction fails ("no valid
    // configuration found").
    static bool SplitRawFile(const std::string& rawPath, std::vector<CDataFile>* list,
                             const ProgressCallback& callback, SExtractionStats* stats = nullptr);

    // The raw path without ".qv3rt", the segment number when above 0, "_A",
    // "_B" or "_I" with the plan index (or "A" for plan -1), then ".klp". A
    // path that does not end in ".qv3rt" comes back unchanged.
    static std::string MakePlanFileName(const std::string& rawPath, int segment, int plan,
                                        int type);
    // The beams of a plan file: averaged 3 or 4; burst 1..4, 3 when beam 4's
    // azimuth is strictly between 98 and 100 degrees; vertical-beam burst 1.
    static int GetPlanFileBeams(const CQv3rtConfig& config, int plan, int type);
    // Builds the three blocks of a plan file; false when the plan's averages
    // (type 0) or bursts (types 1, 2) are not enabled. Sets the process-wide
    // beam angle from the head it builds.
    static bool BuildPlanHeader(const CQv3rtConfig& config, CKvConf& blocks, int plan, int type);
    // Six BCD bytes (minute, second, day, hour, year % 100, month + 1) from
    // the record's six time bytes (year - 1900, month 0-11, day, hour,
    // minute, second).
    static void Qv3rtTimeToBcdClock(const uint8_t* timeBytes, uint8_t clock[6]);
    // Status bit 16 of a version-3 record of id 21, 22 or 24 (the whole
    // record, header included), else 0.
    static int GetRecordPlanIndex(const uint8_t* record, size_t available);

    // Reads the fields of a whole record (header included). False when it is
    // no version-3 record of ids 21, 22 or 24 (refused false) or when its
    // arrays and blocks do not fit its data size (refused true).
    static bool ParsePing(const uint8_t* record, size_t available, SQv3rtPing& ping, bool& refused);

    // Record builders; each sizes its output exactly and fills the checksum.
    // planBeams is the plan file's beam count; firstBeam the source beam that
    // becomes the plan file's first beam (the vertical beam of a five-beam
    // record for a vertical-beam file).
    static void BuildProfileRecord(const SQv3rtPing& ping, int planBeams, int firstBeam,
                                   std::vector<uint8_t>& out);
    static void BuildWaveHeaderRecord(const SQv3rtPing& ping, int samplesPerBurst,
                                      std::vector<uint8_t>& out);
    static void BuildWaveDataRecord(const SQv3rtPing& ping, int planBeams,
                                    const SAltimeterBlock& block, std::vector<uint8_t>& out);
    // The altimeter and AST values of source into the running block; a
    // source without the altimeter leaves it as it was. When ping is given,
    // source is the saved vertical-beam record and the AST offset is reduced
    // by 10 x (ping's time - source's time) in milliseconds.
    static void FillAltimeterBlock(const SQv3rtPing& source, SAltimeterBlock& block,
                                   const SQv3rtPing* ping = nullptr);
    // The arrays of a classic record for the plan file's beams: velocity
    // int16[planBeams][cells], amplitude and correlation uint8 each, from
    // source beams firstBeam on; beams and arrays the source lacks stay zero.
    static void CopyBeamArrays(const SQv3rtPing& ping, int planBeams, int firstBeam, uint8_t* out);

    // ---- Plan file listing and name tests ----
    // Names are compared by the file's own name and extension, without regard
    // to case; folders are listed and compared literally, never searched with
    // a pattern made of user text.

    // Appends one entry per plan file named after the base path (folder and
    // name without extension or plan suffix) plus "_" and two characters and
    // any extension, of non-zero size, not a processed file and with a plan
    // file name, in name order. Each file is probed with one CKvFile for its
    // times, beams and samples; a file that does not open is left out.
    // Always false: callers ignore the result.
    static bool CollectPlanFiles(const std::string& basePath, std::vector<CDataFile>* list);
    // True when at least one such plan file of the raw file exists.
    static bool PlanFilesExist(const std::string& rawPath);
    // The extension is ".qv3rt".
    static bool IsQv3rtFile(const std::string& path);
    // Turns a ".klb" extension into ".klp" in the caller's string, then true
    // when the name ends in one of the nine plan suffixes with the extension
    // ".klp".
    static bool IsPlanFileName(std::string& path);
    // The extension is ".klb".
    static bool IsProcessedFileName(const std::string& path);
};
