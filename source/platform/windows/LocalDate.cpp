/*
 * Formats a moment as local time with a strftime pattern, returning empty for a null pattern or
 * failed conversion.
 */
#include "platform/LocalDate.h"

namespace QRV::Platform
{
std::string LocalDate::format (std::time_t moment, const char* pattern)
{
    std::tm local {};
    if (pattern == nullptr || ::localtime_s (&local, &moment) != 0)
        return {};

    char text[128];
    const auto length = std::strftime (text, sizeof (text), pattern, &local);
    return std::string (text, length);
}
} // namespace QRV::Platform
