#pragma once
// Helpers of the game core's tests: a fixture that starts every case from
// no singletons with the game core's hooks standing in for the form flow,
// the city, the bonus factory and the chip descriptions; the tuning
// parameters from XML text; little-endian byte builders.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game_core_hooks.h"
#include "support_scene.h"
#include "xml.h"

// A document parsed from text (a failed parse fails the test).
std::unique_ptr<cXmlFile> ParseXml(const std::string& text);
// Adds the parameters of the XML text to the game's tuning parameters.
void AddParams(const std::string& xml);

// What the stand-ins of the game's higher parts saw and answer.
struct GameHooksState {
    std::vector<std::pair<std::string, int>> trophies;  // checks, in order
    std::vector<std::string> calls;                      // "screenplay", "rollback", "menu", "text:<object>=<text>"
    std::vector<sCityBuildingInfo> city;
    std::vector<std::string> bonuses;
    std::vector<std::string> chipNames{"red", "green", "blue", "orange", "yellow", "purple", "white", "steel"};
    // The last value each trophy was checked with (-1: never).
    int LastTrophy(const std::string& id) const;
};
GameHooksState& Hooks();

class GameCoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The same with a scene host and a root object for the case's objects
// (deleted with everything below it after the case).
class SceneCoreTest : public GameCoreTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TestSceneHost> host;
    cGameObject* root = nullptr;
};

std::string U8(unsigned value);
std::string U32(uint32_t value);
std::string I64(int64_t value);
std::string F32(float value);
std::string Str(const std::string& text);  // u32 length + bytes

// A mono 16-bit PCM WAVE file of that many frames of a square wave.
std::string WaveBytes(int frames, int rate = 22050);
