#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "gui/StatusBar.h"
#include "gui/StatusStrip.h"

// What the state tree's connection properties mean for the editor: the
// status bar's state, what the strips under the meters say, and whether the
// unit's controls can be used. Read from the tree's root, never written.
struct ConnectionStatus
{
    bool searching = false;  // DEVICE_FINDER_SEARCHING
    bool hasAddress = false; // DEVICE_IP holds a non-blank character
    bool linked = false;     // CONNECTION and UDP_CONNECTED

    static ConnectionStatus of (const juce::ValueTree& state);

    // The unit's controls are usable only while it streams to a known address.
    bool controlsEnabled() const { return hasAddress && ! searching && linked; }
    Gui::StatusBar::State barState() const;

    struct Strip
    {
        StatusStrip::State state = StatusStrip::normal;
        juce::String text;
    };

    // The first row that applies: searching, no address, unreachable, no
    // data, else all is well and the strips name the unit's mode.
    static Strip stripFor (const juce::ValueTree& state, int modeIndex);

    // The strips' text for a Mode value, clamped to the unit's eleven modes.
    static juce::String modeName (int index);

    // What the status bar and the strip show, in one line of text.
    static juce::String summary (Gui::StatusBar::State state, const juce::String& serial, const juce::String& address,
                                 const juce::String& stripText);
};
