/*
 * Maps numeric message ids to their texts by binary search in a constant table. The search relies
 * on strictly ascending ids, and a compile-time check stops the build when a row is out of place
 * or an id is used twice. Texts are returned raw: those with printf conversions are still to be
 * formatted by the caller, and line breaks are stored as '\r' or '\n' just as written.
 */
#include "resources/strings.h"

#include <algorithm>
#include <iterator>

namespace {

// One message; the text is a string literal, so the table owns no memory.
struct StringEntry {
    // The sort key. Gaps between ids are fine, for example 2117 is followed directly by 2120.
    unsigned id;
    // May be a printf format, whose conversions fix the arguments a caller has to supply: 2128
    // takes three ints, 2112 two doubles. Changing their number, order or type means changing the
    // callers too.
    const char* text;
};

// Kept sorted by id; one row a message.
constexpr StringEntry kStrings[] = {
    {0, ""},
    // clang-format off
    // The document string of the six document templates: window title,
    // document name, new-file name, filter, extension, file type id and name.
    {129, "Wrenlo\nUntitled\nWorkspace Document\nWorkspaces (*.qpw)\n.qpw\nWrenlo.Document\nWorkspace Document"},
    // Deployment model: validation messages, one row each.
    {2104, "Invalid configuration!\r\r"},
    {2105, "Please increase the velocity range\r or reduce the sampling rate."},
    {2106, "Please note that the Measurement load\rwas increased to match the sampling rate\rand velocity range."},
    {2107, "The burst interval is too short.\r\rPlease increase the interval or\rreduce the number of samples\rand/or increase the sampling rate."},
    {2108, "The analog inputs can not\rboth be slow.\r\rPlease change the settings."},
    {2109, "The blanking distance is less than %.2lf m.\r\r"},
    {2110, "Please be aware that this setting may give\rerrors in the velocity."},
    {2111, "The profiling range is greater than %.2lf m.\r\r"},
    {2112, "Invalid blanking distance.\r\rValid range is %.2lf - %.1lf m.\r"},
    {2113, "Invalid cell size.\r\rValid range is %.2lf - %.2lf m.\r"},
    {2114, "The profile range is greater than %.1lf m.\r"},
    {2115, "Please reduce the cell size or number of cells."},
    {2116, "Invalid wave cell size.\r\rValid range is %.1lf - %.1lf m.\r"},
    {2117, "Invalid cell position.\r\rValid range is %.2lf - %.2lf m.\r"},
    {2120, "Please change the setting."},
    {2121, "The profile interval is too short."},
    {2122, "The analog inputs can not\rboth be in wave mode.\r\r"},
    {2123, "Measurement interval too short or\raveraging interval(s) too long."},
    {2126, "Too many pings per beam."},
    {2127, "The Transmit pulse is too long."},
    {2128, "The maximum number of diagnostic samples\rwith a measurement interval of %d s\rand an averaging interval of %d s is %d.\r\rPlease reduce the number of samples\ror disable diagnostics."},
    {2130, "The cell size is less than %.2lf m.\r\r"},
    {2131, "The maximum number of cells is %d."},
    {2145, "Invalid configuration.\r\rPlease reduce the profile range,\rincrease the cell size,\rincrease the average interval or\rincrease the measurement load."},
    {2146, "Invalid cell size.\r\rValid range is %d - %d mm.\r"},
    {2147, "The maximum number of cells is %d.\r\rPlease reduce the pulse distance or increase the cell size."},
    {2148, "Invalid configuration.\r\rPlease reduce the average interval\ror the cell size."},
    {2149, "Invalid configuration.\r\rPlease reduce the average interval\ror disable extended velocity range."},
    {2153, "Invalid configuration.\r\rPlease reduce the profile range,\rincrease the cell size,\rreduce the sampling rate or\rincrease the measurement load."},
    {2154, "Please note that the measurement interval will be\rchanged to allow for serial IMM data transfer."},
    {2155, "Only use IMM low power mode over short and well qualified cables,\rand over cables with thick insulation jackets that minimize losses."},
    {2308, "Please be aware that the actual max range\rvaries with acoustic scattering conditions.\n"},
    {2309, "The wave cell position is greater than %.2lf m.\r\r"},
    {2311, "The recommended values are %d-%d."},
    {2314, "Please note that the average interval will be\rchanged to allow for serial CT measurements."},
    {2315, "Invalid depth.\r\rValid range is %.1lf - %.1lf m.\r"},
    {2316, "Invalid AST window size.\r\rValid range is %.1lf - %.1lf m.\r"},
    {2317, "Invalid AST window start position.\r\rValid range is %.1lf - %.1lf m.\r"},
    {2318, "Invalid AST quality threshold.\r\rMinimum setting is %d.\r"},
    {2319, "Please be aware that minimum average interval is %d sec\rto allow adaptive wave cell positioning."},
    {2320, "Please be aware that minimum average interval is %d sec\rto allow adaptive AST configuration."},
    {2321, "Please be aware that the wave data quality\rmay be degraded at depths above %.1lf m."},
    {2322, "The appropriate threshold varies with\rsea conditions and instrument tilt angle.\r\r"},
    {2327, "Please be aware that when using continuous\rmode the battery and memory consumption\rwill increase considerably."},
    {2332, "Please be aware that the actual velocity range\ris lower than requested."},
    {2335, "The maximum number of diagnostic samples\rwith a diagnostics interval of %d s is %d.\r\rPlease reduce the number of samples\ror increase the interval."},
    // The support mail: no mail client could be started; the client could
    // not take the message.
    {61840, "No mail system is available to send the message."},
    {61842, "The mail system could not prepare the message."},
    // clang-format on
};

// Runs at compile time over neighbouring rows and accepts a table of a single row.
constexpr bool IsSorted() {
    // Starts at 1 because each row is compared with the one before it. Equality fails as well as
    // descent, since the search would find just the first of two equal ids and the second text
    // would be unreachable. Placing 2120 before 2117 gives 2120 >= 2117 and so false.
    for (size_t i = 1; i < std::size(kStrings); ++i)
        if (kStrings[i - 1].id >= kStrings[i].id) return false;
    return true;
}
// Without this, a misplaced row would compile and some lookups would quietly return null. A new
// message therefore goes in at its numeric position, not at the end.
static_assert(IsSorted(), "string table rows must be sorted by id");

}  // namespace

// Returns null for an unknown id, but an empty text for id 0, which has a row of its own; the two
// results differ, so test the pointer before formatting or showing it. The text is static and is
// not to be freed.
const char* LoadResString(unsigned id) {
    // Finds the first row whose id is not less than the one wanted, in about six steps for fifty
    // rows. The comparison takes a row on the left and a bare id on the right, the order in which
    // lower_bound passes them.
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const StringEntry& e, unsigned v) { return e.id < v; });
    // The search also stops at a larger id when the wanted one is absent: 2118 lands on the row of
    // 2120, so the ids must be compared. The end test comes first because an id above 61842 leaves
    // no row to read.
    return (it != std::end(kStrings) && it->id == id) ? it->text : nullptr;
}
