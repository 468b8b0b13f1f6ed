#pragma once
// Helpers of the text and subtitle tests: a scratch folder, the log's
// console captured, and a fixture that starts every test with fresh
// singletons and the resource root at its scratch folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "resource_manager.h"

// Captures file descriptor 2 (the log's console) while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // Ends the capture and answers everything written.
    std::string Text();

private:
    void Stop();
    std::FILE* m_file = nullptr;
    int m_saved = -1;
    bool m_done = false;
};

int CountOf(const std::string& text, const std::string& part);

// A fresh folder below the system's temporary folder, removed with its
// content when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return m_path; }
    // Writes a file at a path relative to the folder, creating its folders.
    void Write(const std::string& relative, const std::string& bytes) const;
    std::string Abs(const std::string& relative) const { return m_path + "/" + relative; }

private:
    std::string m_path;
};

class TextsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static cResourceManager* Manager() { return Singletone<cResourceManager>::instance(); }

    ScratchDir dir;
};
