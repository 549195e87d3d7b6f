#pragma once

#include <algorithm>
#include <cmath>

namespace QRV
{
// The Velmora meter's scale: where a gain-reduction level (dB, -20 to 0)
// stands, as the needle's angle (radians, 0 straight up, clockwise
// positive). Plain arithmetic, so the artwork generator prints the face's
// marks where the needle will point.
struct NeedleScale
{
    static constexpr float lowestLevel = -20.0f;
    static constexpr float highestLevel = 0.0f;

    // Travel from 0 to 1 in three sections meeting at -9 and -4: the deep end
    // squeezed into the first 15 %, the last 4 dB opened out over 65 %.
    static float positionOf (float level)
    {
        if (level <= -9.0f)
            return unit ((level + 20.0f) * oneEleventh) * 0.15f;
        if (level <= -4.0f)
            return 0.15f + 0.2f * unit ((level + 9.0f) / 5.0f);
        return 0.35f + 0.65f * std::pow (unit ((level + 4.0f) / 4.0f), 1.5f);
    }

    static float angleOf (float level) { return positionOf (level) * radiansPerPosition + angleAtBottom; }

private:
    static float unit (float x) { return std::clamp (x, 0.0f, 1.0f); }

    static constexpr float oneEleventh = 0.09090909f;
    static constexpr float radiansPerPosition = 1.0187669f;
    static constexpr float angleAtBottom = -0.61599857f;
};
} // namespace QRV
