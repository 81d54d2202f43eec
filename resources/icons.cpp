/*
 * Keeps the program's pictures as SVG source in a constant table and finds one by an exact,
 * case-sensitive comparison of its name. Nothing is parsed or drawn here: the caller receives the
 * text and has to turn it into pixels itself. The small 16 by 16 pictures share one wrapper macro,
 * while the larger ones spell out their whole document because their sizes differ. The table is
 * fixed at compile time and never changes, so a lookup needs no set-up, keeps no state and may run
 * during static initialisation.
 */
#include "resources/icons.h"

#include <cstring>

namespace {

// One row of the table. Both members point at string literals, so a row owns nothing and nothing
// has to be freed. Rows are filled by position, name before svg; since both have the same type,
// swapping them would still compile, and lookups would then compare names with SVG text and miss.
struct SIcon {
    // The lookup key, which has to be unique: the search stops at the first match, so a second row
    // of the same name would compile but never be returned. Renaming a key also means changing the
    // strings that callers pass, because a mismatch shows up only at run time, as a null result.
    const char* name;
    // A complete document with its own svg root, as it is handed out unchanged. Attributes use
    // single quotes so that the C++ literals need no escapes. Adjacent literals are joined with
    // nothing between them, so where a break falls between two attributes the space must be inside
    // one of the literals.
    const char* svg;
};

// Wraps drawing elements in a 16 by 16 root by joining adjacent string literals, so the argument
// must itself be one or more literals, not a pointer, and must stay without parentheses here.
// Commas inside the quotes do not split the argument. With the viewBox equal to the size, one unit
// is one pixel at natural size: the "save" outline runs from 1.5 to 14.5, and its default stroke
// of width 1 therefore covers 1 to 15, inside the picture.
#define SVG16(body)                                                                            \
    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>" body \
    "</svg>"

// clang-format off
constexpr SIcon kIcons[] = {
    // The program: a current profile of arrows over a wave.
    {"app",
     "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64' viewBox='0 0 64 64'>"
     "<rect x='2' y='2' width='60' height='60' rx='10' fill='#0b4f7c'/>"
     "<path d='M4 22 Q12 14 20 22 T36 22 T52 22 T68 22' fill='none' stroke='#9fe3ff' stroke-width='4'/>"
     "<g stroke='#ffffff' stroke-width='3' stroke-linecap='round'>"
     "<line x1='12' y1='32' x2='44' y2='32'/><line x1='12' y1='41' x2='38' y2='41'/>"
     "<line x1='12' y1='50' x2='30' y2='50'/></g>"
     "<g fill='#ffffff'><path d='M44 27 L52 32 L44 37 Z'/><path d='M38 36 L46 41 L38 46 Z'/>"
     "<path d='M30 45 L38 50 L30 55 Z'/></g>"
     "<rect x='8' y='28' width='3' height='30' fill='#ffd24a'/></svg>"},
    // The about box: the program's picture on a tall panel.
    {"about-panel",
     "<svg xmlns='http://www.w3.org/2000/svg' width='96' height='200' viewBox='0 0 96 200'>"
     "<defs><linearGradient id='g' x1='0' y1='0' x2='0' y2='1'>"
     "<stop offset='0' stop-color='#1d7fb8'/><stop offset='1' stop-color='#06314f'/></linearGradient></defs>"
     "<rect width='96' height='200' fill='url(#g)'/>"
     "<path d='M-8 60 Q8 44 24 60 T56 60 T88 60 T120 60' fill='none' stroke='#9fe3ff' stroke-width='5'/>"
     "<g stroke='#ffffff' stroke-width='4' stroke-linecap='round'>"
     "<line x1='18' y1='86' x2='70' y2='86'/><line x1='18' y1='110' x2='60' y2='110'/>"
     "<line x1='18' y1='134' x2='48' y2='134'/><line x1='18' y1='158' x2='36' y2='158'/></g>"
     "<g fill='#ffffff'><path d='M70 79 L80 86 L70 93 Z'/><path d='M60 103 L70 110 L60 117 Z'/>"
     "<path d='M48 127 L58 134 L48 141 Z'/><path d='M36 151 L46 158 L36 165 Z'/></g>"
     "<rect x='12' y='76' width='4' height='100' fill='#ffd24a'/></svg>"},
    {"new", SVG16("<path d='M3 1h7l3 3v11H3z' fill='#fff' stroke='#456'/><path d='M10 1v3h3' fill='none' stroke='#456'/>"
                  "<path d='M5 10 q1.5-2 3 0 t3 0' fill='none' stroke='#1d7fb8' stroke-width='1.4'/>")},
    {"open", SVG16("<path d='M1 3h5l1 2h7v9H1z' fill='#f3c85a' stroke='#8a6d1f'/>"
                   "<path d='M3 7h12l-2 7H1z' fill='#ffe08a' stroke='#8a6d1f'/>")},
    {"save", SVG16("<path d='M1.5 1.5h11l2 2v11h-13z' fill='#2f6fa8' stroke='#173f63'/>"
                   "<rect x='4' y='2' width='7' height='4' fill='#fff'/><rect x='4' y='9' width='8' height='5' fill='#dfe9f3'/>")},
    {"opendata", SVG16("<path d='M3 1h7l3 3v11H3z' fill='#fff' stroke='#456'/>"
                       "<g fill='#1d7fb8'><rect x='5' y='9' width='1.6' height='4'/><rect x='7.5' y='6' width='1.6' height='7'/>"
                       "<rect x='10' y='8' width='1.6' height='5'/></g>")},
    {"settings", SVG16("<circle cx='8' cy='8' r='5' fill='none' stroke='#456' stroke-width='3' stroke-dasharray='2.2 1.7'/>"
                       "<circle cx='8' cy='8' r='3.6' fill='#8fa6b8' stroke='#456'/><circle cx='8' cy='8' r='1.4' fill='#fff'/>")},
    {"about", SVG16("<circle cx='8' cy='8' r='7' fill='#1d7fb8'/><rect x='7' y='7' width='2' height='5' fill='#fff'/>"
                    "<circle cx='8' cy='4.6' r='1.2' fill='#fff'/>")},
    {"first", SVG16("<rect x='2' y='3' width='2' height='10' fill='#2a5d2a'/><path d='M13 3v10L5 8z' fill='#3c8d3c'/>")},
    {"previous", SVG16("<path d='M9 3v10L2 8z M15 3v10L8 8z' fill='#3c8d3c'/>")},
    {"play", SVG16("<path d='M4 2v12l10-6z' fill='#3c8d3c'/>")},
    {"pause", SVG16("<rect x='3' y='2' width='3.5' height='12' fill='#3c8d3c'/><rect x='9.5' y='2' width='3.5' height='12' fill='#3c8d3c'/>")},
    {"next", SVG16("<path d='M1 3v10l7-5z M7 3v10l7-5z' fill='#3c8d3c'/>")},
    {"last", SVG16("<path d='M3 3v10l8-5z' fill='#3c8d3c'/><rect x='12' y='3' width='2' height='10' fill='#2a5d2a'/>")},
    {"profile", SVG16("<line x1='3' y1='1' x2='3' y2='15' stroke='#456'/>"
                      "<path d='M3 13h3M3 10h6M3 7h8M3 4h10' stroke='#1d7fb8' stroke-width='1.6'/>")},
    {"timeseries", SVG16("<line x1='1' y1='14' x2='15' y2='14' stroke='#456'/>"
                         "<path d='M1 10 L4 6 L7 9 L10 4 L13 7 L15 5' fill='none' stroke='#1d7fb8' stroke-width='1.6'/>")},
    {"clearprofile", SVG16("<line x1='3' y1='1' x2='3' y2='15' stroke='#456'/>"
                           "<path d='M3 10h6M3 7h8M3 4h10' stroke='#1d7fb8' stroke-width='1.6'/>"
                           "<path d='M8 9l6 6M14 9l-6 6' stroke='#c0392b' stroke-width='1.8'/>")},
    {"cleartimeseries", SVG16("<line x1='1' y1='14' x2='15' y2='14' stroke='#456'/>"
                              "<path d='M1 8 L4 4 L7 7 L10 2' fill='none' stroke='#1d7fb8' stroke-width='1.6'/>"
                              "<path d='M8 7l6 6M14 7l-6 6' stroke='#c0392b' stroke-width='1.8'/>")},
    {"rawpings", SVG16("<line x1='1' y1='14' x2='15' y2='14' stroke='#456'/>"
                       "<g fill='#1d7fb8'><circle cx='2.5' cy='9' r='1.2'/><circle cx='5' cy='6' r='1.2'/><circle cx='7.5' cy='10' r='1.2'/>"
                       "<circle cx='10' cy='5' r='1.2'/><circle cx='12.5' cy='8' r='1.2'/><circle cx='14.5' cy='6' r='1.2'/></g>")},
    // The start-up dialog's two choices.
    {"datafile",
     "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32' viewBox='0 0 32 32'>"
     "<path d='M6 2h14l6 6v22H6z' fill='#fff' stroke='#456' stroke-width='1.5'/><path d='M20 2v6h6' fill='none' stroke='#456' stroke-width='1.5'/>"
     "<g fill='#1d7fb8'><rect x='10' y='18' width='3' height='8'/><rect x='15' y='12' width='3' height='14'/><rect x='20' y='15' width='3' height='11'/></g></svg>"},
    {"workspace",
     "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32' viewBox='0 0 32 32'>"
     "<rect x='2' y='4' width='28' height='24' rx='2' fill='#dfe9f3' stroke='#456' stroke-width='1.5'/>"
     "<rect x='2' y='4' width='28' height='5' fill='#2f6fa8'/>"
     "<rect x='5' y='12' width='10' height='13' fill='#fff' stroke='#456'/><rect x='17' y='12' width='10' height='6' fill='#fff' stroke='#456'/>"
     "<rect x='17' y='20' width='10' height='5' fill='#fff' stroke='#456'/>"
     "<path d='M6 20 L9 16 L11 19 L14 14' fill='none' stroke='#1d7fb8' stroke-width='1.5'/></svg>"},
};
// clang-format on

#undef SVG16

}  // namespace

// The result points into static storage: it stays valid for the whole run, and the caller must not
// free it. Asking for "about" passes over the earlier "about-panel" row, since whole names are
// compared and not prefixes, and returns the eighth row.
const char* FindIconSvg(const char* name) {
    // A command without a picture carries a null icon name, which may be passed straight in;
    // strcmp must not be given a null pointer.
    if (!name) return nullptr;
    // A plain scan in table order, so rows can be added anywhere. With 21 rows, a miss costs 21
    // short comparisons.
    for (const SIcon& icon : kIcons)
        if (std::strcmp(icon.name, name) == 0) return icon.svg;
    // Reached for an unknown name, including the empty one, as no row has an empty key. Callers
    // need to test for null before using the text.
    return nullptr;
}
