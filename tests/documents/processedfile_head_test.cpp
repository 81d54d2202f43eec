// The head of a processed file (configuration blocks with the processing
// settings, the configuration-text record of a newer instrument) and a
// whole file from the fixture writer read back by the core's readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/currentdata.h"
#include "core/fileinfo.h"
#include "core/recordframe.h"
#include "core/wavedataex.h"
#include "documents/processedfile.h"
#include "tests/documents/processedtest.h"
#include "tests/fixtures/blockwriter.h"
#include "tests/fixtures/configtext.h"
#include "tests/fixtures/documents/processedfilewriter.h"
#include "tests/fixtures/profilerecords.h"
#include "tests/fixtures/qv3rtwriter.h"

namespace {

// Builds the head of a processed file from fixture blocks and checks it byte by byte, then reads a
// whole fixture file back. MakeClassicBlocks yields hardware, head and user blocks of 48, 224 and
// 512 bytes, which ConfFromBlocks turns into a CKvConf. StoreProcessingSettings writes into that
// configuration and must run before BuildProcessedFileHead, which turns it into bytes. The last
// test sends the same configuration through CFixtureProcessedFile and decodes the result with
// CFileInfo, CCurrentData and CWaveDataEx. Positions inside the user block are added to 272, the
// combined size of the two blocks before it.
constexpr size_t kUser = 272;  // the user block's place in the file

// The plan file's blocks as one byte string.
std::vector<uint8_t> PlanHead(const ClassicBlocks& b) {
    std::vector<uint8_t> out(b.hardware);
    out.insert(out.end(), b.head.begin(), b.head.end());
    out.insert(out.end(), b.user.begin(), b.user.end());
    return out;
}

// Several values are picked so that scaling leaves a fraction, which shows truncation toward zero:
// 2.55 times 10 is stored as 25, -12.34 times 10 as -123 and -0.0125 times 1000 as -12. The
// fraction 0.29 is stored as 28, because 0.29 * 100 in double precision falls just below 29.
ProcessingSettingsValues Settings() {
    ProcessingSettingsValues v;
    v.lowSnrThresholdDb = 3.0;
    v.sidelobeFraction = 0.9;
    v.sidelobeFraction2 = 0.29;
    v.echoSpikeThresholdDb = 2.55;
    v.velocityVariationStdDevs = 1.5;
    v.sidelobeReference = 1;
    v.removeTiltEffects = true;
    v.beamRejectionEnabled = true;
    v.sidelobeTest = true;
    v.lowSnrTest = true;
    v.echoSpikeTest = false;
    v.velocityVariationTest = true;
    v.correlationTest = true;
    v.beamsUsedMask = 7;
    v.correlationThresholdPercent = 50;
    v.waveMethod = 4;
    v.startFrequency = 0.02;
    v.endFrequency = 0.49;
    v.astStartFrequency = 0.03;
    v.astEndFrequency = 0.99;
    v.frequencyStep = 0.01;
    v.compassOffsetDeg = -12.34;
    v.pressureOffset = -0.0125;
    v.smoothing = 64;
    v.spectrumType = 2;
    v.directionBeamMask = 0x0F;
    return v;
}

TEST(ProcessedHead, SettingsWordsOfTheUserBlock) {
    UserBlockFields u = FixtureUserFields(2);
    // The flags word starts with bits 3, 6 and 9 to 15 set. Since echoSpikeTest is false, bit 6
    // must be cleared, so merely OR-ing the settings into the word would fail. Word 396 is not
    // covered by the settings and must still hold 123 afterwards.
    u.words = {{358, 0xFE48}, {396, 123}};  // other bits of the flags word, the bottom distance
    ClassicBlocks blocks = MakeClassicBlocks(2);
    blocks.user = MakeUserBlock(u);
    CKvConf conf = CFixtureProcessedFile::ConfFromBlocks(blocks);
    StoreProcessingSettings(conf, Settings());
    const ProcessedBytes head = BuildProcessedFileHead(conf, {});
    struct Word {
        size_t off;
        uint16_t value;
    };
    // Some settings land in two places: smoothing at 400 and 402, the compass offset at 354 and
    // 398, the pressure offset at 356 and 410, and the two end frequencies at 388 and 392 and
    // again at 424 and 422. Frequencies are stored in thousandths of a hertz, so 0.49 becomes 490.
    const Word words[] = {
        {344, 30},
        {346, 90},
        {348, 28},
        {350, 25},
        {352, 15},
        {354, static_cast<uint16_t>(-123)},
        {356, static_cast<uint16_t>(-12)},
        {360, 7},
        {362, 50},
        {384, 4},
        {386, 20},
        {388, 490},
        {390, 30},
        {392, 990},
        {394, 10},
        {396, 123},
        {398, static_cast<uint16_t>(-123)},
        {400, 64},
        {402, 64},
        {404, 2},
        {406, 0x0F},
        {410, static_cast<uint16_t>(-12)},
        {422, 990},
        {424, 490},
        // Bits 0-8: bottom, tilt, rejection (2 and 3), tests but echo
        // spike; bits 9-15 kept, bit 6 cleared.
        {358, 0xFE00 | 0x1BF},
    };
    for (const Word& w : words) EXPECT_EQ(GetU16(head, kUser + w.off), w.value) << w.off;
}

// The limit of 616 is 272 + 344, and 344 is the lowest user block offset that the settings write
// in the table of the test above. Everything before it, including the hardware and head blocks
// with their checksums, has to match the plan exactly.
TEST(ProcessedHead, BlocksWithChecksumsAfreshAndTheFirst616BytesOfThePlan) {
    ClassicBlocks blocks = MakeClassicBlocks(2);
    const std::vector<uint8_t> plan = PlanHead(blocks);
    CKvConf conf = CFixtureProcessedFile::ConfFromBlocks(blocks);
    StoreProcessingSettings(conf, Settings());
    const ProcessedBytes head = BuildProcessedFileHead(conf, {});
    ASSERT_EQ(head.size(), 784u);
    EXPECT_TRUE(std::equal(plan.begin(), plan.begin() + 616, head.begin()));
    // Each block carries its own checksum in its last two bytes, taken over that block alone. The
    // settings change the user block, so its checksum at 782 must be computed after they are
    // stored.
    for (size_t start : {size_t{0}, size_t{48}, size_t{272}}) {
        const size_t size = start == 0 ? 48 : start == 48 ? 224 : 512;
        EXPECT_EQ(GetU16(head, start + size - 2), ExpectedChecksum(head, start, size)) << start;
    }

    // Wrong checksums in the plan file are written corrected.
    blocks.hardware[46] ^= 0x55;
    // Offsets 46 and 222 are the low checksum bytes of the 48-byte and 224-byte blocks, so the
    // payload stays intact and only the sums disagree.
    blocks.head[222] ^= 0x55;
    CKvConf unchecked;
    // Verification is switched off before SetBlocks, since the blocks handed over next no longer
    // match their checksums.
    unchecked.SetVerifyChecksums(0);
    ASSERT_TRUE(unchecked.SetBlocks(blocks.hardware.data(), 48, blocks.head.data(), 224,
                                    blocks.user.data(), 512));
    const ProcessedBytes fixed = BuildProcessedFileHead(unchecked, {});
    // The comparison head comes from untouched blocks without stored settings, just like the
    // damaged one. Equality therefore shows that the two checksums were computed again and nothing
    // else moved.
    EXPECT_EQ(fixed, BuildProcessedFileHead(
                         CFixtureProcessedFile::ConfFromBlocks(MakeClassicBlocks(2)), {}));
}

TEST(ProcessedHead, ConfigurationTextRecordCopiedWhole) {
    const std::vector<uint8_t> text = CQv3rtWriter::StringRecord(0x10, Qv3rtConfigTextSample());
    const CKvConf conf = CFixtureProcessedFile::ConfFromBlocks(MakeClassicBlocks(2));
    const ProcessedBytes head = BuildProcessedFileHead(conf, text);
    // The text record follows directly after the 784 bytes of the blocks, with no padding between
    // them. An empty vector, as the other tests pass, leaves the head at exactly 784 bytes.
    ASSERT_EQ(head.size(), 784 + text.size());
    EXPECT_TRUE(std::equal(text.begin(), text.end(), head.begin() + 784));
}

TEST(ProcessedHead, WaveSettingsFromTheUserBlock) {
    CKvConf conf = CFixtureProcessedFile::ConfFromBlocks(MakeClassicBlocks(2));
    StoreProcessingSettings(conf, Settings());
    // The settings are read back out of the configuration's user block as whole millihertz, so
    // 0.02 Hz returns as 20 and the step of 0.01 Hz as 10.
    const ProcessedWaveSettings s = GetProcessedWaveSettings(conf);
    EXPECT_EQ(s.method, 4);
    EXPECT_EQ(s.startMhz, 20);
    EXPECT_EQ(s.endMhz, 490);
    EXPECT_EQ(s.astStartMhz, 30);
    EXPECT_EQ(s.astEndMhz, 990);
    EXPECT_EQ(s.stepMhz, 10);
}

TEST(ProcessedFixtureFile, ReadBackByTheCoreReaders) {
    CKvConf conf = CFixtureProcessedFile::ConfFromBlocks(MakeClassicBlocks(2));
    StoreProcessingSettings(conf, Settings());
    CFixtureProcessedFile file(conf);

    FixtureProfile p(3, 5);
    p.clock = FixtureClock{2021, 5, 6, 7, 8, 9};
    const FixtureBytes source = FixtureProfileRecord(0x21, p).Finish();
    FixtureQcProfile qc(3, 5);
    // Beam comes first here and velocity is in mm/s, while the decoder indexes cell first and
    // gives m/s. Vel(2, 4) = 123 is therefore checked below as m_cells[4].velocity[2] = 0.123.
    qc.Vel(2, 4) = 123.0f;
    qc.Snr(0, 0) = -9.0f;
    qc.quality[1] = 1;
    file.AddCurrentRecord(source, qc);
    FixtureWaveBurst burst;
    burst.clock = FixtureClock{2021, 5, 6, 8, 0, 0};
    burst.parameters.hm0 = 1.5f;
    // One presence bit gives one 0x62 record, which is why that id occurs once in the expected
    // order below.
    burst.spectrum.present = 0x01;
    burst.samples.resize(4);
    file.AddWaveBurst(burst);

    const FixtureBytes& bytes = file.Bytes();
    ASSERT_EQ(file.HeadSize(), 784u);
    CFileInfo info;
    ASSERT_TRUE(info.ReadHeader(bytes.data(), bytes.size()));
    EXPECT_EQ(info.m_conf.GetWaveProcessingMethod(), 4);

    // The records in the file's order, each a valid frame.
    std::vector<uint8_t> ids;
    auto current = std::make_unique<CCurrentData>();
    CurrentDataSetup setup;
    // The decoder is told the same 3 beams and 5 cells as the fixture profile, before any record
    // is added.
    setup.beams = 3;
    setup.cells = 5;
    current->Setup(setup);
    auto wave = std::make_unique<CWaveDataEx>();
    // The size word at offset 2 counts 16-bit words, so it is doubled to step to the next record.
    // The frame is asserted at the top of each pass, which ends the test before a damaged size
    // word can steer the walk.
    for (size_t off = 784; off < bytes.size(); off += 2 * size_t{GetU16(bytes, off + 2)}) {
        const uint8_t* r = bytes.data() + off;
        ASSERT_TRUE(IsValidRecord(r, bytes.size() - off)) << off;
        ids.push_back(r[1]);
        // This comparison has to precede the range test, because 0x6A is also at least 0x60 and
        // would otherwise go to the wave decoder. The source record 0x21 matches neither branch
        // and is only listed.
        if (r[1] == 0x6A) {
            ASSERT_TRUE(current->AddRecord(nullptr, r, bytes.size() - off, true));
        } else if (r[1] >= 0x60) {
            ASSERT_TRUE(wave->AddRecord(nullptr, r, bytes.size() - off, true));
        }
    }
    EXPECT_EQ(ids, (std::vector<uint8_t>{0x21, 0x6A, 0x60, 0x61, 0x61, 0x62, 0x68, 0x63}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 784, bytes.begin() + 784 + source.size()),
              source);
    EXPECT_DOUBLE_EQ(current->m_cells[4].velocity[2], 0.123);
    EXPECT_EQ(current->m_cells[0].snr[0], -9.0);
    EXPECT_EQ(current->m_qualityCodes[1], 1);
    EXPECT_EQ(Val(wave->GetWaveParameters().hm0), 1.5f);
    EXPECT_EQ(Val(wave->GetPreprocessBuffer().count), 4);
    EXPECT_EQ(wave->GetBurstTime().wHour, 8);
}

}  // namespace
