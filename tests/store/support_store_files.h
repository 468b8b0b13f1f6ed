#pragma once
// The files of a small star store, for the store's tests and its fuzzing
// harness: three items ("red_totem", "dynamite_bonus", "blue_totem") over
// the buildings "shrine", "forge" and "well" of a city of their own (the
// blue one low on the small screens' tall panel), a bank of eight places,
// bars of six slots, the description window, the yes/no box, the hint
// scenes, and the model "store" with motions of known lengths and the
// hit boxes.
//
//     std::vector<std::pair<std::string, std::string>> files;
//     if (StoreFixtureFiles(files, &error))
//         for (const auto& f : files)
//             WriteResource(f.first, f.second);   // "store.gscene", "store_totem_anim.rscene", ...
#include <string>
#include <utility>
#include <vector>

// Motion lengths of the store's scenes (seconds).
constexpr float kOpeningTime = 0.25f;
constexpr float kLandingTime = 0.25f;
constexpr float kEffectTime = 0.25f;
constexpr float kAppearStarTime = 0.3f;
constexpr float kShrinkTime = 0.5f;

// File names and bytes; false (with the reason) when the model does not
// compile.
bool StoreFixtureFiles(std::vector<std::pair<std::string, std::string>>& files, std::string* error);
