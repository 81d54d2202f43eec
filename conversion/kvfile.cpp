// CKvFile: the input file, opening with its checks, the configuration and
// record-time scans, and the repaired copy.
#include "conversion/kvfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/config_blocks.h"
#include "core/recordframe.h"
#include "core/seawater.h"
#include "core/splitpath.h"
#include "platform/base/atomicfile.h"
#include "platform/base/userprompt.h"

namespace {

// Opens an instrument data file, works out what its head holds and leaves it ready to be read from
// just behind the configuration blocks. OpenDataFile drives the steps, and their order matters:
// the extension gives the family, ReadConfiguration collects blocks and beam counts, and
// FindRecordTimes then uses those counts and may reject the user block. Only after that are gaps
// filled in memory, or a repaired copy written and opened in place of the original. FinishOpen
// derives the model, scales and read position from the settled blocks. The scans and the copy
// share one record buffer, so each chunk read overwrites the one before.
constexpr size_t kHardwareOffset = 0;
constexpr size_t kHeadOffset = kHardwareBlockSize;
// With blocks of 48, 224 and 512 bytes, the head starts at 48, the user block at 272 and the data
// at 784. ReadConfiguration marks the file as a raw dump when it accepts a classic block at
// another offset.
constexpr size_t kUserOffset = kHardwareBlockSize + kHeadBlockSize;
constexpr size_t kAllBlocksSize = kHardwareBlockSize + kHeadBlockSize + kUserBlockSize;
constexpr uint8_t kQv3rtHeaderId = 0xB0;

// File types by the extension of the file's own name.
struct FileTypeRow {
    // Lower case with the dot, because the lookup compares it with a lowered extension.
    const char* extension;
    int type;
};
constexpr FileTypeRow kFileTypes[] = {
    {".frd", kFamilyPointCurrentMeter},
    {".hbf", kFamilyProfiler},
    {".zdc", kFamilyVelocimeter},
    {".pln", kFamilyLabVelocimeter},
    {".hmq", kFamilySmallCurrentMeter},
    {".sxd", kFamilySmallCurrentMeter},
    {".bnp", kFamilyLongRangeProfiler},
    {".klp", kFamilyWave},
    {".klb", kFamilyWave},
};

// Record ids whose clock gives the file's first and last record times.
constexpr uint8_t kForwardTimeIds[] = {1,  15, 17, 18, 32, 33, 34, 35,  36,  37, 38,
                                       40, 41, 42, 43, 49, 64, 65, 112, 128, 129};

bool IsTimeRecordId(uint8_t id, bool forward) {
    // Id 15 can give the first record time but not the last one, so the backward scan passes over
    // it.
    if (!forward && id == 15) return false;
    return std::find(std::begin(kForwardTimeIds), std::end(kForwardTimeIds), id) !=
           std::end(kForwardTimeIds);
}

std::string LowerExtension(const std::string& path) {
    CSplitPath split(path.c_str());
    std::string ext = split.GetExt();
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 can become where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Message texts of the open step.
constexpr const char* kFileNotFound = "\rFile not found.";
// The message texts start with "\r" because they are appended directly to a path, a file name or
// earlier text.
constexpr const char* kInvalidFileType = "\rInvalid file type.";
constexpr const char* kFamilyMismatch = "\r\rInvalid file type.";
constexpr const char* kMissingHardware = "\r\rInvalid or missing hardware configuration.";
constexpr const char* kMissingHead = "\rInvalid or missing head configuration.";
constexpr const char* kMissingUser = "\rInvalid or missing user configuration.";
constexpr const char* kRawDumpNote[] = {
    "\r\rNote that if the file is a raw recorder dump",
    "\rthe configuration (if) found may not belong to",
    "\rthe converted data.",
};
constexpr const char* kRepairOffer[] = {
    "\r\rPress OK to create a repaired copy.",     "\rThe original file will not be changed.",
    "\r\rNote that default settings are used",     "\rif the configuration data recovery fails.",
    "\r(i.e., the converted header may not agree", "\rwith the deployment configuration.)",
};

}  // namespace

// The trailing parentheses zero the buffer once. Later reads do not clear it, so bytes behind the
// count a read returned may be left from an earlier chunk.
CKvFile::CKvFile()
    : m_buffer(new uint8_t[kRecordBufferSize]()), m_waveData(std::make_unique<CWaveData>()) {}

// A virtual call in a destructor runs this class's own Close, not an override in a derived class.
CKvFile::~CKvFile() { Close(); }

// ---- The input file ----

void CKvFile::OpenFile(const std::string& path) {
    // The previous file is closed first, so a failed open leaves the reader closed. Descriptor,
    // path and size are stored only after the checks below have passed.
    Close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) CFileError::ThrowErrno(errno, path);
    struct stat st {};
    // Folders, pipes and devices are refused, since the scans rely on a known size and on seeking.
    // The local descriptor is closed here because Close does not know it yet.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw CFileError(CFileError::InvalidFile, 0, path);
    }
    m_fd = fd;
    m_path = path;
    m_fileSize = static_cast<uint64_t>(st.st_size);
}

