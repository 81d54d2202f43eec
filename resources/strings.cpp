#include "resources/strings.h"

#include <algorithm>
#include <iterator>

namespace {

struct StringEntry {
    unsigned id;
    const char* text;
};

// Kept sorted by id; one row a message.
constexpr StringEntry kStrings[] = {
    {0, ""},
};

constexpr bool IsSorted() {
    for (size_t i = 1; i < std::size(kStrings); ++i)
        if (kStrings[i - 1].id >= kStrings[i].id) return false;
    return true;
}
static_assert(IsSorted(), "string table rows must be sorted by id");

}  // namespace

const char* LoadResString(unsigned id) {
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const StringEntry& e, unsigned v) { return e.id < v; });
    return (it != std::end(kStrings) && it->id == id) ? it->text : nullptr;
}
