#pragma once

#include <json/value.h>

#include "framework/vqt_device.h"
#include "unidata/rule_tables.h"

// Mode 5: checks one band of every signal against its current value and
// hands the band's state to the host every round. An upper band raises at
// or above its threshold and clears at or below its recovery value; a lower
// band the other way round. A signal without a numeric value keeps its state
// and makes no call. Reads `json_data` only.
void CheckSignalThresholdMap(BandMap& band, bool upper, const Json::Value& json_data,
                             VQTVDevice& host);
