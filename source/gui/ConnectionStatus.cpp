/*
 * Turns the state tree's connection properties into the status bar's state, a status strip style
 * with its text, and a one-line summary. of and barState give the coarse state. stripFor checks
 * the same properties in a fixed order and reports the first step that is missing.
 */
#include "gui/ConnectionStatus.h"

#include "base/Identifiers.h"

#include <iterator>

namespace
{
// An address made only of spaces counts as no address.
bool hasNonBlank (const juce::String& text)
{
    return text.trim().isNotEmpty();
}
} // namespace

ConnectionStatus ConnectionStatus::of (const juce::ValueTree& state)
{
    ConnectionStatus status;
    status.searching = (bool) state[QRV::DEVICE_FINDER_SEARCHING];
    status.hasAddress = hasNonBlank (state[QRV::DEVICE_IP].toString());
    // Linked needs both the connection flag and the data flag.
    status.linked = (bool) state[QRV::CONNECTION] && (bool) state[QRV::UDP_CONNECTED];
    return status;
}

Gui::StatusBar::State ConnectionStatus::barState() const
{
    using State = Gui::StatusBar::State;
    // Searching wins over everything. An address with CONNECTION set but no UDP data still gives
    // noDevice.
    return searching ? State::searching : (hasAddress && linked ? State::connected : State::noDevice);
}

ConnectionStatus::Strip ConnectionStatus::stripFor (const juce::ValueTree& state, int modeIndex)
{
    // Order matters: searching, then address, then reachability, then data. The first one that
    // fails picks the fault text.
    if ((bool) state[QRV::DEVICE_FINDER_SEARCHING])
        return { StatusStrip::searching, juce::String::fromUTF8 ("Searching\xe2\x80\xa6") };
    if (! hasNonBlank (state[QRV::DEVICE_IP].toString()))
        return { StatusStrip::fault, "No device found" };
    if (! (bool) state[QRV::CONNECTION])
        return { StatusStrip::fault, "Device unreachable" };
    if (! (bool) state[QRV::UDP_CONNECTED])
    {
        const auto reason = state[QRV::UDP_CONNECTION_REASON].toString();
        // An empty reason falls back to the generic no-data text.
        return { StatusStrip::fault, reason.isEmpty() ? juce::String ("No data from device") : reason };
    }
    return { StatusStrip::normal, modeName (modeIndex) };
}

juce::String ConnectionStatus::modeName (int index)
{
    static const char* const names[] { "Cobaltix", "Basaltor", "Amberline", "Garnetto", "Fjordane", "Emberlin",
                                       "Dunemere", "Kestrow",  "Junivar",   "Indigar",  "Harbrel" };
    // The index is clamped to the 11 names: -1 shows the first, 20 the last.
    return names[juce::jlimit (0, (int) std::size (names) - 1, index)];
}

// Searching shows its word alone. Connected adds the serial, the address and the strip text in
// parentheses. Any other state gives the word, a colon and the strip text.
juce::String ConnectionStatus::summary (Gui::StatusBar::State state, const juce::String& serial,
                                        const juce::String& address, const juce::String& stripText)
{
    const auto word = Gui::StatusBar::wordFor (state);
    if (state == Gui::StatusBar::State::searching)
        return word;
    if (state == Gui::StatusBar::State::connected)
        return word + " to unit " + serial + " at " + address + " (" + stripText + ")";
    // The address in parentheses is added only when it is set, so no address gives just "word:
    // text".
    return word + ": " + stripText + (address.isNotEmpty() ? " (" + address + ")" : juce::String());
}
