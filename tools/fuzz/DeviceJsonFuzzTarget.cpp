// libFuzzer target for the data datagram's way into the JSON intake: the
// bytes as the hub decodes them, the receiver's cut, and DeviceJson::read on
// each text. Besides crashes and sanitizer reports, it traps on any report
// that breaks what the processor relies on. Built by scripts/fuzz-device-json.sh.
#include "base/Utf8Text.h"
#include "core/DeviceJson.h"
#include "base/UnitParameters.h"
#include "link/UnitDatagram.h"
#include "link/UdpStreamHub.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using QRV::DeviceJson;
using QRV::UnitParameters;
using QRV::UnitDatagram;

void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}

void checkReport (const DeviceJson::Report& report)
{
    using Outcome = DeviceJson::KnobsOutcome;

    if (report.check != DeviceJson::TextCheck::accepted)
    {
        require (report.knobsOutcome == Outcome::absent);
        require (report.knobs.empty());
        require (! report.meters.comp.has_value() && ! report.meters.compR.has_value());
        return;
    }

    int previous = -1;
    for (const auto& knob : report.knobs)
    {
        require (UnitParameters::exists (knob.number));
        require (knob.number > previous);
        require (std::isfinite (knob.unitValue));
        require (std::abs (knob.unitValue) <= static_cast<float> (DeviceJson::maxUnitValue));
        previous = knob.number;
    }

    require ((report.knobsOutcome == Outcome::stopped) == (report.stoppedAt >= 0));
    if (report.knobsOutcome == Outcome::stopped)
    {
        require (report.knobs.empty() || report.knobs.back().number < report.stoppedAt);
        require (! report.meters.comp.has_value());
    }
    if (report.knobsOutcome != Outcome::complete && report.knobsOutcome != Outcome::stopped)
        require (report.knobs.empty());

    // COMP_R only ever comes with COMP.
    require (! report.meters.compR.has_value() || report.meters.comp.has_value());
}

void readText (const juce::String& text)
{
    checkReport (DeviceJson::read (text));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (QRV::UdpStreamHub::maxDatagramBytes))
        return 0; // no datagram the hub reads is larger

    const auto* bytes = reinterpret_cast<const char*> (data);

    // The receiver's path: Latin-1 text, cut into the two stored texts.
    const auto text = QRV::UdpStreamHub::decodeDatagram (bytes, size);
    if (const auto parts = UnitDatagram::split (text))
    {
        require (parts->knobsText.endsWith ("]]}"));
        require (parts->meterText.startsWithChar ('{'));
        readText (parts->knobsText);
        readText (parts->meterText);
    }

    // The whole text at once, as a state blob could hold it.
    readText (text);

    // The same bytes as UTF-8 (a restored tree holds UTF-8 text), read the
    // way the program reads outside UTF-8: checked byte by byte.
    readText (QRV::Utf8Text::decode (bytes, size));

    return 0;
}
