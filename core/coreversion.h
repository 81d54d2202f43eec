// The program's built-in version number.
#pragma once

constexpr int kMareviskVersionMajor = 1;
constexpr int kMareviskVersionMinor = 0;
constexpr int kMareviskVersionPatch = 0;
