/*
 * Holds a single editor test that always passes.
 */
#include <gtest/gtest.h>
TEST (Placeholder, Editor) { SUCCEED(); }
