#pragma once

#include <ctime>

#include <boost/date_time/posix_time/posix_time_types.hpp>

// `when` as local time to the second: the same ptime that
// boost::posix_time::second_clock::local_time() gives at that instant.
// Throws std::runtime_error when the C library cannot convert it.
boost::posix_time::ptime LocalTimeAt(std::time_t when);

// The current local time to the second, as LocalTimeAt(time(nullptr)).
boost::posix_time::ptime LocalTimeNow();