// May be called repeatedly, as the descriptor is reset to -1. Path and size stay, so the name and
// size getters still answer for the file last opened.
void CKvFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

size_t CKvFile::Read(void* buffer, size_t count) {
    if (m_fd < 0) throw CFileError(CFileError::Generic, 0, m_path);
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // One read call may deliver fewer bytes than asked, so the loop goes on until the count is
    // reached or the file ends. A result below count therefore means end of file, and 0 means
    // nothing was left. A call interrupted by a signal is repeated; other errors throw, even after
    // some bytes have arrived.
    while (done < count) {
        ssize_t n = ::read(m_fd, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            CFileError::ThrowErrno(errno, m_path);
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

uint64_t CKvFile::Seek(int64_t offset, SeekFrom from) {
    if (m_fd < 0) throw CFileError(CFileError::Generic, 0, m_path);
    int whence = from == kBegin ? SEEK_SET : from == kCurrent ? SEEK_CUR : SEEK_END;
    off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (pos < 0) throw CFileError(CFileError::BadSeek, errno, m_path);
    return static_cast<uint64_t>(pos);
}

uint64_t CKvFile::GetPosition() const {
    // Unlike Seek this does not throw: a closed file or a failed query gives 0, which looks the
    // same as the start of the file.
    if (m_fd < 0) return 0;
    off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    return pos < 0 ? 0 : static_cast<uint64_t>(pos);
}

std::string CKvFile::GetFileName() const {
    size_t slash = m_path.find_last_of('/');
    return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

// Replaces the contents of the record buffer, so pointers into the previous chunk now see other
// data. Callers must stay within the returned count, which is below kChunkSize at the end of the
// file.
size_t CKvFile::ReadChunk(uint64_t position) {
    Seek(static_cast<int64_t>(position), kBegin);
    return Read(m_buffer.get(), kChunkSize);
}

void CKvFile::ShowMessageIfOn(const std::string& text) {
    if (m_showMessages) ShowMessage(text, PromptButtons::Ok, PromptIcon::Warning);
}

void CKvFile::SetAnalogInputs(CAnalogInput* input1, CAnalogInput* input2) {
    m_analogInput1 = input1;
    m_analogInput2 = input2;
}

int CKvFile::GetFileTypeFromName(const std::string& path) {
    const std::string ext = LowerExtension(path);
    for (const FileTypeRow& row : kFileTypes)
        if (ext == row.extension) return row.type;
    // OpenDataFile turns -1 into an invalid-file error.
    return -1;
}

// ---- Opening ----

bool CKvFile::OpenDataFile(std::string& path, unsigned openFlags, int verifyChecksums,
                           int buildReport, int offerRepair, CFileError* error) {
    // Kept because path is replaced when a repaired copy is made, while the messages below must
    // name the file the caller asked for.
    const std::string pathGiven = path;
    try {
        m_openFlags = openFlags;
        try {
            OpenFile(path);
        } catch (const CFileError& e) {
            // The detailed cause is stored before it is replaced by FileNotFound. The outer
            // handler leaves error alone for that cause, so the caller still gets the original
            // one.
            if (error) *error = e;
            throw CFileError(CFileError::FileNotFound, e.GetOsError(), path);
        }
        m_family = GetFileTypeFromName(path);
        if (m_family < 0) throw CFileError(CFileError::InvalidFile, 0, path);
        if (m_fileSize == 0) throw CFileError(CFileError::InvalidFile, 0, path);

        ReadConfiguration(verifyChecksums);
        const bool processed = LowerExtension(path) == ".klb";
        // The extension .klb only says that the file is processed. Its family comes from the
        // blocks, so this has to follow ReadConfiguration.
        if (processed) m_family = m_kvConf.DetectFamily();
        // Must come before the report and the repair decision, because it can clear m_userFound
        // when the records contradict the user block.
        FindRecordTimes();

        m_report.clear();
        if (buildReport) {
            m_report = GetFileName();
            if (!m_hardwareFound) m_report += kMissingHardware;
            if (!m_headFound) m_report += kMissingHead;
            if (!m_userFound) m_report += kMissingUser;
            if (m_rawDump)
                for (const char* line : kRawDumpNote) m_report += line;
        }
        // Set before the repair offer, since CreateRepairedCopy overwrites it with the size of the
        // three new blocks. FinishOpen seeks by this value.
        m_configBytes = static_cast<int32_t>(m_configEnd);

        bool repaired = false;
        const bool missing = !m_hardwareFound || !m_headFound || !m_userFound;
        // The offer is a message box too: with messages off it is not made.
        if (offerRepair && m_showMessages && (missing || m_rawDump)) {
            std::string text = m_report;
            for (const char* line : kRepairOffer) text += line;
            if (ShowMessage(text, PromptButtons::OkCancel, PromptIcon::Question) ==
                PromptAnswer::Ok) {
                std::string newPath;
                // A copy that could not be made fails the open: the reader
                // may already be closed, and the caller asked for the copy.
                if (!CreateRepairedCopy(newPath)) throw CFileError(CFileError::Generic, 0, path);
                path = newPath;
                repaired = true;
            }
        }
        // A repaired copy already has all three blocks; otherwise only the blocks in memory are
        // completed and the file stays as it is.
        if (!repaired) FillMissingBlocks();
        FinishOpen();
        return true;
    } catch (const CFileError& e) {
        if (e.GetCause() == CFileError::FileNotFound)
            ShowMessageIfOn(pathGiven + kFileNotFound);
        else if (e.GetCause() == CFileError::InvalidFile)
            ShowMessageIfOn(pathGiven + kInvalidFileType);
        if (error && e.GetCause() != CFileError::FileNotFound) *error = e;
    } catch (const std::exception&) {
        if (error) *error = CFileError(CFileError::Generic, 0, path);
    }
    // Every failure handled above ends here, which keeps the promise that false leaves the file
    // closed.
    Close();
    return false;
}

// Puts the counts found by the scans into the blocks in memory. Without this, FinishOpen would
// take beams and cells from a user block that was cleared or rejected.
void CKvFile::FillMissingBlocks() {
    if (!m_headFound) m_kvConf.SetHeadNumberOfBeams(static_cast<uint16_t>(m_beams));
    if (!m_userFound) {
        m_kvConf.SetNumberOfBeams(static_cast<uint16_t>(m_beams));
        m_kvConf.SetNumberOfCells(static_cast<uint16_t>(m_cells));
    }
}

// Steps after the blocks are settled: the family check, the model, the
// distances, and the position after the blocks.
void CKvFile::FinishOpen() {
    // A mismatch only warns; the open goes on with the family already chosen.
    if (m_kvConf.DetectFamily() != m_family) ShowMessageIfOn(GetFileName() + kFamilyMismatch);

    if (m_family == kFamilySmallCurrentMeter) {
        // Small current meters record three cells; a head whose serial has
        // "V" third records one, unless the serial starts with "S" or has "3"
        // second.
        const std::string serial = m_kvConf.GetHeadSerialNumber();
        // The length is tested first so that the indexing stays inside the serial. For example
        // "ABV" gives one cell, while "A3V" and "SBV" give three.
        const bool singleCell =
            serial.size() >= 3 && serial[2] == 'V' && serial[1] != '3' && serial[0] != 'S';
        m_kvConf.SetNumberOfCells(singleCell ? 1 : 3);
    }

    m_config.astOption = m_kvConf.IsAstInstrument();
    m_config.highResolution = m_kvConf.IsHighResolutionOption();
    CConfigBlocks::FromUserConfig(m_config, m_kvConf, 1);
    // From here on the counts come from the model and replace those of the scans. That is why the
    // reduction from four beams to three has to be applied again below.
    m_cells = m_config.cells;
    m_beams = m_config.beams;
    if (m_family == kFamilyProfiler && m_beams == 4 && m_kvConf.IsDistanceMeasurementEnabled())
        m_beams = 3;

    // Metres per second per count: a count of 1234 means 0.1234 m/s with the fine scaling and
    // 1.234 m/s without it.
    m_velocityScale = m_kvConf.IsVelocityScalingTenthMm() ? 0.0001 : 0.001;
    // Centimetres to metres, so 50 becomes 0.5.
    const double blanking = m_config.blankingCm * 0.01;
    if (m_config.highResolution) {
        m_verticalBlanking = ToVerticalDistanceDigits(blanking, 3);
        m_verticalCellSize = ToVerticalDistanceDigits(m_config.cellSize, 3);
    } else {
        m_verticalBlanking = ToVerticalDistance(blanking);
        m_verticalCellSize = ToVerticalDistance(m_config.cellSize);
    }

    // The end of a newer header comes from its own size field, so it is limited to the file size
    // before seeking.
    const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(m_configBytes), m_fileSize);
    Seek(static_cast<int64_t>(end), kBegin);
}

// ---- The two scans ----

bool CKvFile::ReadConfiguration(int verifyChecksums) {
    size_t n = 0;
    try {
        n = ReadChunk(0);
    } catch (const CFileError&) {
        // An unreadable head of the file holds no block.
    }
    const uint8_t* buf = m_buffer.get();
    m_hardwareFound = m_headFound = m_userFound = 0;
    m_rawDump = 0;
    m_configEnd = 0;
    // One reader may serve several files in turn (the plan listing): nothing
    // of the previous file's blocks or model may stand in for a missing block.
    m_kvConf.Clear();
    m_config = CConfig();
    m_kvConf.SetVerifyChecksums(verifyChecksums);

    auto allFound = [this] { return m_hardwareFound && m_headFound && m_userFound; };
    auto accepted = [this](size_t p, size_t size) {
        // The maximum is kept because blocks may be met in any order; the data is taken to start
        // behind the furthest one.
        m_configEnd = std::max(m_configEnd, p + size);
    };
    // Every block setter takes the bytes left in the chunk, so a block that
    // does not fit in what was read is refused.
    for (size_t p = 0; p + 1 < n && !allFound(); ++p) {
        if (buf[p] != kRecordSync) continue;
        const uint8_t* rec = buf + p;
        const size_t available = n - p;
        switch (rec[1]) {
            case kHeadBlockId:
                if (!m_headFound && m_kvConf.SetHeadBlock(rec, available)) {
                    m_headFound = 1;
                    if (p != kHeadOffset) m_rawDump = 1;
                    accepted(p, kHeadBlockSize);
                }
                break;
            case kHardwareBlockId:
                if (!m_hardwareFound && m_kvConf.SetHardwareBlock(rec, available)) {
                    m_hardwareFound = 1;
                    if (p != kHardwareOffset) m_rawDump = 1;
                    accepted(p, kHardwareBlockSize);
                }
                break;
            case kUserBlockId:
                if (!m_userFound && m_kvConf.SetUserBlock(rec, available)) {
                    m_userFound = 1;
                    if (p != kUserOffset) m_rawDump = 1;
                    accepted(p, kUserBlockSize);
                }
                break;
            case kQv3rtHeaderId:
                // One newer header supplies all three blocks, so the loop ends after it. Its
                // position does not affect m_rawDump.
                if (CConfigBlocks::FromQv3rtHeader(m_config, rec, available, m_kvConf,
                                                   verifyChecksums)) {
                    m_hardwareFound = m_headFound = m_userFound = 1;
                    const int size = GetRecordSizeFromHeader(rec, available);
                    accepted(p, static_cast<size_t>(std::max(size, 0)));
                }
                break;
            default:
                break;
        }
    }

    // Defaults first, then the head, then the user block, so the most specific source found
    // decides. FindRecordTimes needs this beam count to work out the cells of a record.
    m_beams = m_family == kFamilyLabVelocimeter ? 4 : 3;
    m_cells = 1;
    if (m_headFound) m_beams = m_kvConf.GetHeadNumberOfBeams();
    if (m_userFound) {
        m_beams = m_kvConf.GetNumberOfBeams();
        m_cells = m_kvConf.GetNumberOfCells();
    }
    if (m_family == kFamilyProfiler && m_beams == 4 && m_kvConf.IsDistanceMeasurementEnabled())
        m_beams = 3;
    // This is a global, so opening another file changes the angle for all code that reads it.
    g_beamAngleDeg = m_kvConf.GetBeamAngle();
    return true;
}

bool CKvFile::FindRecordTimes() {
    const uint8_t* buf = m_buffer.get();
    m_firstRecordTime = 0.0;
    m_lastRecordTime = 0.0;

    // Forward from the start, chunk after chunk; a read that fails ends the
    // search with what was found.
    bool found = false;
    try {
        for (uint64_t pos = 0; pos < m_fileSize && !found;) {
            const size_t n = ReadChunk(pos);
            if (n == 0) break;
            for (size_t p = 0; p + 1 < n; ++p) {
                if (buf[p] != kRecordSync || !IsTimeRecordId(buf[p + 1], true)) continue;
                // Sync and id bytes also turn up inside data, so a candidate counts only when the
                // whole record proves valid within the bytes left in the chunk.
                if (!IsValidRecord(buf + p, n - p)) continue;
                const uint8_t* rec = buf + p;
                m_firstRecordTime = BcdClockToDate(rec + kRecordClockOffset);
                if (IsProfileRecord(rec, n - p)) {
                    const int size = GetRecordSizeFromHeader(rec, n - p);
                    m_cells = GetNumberOfCellsFromRecord(rec[1], size, m_beams);
                    // The records are believed over the user block. If the block says 20 cells but
                    // the first profile holds 25, m_cells becomes 25 and the block counts as
                    // missing, so it appears in the report and is filled in or replaced.
                    if (m_userFound && m_cells != m_kvConf.GetNumberOfCells()) m_userFound = 0;
                }
                found = true;
                break;
            }
            pos += n;
        }
    } catch (const CFileError&) {
    }

    // Backward from the end; records that straddle two chunks are not seen.
    try {
        // Steps back one chunk at a time, with the last step cut off at 0. A file of 250000 bytes
        // is read from 150000, then 50000, then 0; the final chunk overlaps the one before, which
        // does no harm.
        uint64_t pos = m_fileSize > kChunkSize ? m_fileSize - kChunkSize : 0;
        for (;;) {
            const size_t n = ReadChunk(pos);
            bool done = false;
            // Starts at the last byte pair, since sync and id are both needed. The index is
            // unsigned, so the loop must leave through the test for 0 below; counting further down
            // would wrap around.
            for (size_t p = n >= 2 ? n - 2 : 0; n >= 2; --p) {
                if (buf[p] == kRecordSync && IsTimeRecordId(buf[p + 1], false) &&
                    IsValidRecord(buf + p, n - p)) {
                    m_lastRecordTime = BcdClockToDate(buf + p + kRecordClockOffset);
                    done = true;
                    break;
                }
                if (p == 0) break;
            }
            if (done || pos == 0) break;
            pos = pos > kChunkSize ? pos - kChunkSize : 0;
        }
    } catch (const CFileError&) {
        // A failed step back ends the search with what was found.
    }
    return true;
}

// ---- The repaired copy ----

bool CKvFile::CreateRepairedCopy(std::string& newPath) {
    if (!IsOpen()) return false;
    try {
        CKvConf user;
        // Builds a substitute user block from the model, which is used only if the file's own
        // block is missing or was rejected.
        CConfigBlocks::ToUserConfig(m_config, user);

        int frequencyKhz = 0;
        int beams = 0;
        if (m_headFound) {
            frequencyKhz = m_kvConf.GetHeadFrequency();
            beams = m_kvConf.GetNumberOfBeams();
        } else {
            // The fraction is cut off, not rounded: 1500500 Hz gives 1500 kHz.
            frequencyKhz = static_cast<int>(m_config.frequencyHz / 1000.0);
            beams = m_config.beams;
        }
        if (!m_userFound) {
            // Takes the cell count found from the records, so that the new block agrees with the
            // data behind it.
            user.SetNumberOfCells(static_cast<uint16_t>(m_cells));
            if (!m_kvConf.SetUserBlock(user.GetUserBlock(), kUserBlockSize)) return false;
            m_userFound = 1;
        }
        if (!m_hardwareFound) {
            m_kvConf.InitHardwareBlock("FRD 0000", 0, 0);
            m_hardwareFound = 1;
        }
        if (!m_headFound) {
            m_kvConf.SetFamily(m_family);
            m_kvConf.InitHeadBlock("FRD 0000", frequencyKhz, beams);
            m_headFound = 1;
        }

        CSplitPath split(m_path.c_str());
        if (split.GetFname().empty()) return false;
        // The copy lies beside the original and keeps its extension, which decides the family at a
        // later open: "run.klp" becomes "run_rep.klp".
        const std::string target =
            split.GetDrive() + split.GetDir() + split.GetFname() + "_rep" + split.GetExt();

        {
            CAtomicFile out(target);
            out.Write(m_kvConf.GetHardwareBlock(), kHardwareBlockSize);
            out.Write(m_kvConf.GetHeadBlock(), kHeadBlockSize);
            out.Write(m_kvConf.GetUserBlock(), kUserBlockSize);
            // The scans have moved the position, so the copy has to go back to the start. The
            // whole original follows the new blocks, including any blocks of its own: 1000 bytes
            // become 1784.
            Seek(0, kBegin);
            for (;;) {
                const size_t n = Read(m_buffer.get(), kChunkSize);
                if (n == 0) break;
                out.Write(m_buffer.get(), n);
            }
            // The inner scope ends after this, so the writer is gone before the finished file is
            // opened for reading.
            out.Commit();
        }
        newPath = target;
        // Closes the original and moves descriptor, path and size to the copy. The record times
        // found in the original are kept and not searched for again.
        OpenFile(target);
        // The copy has its blocks at the classic offsets, so it is no longer a raw dump and its
        // data starts at 784.
        m_rawDump = 0;
        m_configEnd = kAllBlocksSize;
        m_configBytes = static_cast<int32_t>(kAllBlocksSize);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
