#pragma once

namespace QRV
{
// Where the unit's controls sit on the editor, in its design units; the
// panel picture starts under the 50-unit preset bar. Plain data, so that the
// artwork generator paints the panel's marks from this same table.
struct FrontPanelRows
{
    struct Knob
    {
        int number;
        const char* name;
        float maximum;
        int x, y;
    };

    struct Switch
    {
        int number;
        const char* name;
        int x, y, size;
    };

    struct Area
    {
        int x, y, width, height;
    };

    static constexpr int pictureTop = 50;
    static constexpr int knobWidth = 139;
    static constexpr int knobHeight = 140;

    // Channel one's eight, then channel two's seven (the second picture).
    static constexpr Knob knobs[] {
        { 0, "Attack", 255, 424, 83 },      { 1, "Release", 255, 424, 322 },
        { 2, "Input", 255, 183, 116 },      { 3, "Output", 255, 1276, 116 },
        { 8, "Threshold", 255, 183, 290 },  { 10, "Mode", 10, 1036, 81 },
        { 11, "ScFilter", 255, 1036, 322 }, { 12, "Mix", 255, 1276, 289 },
        { 17, "Input2", 255, 183, 553 },    { 15, "Attack2", 255, 424, 520 },
        { 18, "Output2", 255, 1276, 553 },  { 19, "Threshold2", 255, 183, 727 },
        { 16, "Release2", 255, 424, 759 },  { 20, "ScFilter2", 255, 1036, 759 },
        { 21, "Mix2", 255, 1276, 726 },
    };
    static constexpr int channelOneKnobs = 8;

    static constexpr Switch switches[] {
        { 14, "Bypass", 643, 385, 60 },
        { 5, "Autogain", 1510, 223, 80 },
        { 22, "Dual Mono", 9, 223, 80 },
    };

    // The meter window of channel one.
    static constexpr Area meter { 684, 103, 310, 183 };
};
} // namespace QRV
