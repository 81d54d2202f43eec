// The program's string table: message texts by id.
//
// Ids are part of the interface (the resource numbers of the messages), so
// they are kept as numbers. The texts live in strings.cpp, one row each.
#pragma once

// The text of a string-table id, or null when the table has no such id.
const char* LoadResString(unsigned id);
