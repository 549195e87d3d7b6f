/*
 * Declares one juce::Identifier for each name used in the state tree, as C++17 inline constants,
 * so every translation unit shares a single object per name. In the first block each constant's
 * text equals its own name. The second block holds names outside the vocabulary, several of them
 * spelled in lower case. The closing array lists pointers to the first block in the same order,
 * for code that must visit every vocabulary name. The array is written out by hand, so a name
 * added to the first block reaches it only when it is also added there, at the same place.
 */
#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The state vocabulary: every property and child type of the state tree is
// named by one of these. The order is the order of construction.
// ID_22 spells "22" and names nothing; the Dual Mono parameter's ID "22" is
// built from the parameter number instead.
namespace QRV
{
// A tree carries the text in quotes, not the C++ name. Renaming a constant changes nothing a tree
// holds, but editing its text changes the name of every property or child written with it.
inline const juce::Identifier PORT { "PORT" };
inline const juce::Identifier METER_IMAGE_INDEX { "METER_IMAGE_INDEX" };
inline const juce::Identifier NUM_METER_IMAGES { "NUM_METER_IMAGES" };
inline const juce::Identifier KNOB_RESOLUTION { "KNOB_RESOLUTION" };
inline const juce::Identifier BRIGHTNESS_SCREEN_LED { "BRIGHTNESS_SCREEN_LED" };
inline const juce::Identifier BALANCE { "BALANCE" };
inline const juce::Identifier LIMIT_FPS { "LIMIT_FPS" };
inline const juce::Identifier PLUGIN_SIZE { "PLUGIN_SIZE" };
// Separate from ID_22: this is a vocabulary name, while the Dual Mono parameter's ID is the
// parameter number written as text.
inline const juce::Identifier DUAL_MONO { "DUAL_MONO" };
inline const juce::Identifier PROTOOLS_IGNORE { "PROTOOLS_IGNORE" };
inline const juce::Identifier TCP_QUIT { "TCP_QUIT" };
inline const juce::Identifier TCP_EXIT { "TCP_EXIT" };
inline const juce::Identifier SLAVE_CONNECTED_IP { "SLAVE_CONNECTED_IP" };
inline const juce::Identifier BROADCAST { "BROADCAST" };
inline const juce::Identifier BROADCAST_DOWN { "BROADCAST_DOWN" };
inline const juce::Identifier DEVICE_NAME { "DEVICE_NAME" };
inline const juce::Identifier DEVICE_FINDER { "DEVICE_FINDER" };
inline const juce::Identifier DEVICE_PORT { "DEVICE_PORT" };
// Used twice in the device list: as the type of each entry child and as that entry's address
// property.
inline const juce::Identifier DEVICE_IP { "DEVICE_IP" };
// The type of the root's child that holds the DEVICE_IP entries; DeviceList::findOrAppend appends
// it when the tree has none.
inline const juce::Identifier DEVICE_IP_LIST { "DEVICE_IP_LIST" };
inline const juce::Identifier DEVICE_COUNT { "DEVICE_COUNT" };
inline const juce::Identifier DEVICE_CHECKER { "DEVICE_CHECKER" };
inline const juce::Identifier DEVICE_FINDER_RESULT { "DEVICE_FINDER_RESULT" };
inline const juce::Identifier DEVICE_FINDER_SEARCHING { "DEVICE_FINDER_SEARCHING" };
inline const juce::Identifier DEVICE_QRV_TYPE { "DEVICE_QRV_TYPE" };
inline const juce::Identifier DNAME_ARRAY { "DNAME_ARRAY" };
inline const juce::Identifier DNAME_ITEM { "DNAME_ITEM" };
inline const juce::Identifier CONNECTION { "CONNECTION" };
inline const juce::Identifier EXIT_LOAD_AND_SAFE { "EXIT_LOAD_AND_SAFE" };
inline const juce::Identifier SERVER { "SERVER" };
inline const juce::Identifier SLAVE_INDEX { "SLAVE_INDEX" };
inline const juce::Identifier IMAGE_PATH { "IMAGE_PATH" };
inline const juce::Identifier APPDATA_PATH { "APPDATA_PATH" };
inline const juce::Identifier IP_LOADED { "IP_LOADED" };
inline const juce::Identifier KONNEKTOR_SKALE { "KONNEKTOR_SKALE" };
inline const juce::Identifier IMAGE_LEVEL { "IMAGE_LEVEL" };
inline const juce::Identifier IMAGE_STATE { "IMAGE_STATE" };
inline const juce::Identifier PLUGIN_HEIGHT { "PLUGIN_HEIGHT" };
inline const juce::Identifier PLUGIN_WIDTH { "PLUGIN_WIDTH" };
inline const juce::Identifier BACKGROUND_COLOUR { "BACKGROUND_COLOUR" };
inline const juce::Identifier FRAME_COLOUR { "FRAME_COLOUR" };
// The property that holds each device-list entry's serial, next to its DEVICE_IP address. A
// DeviceList entry pairs the two in that order.
inline const juce::Identifier SERIAL { "SERIAL" };
inline const juce::Identifier SERIAL_ARRAY { "SERIAL_ARRAY" };
inline const juce::Identifier SERIAL_ARRAY_ITEM { "SERIAL_ARRAY_ITEM" };
inline const juce::Identifier SERIAL_ALERT_WRONG_SERIAL { "SERIAL_ALERT_WRONG_SERIAL" };
inline const juce::Identifier TOGGLE_KONNEKTOR_SKALE { "TOGGLE_KONNEKTOR_SKALE" };
inline const juce::Identifier KNOB_SOLUTION_TOGGLE { "KNOB_SOLUTION_TOGGLE" };
inline const juce::Identifier IN_SEND_SEQUENCE { "IN_SEND_SEQUENCE" };
inline const juce::Identifier SEARCHING_DEVICE_NUMBER { "SEARCHING_DEVICE_NUMBER" };
inline const juce::Identifier PLUGIN_COUNT { "PLUGIN_COUNT" };
inline const juce::Identifier BYPASS { "BYPASS" };
inline const juce::Identifier AUTOGAIN { "AUTOGAIN" };
inline const juce::Identifier MANUAL_OVERRIDE { "MANUAL_OVERRIDE" };
inline const juce::Identifier INITIALIZED { "INITIALIZED" };
inline const juce::Identifier COMP { "COMP" };
// The only text here that starts with a digit. It still stands in the vocabulary array, so code
// walking that array meets it.
inline const juce::Identifier ID_22 { "22" };
inline const juce::Identifier PLUGIN_INIT { "PLUGIN_INIT" };
inline const juce::Identifier MOUSE_DRAG { "MOUSE_DRAG" };
inline const juce::Identifier UDP_CONNECTED { "UDP_CONNECTED" };
inline const juce::Identifier UDP_JSON_DATA { "UDP_JSON_DATA" };
inline const juce::Identifier UDP_CONNECTION_REASON { "UDP_CONNECTION_REASON" };
inline const juce::Identifier UDP_JSON_DATA_KNOBS { "UDP_JSON_DATA_KNOBS" };
inline const juce::Identifier UDP_JSON_DATA_COMP { "UDP_JSON_DATA_COMP" };
// The last vocabulary name, and the array below ends with it too, keeping header order.
inline const juce::Identifier HTTP_PORT { "HTTP_PORT" };

// Names outside the vocabulary, kept in one place so no text is spelled twice.
inline const juce::Identifier COMP_R { "COMP_R" };
// The constant's name and its text differ from here on. A lookup by text must use the quoted
// spelling, such as "meterImageNumber", not the constant's name.
inline const juce::Identifier METER_IMAGE_NUMBER { "meterImageNumber" };
inline const juce::Identifier PRESET_NAME { "presetName" };
inline const juce::Identifier PARAM { "PARAM" };
// The text is "id", not the constant's name, and PARAM_VALUE below is "value" in the same way.
inline const juce::Identifier PARAM_ID { "id" };
inline const juce::Identifier PARAM_VALUE { "value" };

// The vocabulary in header order, for code that must walk all of it.
inline const juce::Identifier* const vocabulary[] {
    &PORT,
    &METER_IMAGE_INDEX,
    &NUM_METER_IMAGES,
    &KNOB_RESOLUTION,
    &BRIGHTNESS_SCREEN_LED,
    &BALANCE,
    &LIMIT_FPS,
    &PLUGIN_SIZE,
    &DUAL_MONO,
    &PROTOOLS_IGNORE,
    &TCP_QUIT,
    &TCP_EXIT,
    &SLAVE_CONNECTED_IP,
    &BROADCAST,
    &BROADCAST_DOWN,
    &DEVICE_NAME,
    &DEVICE_FINDER,
    &DEVICE_PORT,
    &DEVICE_IP,
    &DEVICE_IP_LIST,
    &DEVICE_COUNT,
    &DEVICE_CHECKER,
    &DEVICE_FINDER_RESULT,
    &DEVICE_FINDER_SEARCHING,
    &DEVICE_QRV_TYPE,
    &DNAME_ARRAY,
    &DNAME_ITEM,
    &CONNECTION,
    &EXIT_LOAD_AND_SAFE,
    &SERVER,
    &SLAVE_INDEX,
    &IMAGE_PATH,
    &APPDATA_PATH,
    &IP_LOADED,
    &KONNEKTOR_SKALE,
    &IMAGE_LEVEL,
    &IMAGE_STATE,
    &PLUGIN_HEIGHT,
    &PLUGIN_WIDTH,
    &BACKGROUND_COLOUR,
    &FRAME_COLOUR,
    &SERIAL,
    &SERIAL_ARRAY,
    &SERIAL_ARRAY_ITEM,
    &SERIAL_ALERT_WRONG_SERIAL,
    &TOGGLE_KONNEKTOR_SKALE,
    &KNOB_SOLUTION_TOGGLE,
    &IN_SEND_SEQUENCE,
    &SEARCHING_DEVICE_NUMBER,
    &PLUGIN_COUNT,
    &BYPASS,
    &AUTOGAIN,
    &MANUAL_OVERRIDE,
    &INITIALIZED,
    &COMP,
    &ID_22,
    &PLUGIN_INIT,
    &MOUSE_DRAG,
    &UDP_CONNECTED,
    &UDP_JSON_DATA,
    &UDP_CONNECTION_REASON,
    &UDP_JSON_DATA_KNOBS,
    &UDP_JSON_DATA_COMP,
    &HTTP_PORT
};
} // namespace QRV
