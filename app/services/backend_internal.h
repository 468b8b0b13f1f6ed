#pragma once
// What the back ends of this folder share among themselves.
#include <string>

#include "service_backends.h"

namespace service_backend {

// A decimal number.
std::string Number(long long value);
std::string Unsigned(unsigned long long value);
// "%XX" back to its byte; a "%" without two hex digits after it stays.
std::string PercentDecode(const std::string& text);
// "1" / "0".
std::string Flag(bool value);
// Moves a damaged data file to "<path>.damaged" (logged), so that writing a
// new one loses nothing.
void SetDataFileAside(const std::string& path);

// The leaderboard back end takes one report (a record, or the local file);
// true when it took it.
bool TakeScore(const std::string& board, unsigned long score);
bool TakeAchievement(const std::string& id, int percent);

// Each back end forgets its state of the run (cServiceBackends::Restart).
void RestartRating();
void RestartOffers();
void RestartLeaderboards();
void RestartSocial();

}  // namespace service_backend
