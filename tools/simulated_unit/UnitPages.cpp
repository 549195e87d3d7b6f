/*
 * Builds the simulated unit's HTTP responses. respond reads the request line, sends GET targets to
 * the page builders, which may change UnitState, and then lets an answer configured in
 * FaultSettings take the place of the normal reply. Every response is a whole HTTP/1.1 message
 * with Content-Length and "Connection: close". Knob and balance values are applied before any
 * replacement is chosen, so a faked answer still moves the state.
 */
#include "UnitPages.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <vector>

namespace SimUnit
{
namespace
{
// deviceInfoPage pads to 20 characters beyond this.
constexpr std::size_t minimumDeviceInfoLength = 200; // shorter "/dinfo" replies count as failures
const std::string deviceName = "VELMOR";
const std::string knobPrefix = "/knob?";
const std::string balancePrefix = "/balance?";

bool startsWith (const std::string& text, const std::string& prefix) { return text.compare (0, prefix.size(), prefix) == 0; }

std::vector<std::string> splitAtSlashes (const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream (text);
    while (std::getline (stream, part, '/'))
        parts.push_back (part);
    return parts;
}

// One to three digits only, so no sign and at most 999; whether the number names a control is left
// to UnitState.
bool parseParameterNumber (const std::string& text, int& number)
{
    if (text.empty() || text.size() > 3 || text.find_first_not_of ("0123456789") != std::string::npos)
        return false;
    number = std::atoi (text.c_str());
    return true;
}

// The whole text must parse. ERANGE rejects overflow, and tiny values that underflow, and isfinite
// rejects "inf" and "nan". Leading white space is accepted.
bool parseNumber (const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod (text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite (value);
}

// Clamps before rounding, because converting a value outside int's range is undefined: 1e12 gives
// INT_MAX and -1e12 gives -INT_MAX, not INT_MIN. lround rounds halves away from zero, so 2.5 gives
// 3 and -2.5 gives -3.
int roundToInt (double value)
{
    const double limit = static_cast<double> (std::numeric_limits<int>::max());
    if (value >= limit) return std::numeric_limits<int>::max();
    if (value <= -limit) return -std::numeric_limits<int>::max();
    return static_cast<int> (std::lround (value));
}
} // namespace

UnitPages::UnitPages (UnitState& unitState, const FaultSettings& faultSettings) : state (unitState), faults (faultSettings) {}

std::string UnitPages::respond (const std::string& request)
{
    std::string method;
    const auto target = requestTarget (request, method);
    // A request line that cannot be read gets 400 before any configured answer is looked at.
    if (target.empty())
        return response (400, "Bad Request", "Bad request");

    // State changes happen whatever the answer, as on the device itself.
    std::string normalAnswer;
    // Any method but GET gets 405, and its knob or balance values are not applied.
    if (method != "GET")
        normalAnswer = response (405, "Method Not Allowed", "Method not allowed");
    else if (target == "/dinfo")
        normalAnswer = deviceInfoPage();
    else if (target == "/info")
        normalAnswer = dataPortPage();
    else if (startsWith (target, knobPrefix))
        normalAnswer = applyKnobs (target.substr (knobPrefix.size()));
    else if (startsWith (target, balancePrefix))
        normalAnswer = applyBalance (target.substr (balancePrefix.size()));
    else
        normalAnswer = response (404, "Not Found", "Error 404: page not found");

    // When faults.answerFor yields an answer for this target, it is sent in place of the normal
    // reply.
    if (auto replaced = faults.answerFor (target))
        return *replaced;
    return normalAnswer;
}

std::string UnitPages::requestTarget (const std::string& request, std::string& method)
{
    // Without CRLF the whole request is taken as the request line.
    const auto lineEnd = request.find ("\r\n");
    const auto line = request.substr (0, lineEnd);
    const auto firstSpace = line.find (' ');
    if (firstSpace == std::string::npos || firstSpace == 0)
        return {};
    const auto secondSpace = line.find (' ', firstSpace + 1);
    // Rejects an empty target, as in "GET  HTTP/1.1". "HTTP/" must follow the second space
    // directly. For "GET /info HTTP/1.1" the method is "GET" and the target "/info".
    if (secondSpace == std::string::npos || secondSpace == firstSpace + 1)
        return {};
    if (line.compare (secondSpace + 1, 5, "HTTP/") != 0)
        return {};

    method = line.substr (0, firstSpace);
    return line.substr (firstSpace + 1, secondSpace - firstSpace - 1);
}

std::string UnitPages::response (int status, const std::string& reason, const std::string& body,
                                 const std::string& contentType)
{
    // Content-Length counts the body's bytes.
    return "HTTP/1.1 " + std::to_string (status) + " " + reason + "\r\nContent-Type: " + contentType
           + "\r\nContent-Length: " + std::to_string (body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string UnitPages::deviceInfoPage() const
{
    const auto serial = state.serial();
    const bool withoutSerial = faults.isMalformed (FaultSettings::Malformed::dinfo);

    std::string body = "<html><head><title>" + deviceName + "</title></head><body>\n<p>Device: " + deviceName
                       + "</p>\n";
    // The dinfo fault swaps the SNR line for one with no serial.
    body += withoutSerial ? std::string ("<p>Serial number unavailable</p>\n") : "<p>SNR: \"" + serial + "\"</p>\n";
    body += "<p>Firmware: 2.1.0</p>\n<p>Maker: Quorvane</p>\n</body></html>\n";

    // The finder treats short pages and any "404" (even inside Content-Length) as failures.
    auto page = response (200, "OK", body);
    // Adds one space before the closing tags until the page has at least 220 characters and no
    // "404" anywhere, unless the serial itself contains "404". Each space also changes
    // Content-Length, so a length of 404 moves on to 405.
    while (page.size() < minimumDeviceInfoLength + 20
           || (page.find ("404") != std::string::npos && serial.find ("404") == std::string::npos))
    {
        body.insert (body.size() - std::string ("</body></html>\n").size(), " ");
        page = response (200, "OK", body);
    }
    return page;
}

std::string UnitPages::dataPortPage() const
{
    // The garbage body has no "port" at all.
    if (faults.isMalformed (FaultSettings::Malformed::info))
        return response (200, "OK", "#%&! garbage, no data here !&%#", "text/plain");

    // No lower-case "port" may come before this one: the reader takes the first occurrence.
    return response (200, "OK", "{\"port\": " + std::to_string (state.dataPort()) + ", \"name\": \"" + deviceName + "\"}",
                     "application/json");
}

std::string UnitPages::applyKnobs (const std::string& pairs)
{
    const auto parts = splitAtSlashes (pairs);
    // Parts are read two at a time, and a last unpaired part is ignored. A bad pair is skipped
    // while later pairs still apply, so "3/12.6/x/5" sets control 3 to 13 and ignores "x/5". The
    // answer is "OK" either way.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
    {
        int number = 0;
        double value = 0.0;
        if (parseParameterNumber (parts[i], number) && parseNumber (parts[i + 1], value))
            state.applyRemoteKnob (number, roundToInt (value));
    }
    return response (200, "OK", "OK", "text/plain");
}

std::string UnitPages::applyBalance (const std::string& value)
{
    double balance = 0.0;
    // A value that does not parse is ignored, but the answer is still "OK".
    if (parseNumber (value, balance))
        state.setBalance (balance);
    return response (200, "OK", "OK", "text/plain");
}

} // namespace SimUnit
