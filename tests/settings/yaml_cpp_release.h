#pragma once

// The yaml-cpp release the tests are built against, as one number (0.6.3 is
// 603, 0.7.0 is 700), found at configure time (cmake/QzCompat.cmake). Its
// own error texts and its nesting limit differ between 0.6 and 0.7, and the
// tests state what each gives; what the plug-in reads is the same on both.
#ifndef QZ_YAML_CPP_VERSION
#error "QZ_YAML_CPP_VERSION is set at configure time"
#endif
