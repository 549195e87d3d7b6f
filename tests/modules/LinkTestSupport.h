#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace QrvTest
{
// Every line of the diagnostic log in one subfolder, oldest first.
std::vector<std::string> logLines (const std::string& subfolder);

// The lines added since `before` was taken that contain `text`.
std::vector<std::string> newLogLinesWith (const std::vector<std::string>& before, const std::string& subfolder,
                                          const std::string& text);

// Runs every message posted so far (the posted order is kept, so a marker
// posted last runs after all of them).
void drainMessages();

// Runs `work` on a thread of its own while the message loop turns, then
// drains the messages it posted.
void runWhilePumping (const std::function<void()>& work);

// The DEVICE_IP children of the tree's DEVICE_IP_LIST as (address, serial) pairs.
std::vector<std::pair<juce::String, juce::String>> deviceList (const juce::ValueTree& state);
} // namespace QrvTest
