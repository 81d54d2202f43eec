// Small text services shared by the configuration blocks, the deployment model
// and the file handling: messages composed from the string table, text moved
// between fixed-size byte fields and strings, and a directory test.
#pragma once

#include <string>

// Up to four (string id, text) pairs in order: for each pair the string-table
// text of the id when the id is not 0, then the text when it is not null.
std::string ComposeMessage(int id1, const char* text1, int id2 = 0, const char* text2 = nullptr,
                           int id3 = 0, const char* text3 = nullptr, int id4 = 0,
                           const char* text4 = nullptr);

// Fills size bytes of field with 0, then copies the first min(length of text,
// size) characters: a text of size characters or more leaves no terminator,
// as the fixed-width fields of the configuration blocks are stored.
void CopyTextToField(void* field, const char* text, int size);

// out becomes the count bytes taken as text, ending at the first zero byte.
void SetStringFromBytes(std::string& out, const void* bytes, int count);

// True when path exists and is a directory (a link to one counts).
bool DirectoryExists(const char* path);

// The text with the ASCII letters A-Z in lower case, other bytes as they
// are: file names and extensions are compared this way, whatever the locale.
std::string ToLowerAscii(std::string text);
