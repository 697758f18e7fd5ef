/*
 * Passes unconditionally, so the engine test suite always has a test.
 */
#include <gtest/gtest.h>
TEST (Placeholder, Engine) { SUCCEED(); }
