#include "MeterMotion.h"

#include <cmath>

namespace SimUnit
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double cyclesPerSecond = 0.5;

// Ranges from 0 at phase 0 to -2·depth at phase π. Entry 1 reaches -8000 and entry 0 reaches
// -6000, 1.3 rad ahead.
int swing (double phase, double depth) { return -static_cast<int> (std::lround (depth * (1.0 - std::cos (phase)))); }
} // namespace

// At 0.5 cycles per second one full swing takes 2 s. fmod keeps the phase in 0 to 2π.
void MeterMotion::advance (double seconds) { phase = std::fmod (phase + seconds * cyclesPerSecond * twoPi, twoPi); }

int MeterMotion::entry0() const { return swing (phase + 1.3, 3000.0); }

int MeterMotion::entry1() const { return swing (phase, 4000.0); }

} // namespace SimUnit
