// Helpers of the converter's text tests: configuration blocks with the
// values a case needs, and a check of the NMEA frame of every sentence a
// test produces.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "conversion/kvfile.h"
#include "tests/conversion/kvfiletestaccess.h"
#include "tests/fixtures/blockwriter.h"

// A head block with this serial and head configuration bits.
inline void SetFixtureHead(CKvFile& f, const std::string& serial, uint16_t configBits = 0) {
    HeadBlockFields h = FixtureHeadFields(2);
    h.serial = serial;
    h.configBits = configBits;
    const FixtureBlock b = MakeHeadBlock(h, 2);
    ASSERT_EQ(f.GetKvConf().SetHeadBlock(b.data(), b.size()), 1);
}

// A user block whose analog-input word (offset 70) routes a source to input
// 2 (or not); the other settings are set by the caller afterwards.
inline void SetFixtureUser(CKvFile& f, bool analogInput2) {
    UserBlockFields u = FixtureUserFields(2);
    u.words.push_back({70, static_cast<uint16_t>(analogInput2 ? 0x0002 : 0x0000)});
    const FixtureBlock b = MakeUserBlock(u);
    ASSERT_EQ(f.GetKvConf().SetUserBlock(b.data(), b.size()), 1);
}

// Every line is "$" + body + "*HH" with HH the upper-case XOR of the body's
// bytes, and the body holds no other "$" or "*".
inline ::testing::AssertionResult AllSentencesChecksummed(const std::string& text) {
    if (text.empty() || text.back() != '\n')
        return ::testing::AssertionFailure() << "not ended by a line feed";
    size_t start = 0;
    int count = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++count;
        const size_t star = line.find('*');
        if (line.empty() || line[0] != '$' || star == std::string::npos || star + 3 != line.size())
            return ::testing::AssertionFailure() << "bad frame: " << line;
        unsigned x = 0;
        for (size_t i = 1; i < star; ++i) {
            if (line[i] == '$') return ::testing::AssertionFailure() << "stray $: " << line;
            x ^= static_cast<unsigned char>(line[i]);
        }
        char hh[3];
        std::snprintf(hh, sizeof hh, "%02X", x);
        if (line.substr(star + 1) != hh)
            return ::testing::AssertionFailure() << "checksum " << hh << " expected: " << line;
    }
    return ::testing::AssertionSuccess() << count << " sentences";
}
