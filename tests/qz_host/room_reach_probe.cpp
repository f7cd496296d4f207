// Compiled with one room's include path alone: the room's own header named
// by QZ_IN_REACH must be found, and the header named by QZ_OUT_OF_REACH (a
// sibling's or the front's) must not be.

#include QZ_IN_REACH

#include QZ_OUT_OF_REACH
