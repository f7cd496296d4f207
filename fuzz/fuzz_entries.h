#pragma once

#include <cstddef>
#include <cstdint>

// One fuzz input each, run to its end. Every entry expects to run inside a
// FuzzEnvironment (fuzz/fuzz_environment.h): it rewrites ./ini/ of the
// working directory. A return, or an exception of the plug-in derived from
// std::exception, is an accepted outcome and is absorbed here; anything else
// (a crash, a sanitizer report, a hang, a broken property) is a finding.
namespace qz::fuzz {

// Byte 0 places the threshold file; up to the first "\n%%\n" is the JSON
// settings document, the rest is the file's contents (no separator: no
// file). Byte 0: bits 0-2 pick one of the eight candidate names (data id
// 17, device type "qz_ac_pdu"), (byte >> 3) % 3 the operator folder of the
// last four ("unicom", "telecom", "mobile"), bit 7 makes the name a
// directory instead of a file. So '0'..'7' name the candidates with the
// folder "unicom", '8'..'?' with "telecom", '@'..'G' with "mobile".
// A QZ_AC_PDU is initialised by the host (the settings' member "host" gives
// the host's own tables), then twice: configured with the settings and run
// for two rounds, each followed by value queries.
void RunSettingsInput(const std::uint8_t* data, std::size_t size);

// The whole input is a cached record of any length, handed to a fresh
// QZ_AC_PDU in both forms of LoadFromCache, followed by value queries and a
// round. Checks that only 14 bytes are taken and that the values served are
// those of the cache, then those of the round.
void RunCacheInput(const std::uint8_t* data, std::size_t size);

// A JSON document drives the rule test driver: "host" (the host's tables),
// "settings" (handed to InitSetting), "mode" (set afterwards when present),
// "ai" and "alarm" (rule table entries added directly), "rounds" (an array:
// each element is the current values of one round, up to 32 rounds).
void RunRulesInput(const std::uint8_t* data, std::size_t size);

}  // namespace qz::fuzz
