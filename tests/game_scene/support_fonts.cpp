// The font helpers of the graphics tests, built into the scene's tests as
// well (the text objects draw with them).
#include "../graphics/support_fonts.cpp"
