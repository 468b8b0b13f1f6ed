#pragma once
// Helpers of the start-up's and the form flow's tests: a fixture that
// starts every case from no singletons, with fixed waits skipped and a
// profile of the test's own as the active one when asked.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "profile.h"
#include "scratch_dir.h"
#include "xml.h"

class GameMainTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh profile made active (owned by the fixture).
    Profile& ActivateProfile();
    // Adds the levels of the XML text to the level list.
    void LoadLevels(const std::string& xml);

    std::unique_ptr<Profile> profile;
};

// The same with a hidden 1024 x 768 GL view and a user folder of its own
// (the start-up's services draw and save there).
class GameWindowTest : public GameMainTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<ScratchDir> user;
    bool view = false;
};
