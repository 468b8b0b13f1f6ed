#include "platform.h"
#include <cstdio>
void AddTextToLog(const char* text) { std::fputs(text, stderr); }
