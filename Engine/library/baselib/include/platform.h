#pragma once
// Platform functions the engine calls. The engine declares them here; the
// application layer (app/) defines them for the machine it runs on.
#include <string>

void AddTextToLog(const char* text);
