// The font helpers of the graphics tests (the grid font for subtitles).
#include "../graphics/support_fonts.cpp"
