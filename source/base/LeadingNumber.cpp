/*
 * Reads like atol but caps the magnitude while adding digits: with limit 100, " -12345x" stops at
 * 123, which is over 100, and returns -101.
 */
#include "base/LeadingNumber.h"

namespace QRV
{
long LeadingNumber::read (const char* text, long limit)
{
    if (text == nullptr)
        return 0;

    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;

    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = (*text++ == '-');

    long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + (*text - '0');
        if (value > limit)
        {
            value = limit + 1;
            break;
        }
    }
    return negative ? -value : value;
}
} // namespace QRV
