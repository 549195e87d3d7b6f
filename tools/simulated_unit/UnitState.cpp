/*
 * Holds the simulated unit's changing state behind one mutex: knob values and override flags, the
 * stream controller address and whether it is pinned, and fixed or moving meter entries. Each
 * method takes the lock for its one step, so readers on other threads get consistent values, and
 * knobs() returns a copy of the whole knob struct.
 */
#include "UnitState.h"

#include <utility>

namespace SimUnit
{
namespace
{
// Plausible power-on positions of the front panel (unit scale): knobs mid-way, mixes fully
// wet, "Meter Image" 1 (the unit counts it from 1), "Display Brightness" full, switches off.
constexpr std::array<int, UnitState::knobCount> initialValues { 128, 128, 128, 128, 0, 0, 1, 15, 128, 0, 0, 0,
                                                                255, 0, 0, 128, 128, 128, 128, 128, 0, 255, 0 };
} // namespace

UnitState::UnitState (std::string serialNumber, int dataPort, std::uint32_t initialController)
    : serialText (std::move (serialNumber)), dataPortNumber (dataPort), controllerAddress (initialController)
{
    knobState.values = initialValues;
}

UnitState::Knobs UnitState::knobs() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return knobState;
}

bool UnitState::setKnob (int number, int value)
{
    // The number is checked before the lock is taken. Unlike applyRemoteKnob, setKnob ignores the
    // override flag, because it is the unit itself moving the control.
    if (! isKnobNumber (number))
        return false;
    const std::lock_guard<std::mutex> lock (mutex);
    knobState.values[static_cast<std::size_t> (number)] = value;
    return true;
}

bool UnitState::applyRemoteKnob (int number, int value)
{
    if (! isKnobNumber (number))
        return false;
    const std::lock_guard<std::mutex> lock (mutex);
    const auto index = static_cast<std::size_t> (number);
    // An overridden control refuses values from HTTP and returns false.
    if (knobState.overridden[index])
        return false;
    knobState.values[index] = value;
    return true;
}

bool UnitState::setOverride (int number, bool overridden)
{
    if (! isKnobNumber (number))
        return false;
    const std::lock_guard<std::mutex> lock (mutex);
    knobState.overridden[static_cast<std::size_t> (number)] = overridden;
    return true;
}

void UnitState::noteHttpPeer (std::uint32_t peer)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // While unpinned, every HTTP peer becomes the stream target; a pinned target stays.
    if (! controllerPinned)
        controllerAddress = peer;
}

void UnitState::pinController (std::uint32_t controller)
{
    const std::lock_guard<std::mutex> lock (mutex);
    controllerAddress = controller;
    controllerPinned = true;
}

void UnitState::followHttpPeers()
{
    const std::lock_guard<std::mutex> lock (mutex);
    // The current address is kept until the next HTTP peer replaces it.
    controllerPinned = false;
}

void UnitState::clearController()
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Address 0 means there is no stream target.
    controllerAddress = 0;
    controllerPinned = false;
}

std::uint32_t UnitState::controller() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return controllerAddress;
}

bool UnitState::isControllerPinned() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return controllerPinned;
}

void UnitState::setFixedMeters (int entry0, int entry1)
{
    const std::lock_guard<std::mutex> lock (mutex);
    metersFixed = true;
    fixedMeter0 = entry0;
    fixedMeter1 = entry1;
}

void UnitState::setMovingMeters()
{
    const std::lock_guard<std::mutex> lock (mutex);
    metersFixed = false;
}

bool UnitState::fixedMeters (int& entry0, int& entry1) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // The entries are written even while the meters move, so callers must go by the returned flag.
    entry0 = fixedMeter0;
    entry1 = fixedMeter1;
    return metersFixed;
}

} // namespace SimUnit
