#pragma once

#include <cstddef>
#include <string>

namespace QRV::Platform
{
// A NativePath's units on Windows: each UTF-16 unit as two bytes, low byte
// first, paired or not, as the wide calls take and give them.
class WideUnits
{
public:
    static std::wstring wideOf (const std::string& units)
    {
        std::wstring wide (units.size() / 2, L'\0');
        for (std::size_t i = 0; i < wide.size(); ++i)
            wide[i] = (wchar_t) ((unsigned char) units[2 * i] | ((unsigned char) units[2 * i + 1] << 8));
        return wide;
    }

    static std::string unitsOf (const wchar_t* wide, std::size_t length)
    {
        std::string units (length * 2, '\0');
        for (std::size_t i = 0; i < length; ++i)
        {
            units[2 * i] = (char) (wide[i] & 0xff);
            units[2 * i + 1] = (char) ((wide[i] >> 8) & 0xff);
        }
        return units;
    }
};
} // namespace QRV::Platform
