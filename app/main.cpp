// The program's entry: the shell runs the game's GameMain on its game thread.
#include "app_delegate.h"

int main(int argc, char** argv) { return RunApplication(argc, argv, &GameMain); }
