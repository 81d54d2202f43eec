// Shared helpers of the processing run's tests: a data set in a scratch
// folder, loaded into a workspace as the data documents' loads leave it, and
// the plan files the runs read.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "documents/ondrelguidoc.h"
#include "platform/base/atomicfile.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/classicfile.h"
#include "tests/fixtures/documents/planfilewriter.h"
#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/profilerecords.h"

inline FixtureClock ClockAt(int hour, int minute, int second = 0, int day = 1) {
    FixtureClock c;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    return c;
}

// The whole of 1 June 2009, the day of the fixtures' records.
inline CSystemTime DayStart() { return FixtureTime(ClockAt(0, 0)); }
inline CSystemTime DayEnd() { return FixtureTime(ClockAt(23, 59, 59)); }

// A plan file and the processed file beside it, and a workspace that has
// read the plan file's header with a window.
class CProcessingSet {
  public:
    CProcessingSet() : m_doc(std::make_unique<COndrelGUIDoc>()) {}

    std::string Plan() const { return m_dir.File("run_A0.klp"); }
    std::string Processed() const { return m_dir.File("run_A0.klb"); }
    const CScratchDir& Dir() const { return m_dir; }
    COndrelGUIDoc& Doc() { return *m_doc; }
    CRecordingApp& App() { return m_app; }

    // Writes the plan file, locates the data set and reads the plan file's
    // header into the raw file information, with the window [start, stop].
    void Load(const FixtureBytes& plan, const CSystemTime& start = DayStart(),
              const CSystemTime& stop = DayEnd()) {
        {
            std::FILE* f = std::fopen(Plan().c_str(), "wb");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(std::fwrite(plan.data(), 1, plan.size(), f), plan.size());
            ASSERT_EQ(std::fclose(f), 0);
        }
        ASSERT_TRUE(m_doc->LocateDataFiles(Plan()));
        ASSERT_EQ(m_doc->GetProcessedFilePath(), Processed());
        CFileInfo& info = m_doc->m_rawFileInfo;
        info.m_path = Plan();
        ASSERT_TRUE(info.ReadHeader(plan.data(), plan.size()));
        ASSERT_TRUE(info.m_stream1.SetSelection(start, stop));
    }

    bool Run(int threads = 1, const ProgressCallback& progress = {}) {
        return m_doc->ProcessRawFile(progress, ProcessingRunOptions{threads});
    }

    std::vector<uint8_t> Output() const { return ReadWholeFile(Processed()); }

    // The names in the folder, sorted (no temporary file may stay behind).
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_dir.Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    CScratchDir m_dir;
    CRecordingApp m_app;
    std::unique_ptr<COndrelGUIDoc> m_doc;
};

// The records after the head of a processed file: the id and the bytes of
// each, in file order (every one a whole frame).
struct OutputRecord {
    uint8_t id;
    std::vector<uint8_t> bytes;
};
inline std::vector<OutputRecord> RecordsAfter(const std::vector<uint8_t>& file, size_t head) {
    std::vector<OutputRecord> out;
    size_t off = head;
    while (off + 4 <= file.size()) {
        const size_t size = 2 * size_t{static_cast<uint16_t>(file[off + 2] | (file[off + 3] << 8))};
        if (size < 4 || off + size > file.size()) break;
        out.push_back(
            {file[off + 1], std::vector<uint8_t>(file.begin() + off, file.begin() + off + size)});
        off += size;
    }
    EXPECT_EQ(off, file.size()) << "the file ends inside a record";
    return out;
}
inline std::vector<uint8_t> Ids(const std::vector<OutputRecord>& records) {
    std::vector<uint8_t> ids;
    for (const OutputRecord& r : records) ids.push_back(r.id);
    return ids;
}
