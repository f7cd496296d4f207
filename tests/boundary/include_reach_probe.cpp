// Compiled with the plug-in's include path alone: the plug-in's own headers
// must be found, and the header named by QZ_OUT_OF_REACH must not be.

#include "drivers/qz_ac_pdu/qz_ac_pdu.h"
#include "plugin/qz_ac_pdu_provider.h"

#include QZ_OUT_OF_REACH
