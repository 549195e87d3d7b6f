#pragma once

namespace QRV
{
// atol's reading of a text: leading white space, an optional sign, the
// leading digits; anything after them is ignored, no digits read as 0.
// The magnitude stops growing once it passes `limit` (it comes back as
// limit + 1), so no text overflows.
class LeadingNumber
{
public:
    static long read (const char* text, long limit);
};
} // namespace QRV
