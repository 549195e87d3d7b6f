#pragma once

namespace SimUnit
{

/** Gain-reduction values that swing between 0 and about -8000 (-10 dB on the unit's scale of
    800 per dB), the two channels out of phase, so needles visibly move. */
class MeterMotion
{
public:
    void advance (double seconds);
    int entry0() const; // "comp" entry 0 (second channel)
    int entry1() const; // "comp" entry 1 (first channel)

private:
    double phase = 0.0;
};

} // namespace SimUnit
