#pragma once
// A game folder in a fresh directory with the shipped data files, the message table loaded,
// the settings read, the fake back end and the graphics screen of RESCODE open.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tempdir.h"

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Copies a file of data/ into the game folder.
    static void ship(const std::string& name);
    // Line n (1-based) of a DOS text file in the game folder.
    static std::string file_line(const std::string& name, int n);
    TempDir dir;
};
