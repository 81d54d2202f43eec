// printf-style formatting into std::string, independent of the process locale.
//
// The formats of the text exports are kept exactly as given, since other
// programs read those files column by column; the numbers always use '.',
// whatever locale the GUI has set. The output matches glibc's printf in the
// "C" locale.
#pragma once

#include <cstdarg>
#include <string>

std::string StrFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatV(const char* fmt, va_list ap);
// Appends to out; returns the number of characters appended.
size_t StrAppendFormat(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
size_t StrAppendFormatV(std::string& out, const char* fmt, va_list ap);
