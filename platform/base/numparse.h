// Number parsing with the C library's atoi/atof edge rules, but independent
// of the process locale and without undefined behaviour on overflow.
//
// Leading white space is skipped, an optional sign is taken, then the longest
// prefix that forms a number is read; a text that does not start with a
// number reads 0. Integers are read into 64 bits and clamped.
#pragma once

#include <cstdint>
#include <string_view>

int64_t ParseInt64(std::string_view text);
// atoi: the 64-bit value clamped to int.
int AtoI(std::string_view text);
// atof: decimal forms (digits, '.', exponent), hexadecimal forms ("0x1A",
// "0x1.8p1"), "inf" and "nan"; '.' is always the decimal point.
double AtoF(std::string_view text);
// The whole text as one number, white space around it allowed: the strict
// reading of a dialog's edit ("1.5", "-2e3"; not "", "1.5x", "nan"). False,
// and out untouched, when it is not one.
bool ParseWholeNumber(std::string_view text, double* out);
