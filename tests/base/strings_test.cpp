/*
 * Checks that looking up an unknown string id gives null.
 */
#include "resources/strings.h"

#include <gtest/gtest.h>

TEST(StringTable, UnknownIdIsNull) { EXPECT_EQ(LoadResString(0xFFFFFFu), nullptr); }
