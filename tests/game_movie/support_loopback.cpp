// The sound tests' loopback device helpers serve the movie tests too.
#include "../sound/support_loopback.cpp"
