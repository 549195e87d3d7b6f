#pragma once

#include <string>

namespace SimUnit
{

/** One-line form of arbitrary bytes, used by the control channel in both directions.

    Printable ASCII other than the backslash stands for itself; "\\", "\r", "\n", "\t"
    and "\xHH" (two hex digits) stand for the rest, so any byte string fits on one line
    and comes back unchanged. */
class TextEscaping
{
public:
    static std::string escape (const std::string& bytes);

    /** False (and `bytes` unspecified) on a dangling backslash, an unknown escape or bad hex. */
    static bool unescape (const std::string& text, std::string& bytes);
};

} // namespace SimUnit
