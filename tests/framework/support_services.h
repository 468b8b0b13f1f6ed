#pragma once
// Helpers of the service facade tests: a fixture that starts each test with
// fresh singletons, the real scene, a scratch user folder holding the app's
// settings file and the back ends' logs, and no answers in flight; and a
// compact text form of the back ends' log records to compare with.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game_scene.h"
#include "scratch_dir.h"
#include "service_backends.h"

using Lines = std::vector<std::string>;

// "call key=value key=value" (fields in their order).
std::string Compact(const sServiceRecord& record);

class ServiceTest : public ::testing::Test {
public:
    // The message boxes shown ("title|text").
    static Lines& Messages();

protected:
    void SetUp() override;
    void TearDown() override;

    // A setting of the app (in memory; what the back ends read).
    void Set(const std::string& key, const std::string& value);
    // The service's log records in compact form, and those of one call.
    Lines Records(const std::string& service) const;
    Lines Records(const std::string& service, const std::string& call) const;
    // Forgets what the service's log holds.
    void ClearLog(const std::string& service) const;
    // The start of the next frame: the answers of the services arrive.
    size_t NextFrame();
    // Runs the application's frame loop on a clock of its own, 0.1 s per
    // frame: every frame delivers the services' answers, updates the scene,
    // then calls `frame` with its number (from 1) until it answers false.
    // Once per test: the loop ends by terminating the application.
    void RunFrames(const std::function<bool(int frame)>& frame);
    // Writes the two analytics template files and loads them.
    void UseTemplates(const std::string& engine_events, const std::string& game_events);

    ScratchDir dir{"services"};
    cGameScene* scene = nullptr;
};
