// Writes the starting corpus of qv3rtconfig_fuzz: configuration texts made
// by the project's own writers, the sample of two plans and recordings'
// texts of profile, wave and alternate plans, each behind the fuzz target's
// choice byte.
#include <string>
#include <vector>

#include "fuzz/seedsupport.h"
#include "tests/fixtures/configtext.h"
#include "tests/fixtures/rawrecording.h"
#include "tests/fixtures/recordwriter.h"

int main(int argc, char** argv) {
    std::string dir;
    if (!seedsupport::CorpusFolder(argc, argv, dir)) return 2;
    std::vector<std::pair<std::string, std::string>> texts;
    texts.push_back({"sample", Qv3rtConfigTextSample()});
    RawConfigSpec profile;
    profile.plan[0].bursts = true;
    texts.push_back({"profile", MakeRawConfigText(profile)});
    RawConfigSpec wave;
    wave.plan[0].bursts = true;
    wave.plan[0].altimeter = true;
    wave.plan[0].samples = 2048;
    wave.headBeams = 4;
    for (int i = 0; i < 16; ++i) wave.burstMatrix[0][i] = (i % 5 == 0) ? 1.0 : 0.25;
    texts.push_back({"wave", MakeRawConfigText(wave)});
    RawConfigSpec alternate;
    alternate.alternate = true;
    alternate.season = true;
    alternate.plan[1].bursts = true;
    alternate.plan[1].burstBeams = 5;
    alternate.plan[1].burstChannels = 12345;
    texts.push_back({"alternate", MakeRawConfigText(alternate)});

    // Choice byte: a fresh object, the text cut in the middle.
    for (const auto& [name, text] : texts) {
        FixtureBytes bytes = {0x80 | 0x40};
        bytes.insert(bytes.end(), text.begin(), text.end());
        if (!seedsupport::WriteSeed(dir, name, bytes)) return 1;
    }
    return 0;
}
