// The row tables of the properties pane and the value texts they share
// (within propertytree*.cpp only).
//
// A category is a table of rows: a caption, the function that writes the
// value text from the category's source, and the condition under which the
// row is shown (none: always). A row of the pane is one line of a table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "documents/propertytree.h"

// Named apart, since the short names of these helpers would meet others in
// the same library.
namespace propertyrows {

template <class Source>
struct PropertyRow {
    const char* caption;
    std::string (*value)(const Source&);
    bool (*shown)(const Source&) = nullptr;
};

template <class Source, size_t N>
void AddPropertyRows(CPropertyItem& category, const PropertyRow<Source> (&rows)[N],
                     const Source& source) {
    for (const PropertyRow<Source>& row : rows)
        if (!row.shown || row.shown(source)) category.Add(row.caption, row.value(source));
}

// The text of a code from a table indexed by the code; a code beyond the
// table gives the fallback.
template <size_t N>
const char* TableText(const char* const (&texts)[N], int code, const char* fallback) {
    return (code >= 0 && code < static_cast<int>(N)) ? texts[code] : fallback;
}

// Bytes of a file's text field, read as Latin-1, in UTF-8.
std::string Latin1ToUtf8(std::string_view bytes);
// "%d", "%d sec", "%d %%", "%.2lf m".
std::string NumberText(int value);
std::string SecondsText(int seconds);
std::string PercentText(int percent);
std::string MetresText(double metres);
// 0 "ENU", 1 "XYZ", any other "BEAM".
const char* CoordinateSystemText(int code);
// 3 "LOW", 2 "LOW+", 1 "HIGH-", any other "HIGH".
const char* PowerLevelText(int code);
// An on/off switch of the user settings: "ENABLED" or "DISABLED".
const char* SwitchText(bool on);
const char* YesNoText(bool yes);
const char* OnOffText(bool on);
// The nearest integer, halves away from zero.
double Nearest(double value);

}  // namespace propertyrows
