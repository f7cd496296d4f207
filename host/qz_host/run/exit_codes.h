#pragma once

// What qz-host's exit status means. `check` has its own three (see
// check_command.h), and ends with kExitOutputLost as a run does.
enum ExitCode : int {
    kExitOk = 0,           // ran to its end, or stopped by SIGINT, SIGTERM or SIGHUP
    kExitRoundFailed = 1,  // a round threw, or the cache could not be written
    kExitUsage = 2,        // bad arguments, configuration, scenario or DI file
    kExitPluginLoad = 3,   // the plug-in could not be loaded or offers no device
    kExitDeviceSetup = 4,  // Init or InitSetting of a device threw
    kExitOutputLost = 5,   // standard output or standard error could not be written
};
