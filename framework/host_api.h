#pragma once

// The host's classes keep default symbol visibility: the plug-in is compiled
// with hidden visibility, yet it must bind to the host's out-of-line
// operations, virtual tables and type information at load time.
#define QZ_HOST_API __attribute__((visibility("default")))
