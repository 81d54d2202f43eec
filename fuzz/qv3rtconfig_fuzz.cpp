// Fuzzes the configuration text of the newer instruments: the text is
// parsed in one or two parts (parsing adds to what the object holds, as the
// extraction gathers the configuration records of a recording), and the
// plan headers that the extraction builds from it are made for both plans
// and every kind of plan file. The first byte chooses a fresh object and
// where the text is cut; fuzz/qv3rtconfig.dict holds the keys.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/fileconverter.h"
#include "core/kvconf.h"
#include "core/qv3rtconfig.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Prompt();
    fuzzsupport::CInput in(data, size);
    const uint8_t choice = in.Byte();
    const std::string_view text(reinterpret_cast<const char*>(in.Rest()), in.RestSize());
    const size_t cut = (choice & 0x7F) * text.size() / 128;

    CQv3rtConfig config;
    config.Parse(text.substr(0, cut), choice & 0x80);
    config.Parse(text.substr(cut));
    config.m_planLetterA = choice & 1;
    for (int plan = -1; plan <= CQv3rtConfig::kPlans; ++plan) {
        (void)config.GetAverageNumberOfBeams(plan);
        (void)config.GetBurstNumberOfBeams(plan);
        (void)config.HasAverageVerticalBeam(plan);
        (void)config.HasBurstVerticalBeam(plan);
    }
    for (int plan = 0; plan < CQv3rtConfig::kPlans; ++plan)
        for (int type = kPlanAveraged; type <= kPlanVerticalBurst; ++type) {
            CKvConf blocks;
            if (CFileConverter::BuildPlanHeader(config, blocks, plan, type))
                (void)CFileConverter::GetPlanFileBeams(config, plan, type);
        }
    return 0;
}
