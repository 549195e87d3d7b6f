#pragma once

#include <ctime>
#include <string>

namespace QRV::Platform
{
// Formats a moment as the user's local calendar time. Thread-safe, unlike
// std::localtime (localtime_r, or localtime_s on Windows).
class LocalDate
{
public:
    // strftime of `pattern` for the local time of `moment`; empty when the
    // conversion fails or the text would be longer than 127 bytes.
    static std::string format (std::time_t moment, const char* pattern);

    static std::string today (const char* pattern) { return format (std::time (nullptr), pattern); }
};
} // namespace QRV::Platform
