#pragma once
// Helpers of the outside-service tests: a fixture that gives each test a
// scratch user folder with an empty settings file, a fixed device id, no
// answers in flight and fresh service state; and waiting for answers that a
// worker hands to the game thread.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "service_backends.h"

using Lines = std::vector<std::string>;

class OutsideTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Set(const std::string& key, const std::string& value);
    std::string Setting(const std::string& key);
    // The service's log records, "call key=value ..." each.
    Lines Records(const std::string& service) const;
    // Delivers the answers posted to the game thread until `done` holds
    // (false when it did not within the time).
    bool DeliverUntil(const std::function<bool()>& done, int timeoutMs = 10000);

    ScratchDir dir{"outside"};
};

// The value of one key of a query ("" when missing), undecoded.
std::string QueryValue(const std::string& target, const std::string& key);
// The access log's pairs of a target "/code.log?k:v;k:v;&md5=...", undecoded.
std::vector<std::pair<std::string, std::string>> AccessLogPairs(const std::string& target);
