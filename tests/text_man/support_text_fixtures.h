#pragma once
// Helpers of the text and subtitle tests: a scratch folder, the log's
// console captured, and a fixture that starts every test with fresh
// singletons and the resource root at its scratch folder.
#include <gtest/gtest.h>

#include <string>

#include "resource_manager.h"
#include "scratch_dir.h"
#include "stderr_capture.h"

// Captures file descriptor 2 (the log's console) while it lives.
using LogCapture = StderrCapture;

class TextsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static cResourceManager* Manager() { return Singletone<cResourceManager>::instance(); }

    ScratchDir dir{"texts_test"};
};
