/*
 * Defines the process arguments and the game entry point taking them.
 */
#pragma once
struct sApplicationData { int argc = 0; char** argv = nullptr; };
int GameMain(const sApplicationData& data);
