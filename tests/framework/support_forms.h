#pragma once
// Helpers of the framework's form tests: a journal that forms, callbacks and
// the stand-in sound library write to (from any thread), a form class that
// reports its life cycle, and a fixture that starts each test with fresh
// singletons, the real scene and the sound hooks installed.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework_hooks.h"
#include "game_form.h"
#include "game_scene.h"
#include "resource.h"
#include "support_scene.h"

class Journal {
public:
    void Add(const std::string& line);
    std::vector<std::string> Lines() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The journal the forms and stand-ins of the running test write to.
Journal& TestJournal();

// Writes "<tag>:<object name or ->" for every call.
class CallRecorder {
public:
    explicit CallRecorder(std::string tag) : m_tag(std::move(tag)) { }
    void Call(cGameObject* object);
    cCallback<cGameObject*> Callback() { return MakeCallback(this, &CallRecorder::Call); }

private:
    std::string m_tag;
};

// A form that writes "built:<name>" when constructed (noting its thread and
// whether it had a parent), "changed:<state>" from OnStateChange and
// "stopped:<name>" from OnStopped, and "deleted:<name>" from its destructor.
class JournalForm : public cGameForm {
public:
    JournalForm(const std::string& name, cGameObject* parent);
    void OnStopped() override;
    void OnStateChange(enGameFormState state) override;

    std::thread::id builtOn;

protected:
    ~JournalForm() override;
};

// A stand-in sound resource.
using FakeSound = TestSound;

class FormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A sound the stand-in sound library knows ("sound:<name>" when played,
    // "music:<name>" as music).
    void AddSound(const std::string& name);

    cGameScene* scene = nullptr;
    cGameObject* camera = nullptr;
};
