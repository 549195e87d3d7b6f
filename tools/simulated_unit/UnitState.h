#pragma once

#include "Guarded.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

namespace SimUnit
{

/** The unit's own state: knob positions in its integer scale, per-control override flags,
    balance, serial number, data port and the host it streams to. Thread-safe. */
class UnitState
{
public:
    static constexpr int knobCount = 23; // parameter numbers 0 to 22, as reported in "knobs"

    struct Knobs
    {
        std::array<int, knobCount> values {};
        std::array<bool, knobCount> overridden {};
    };

    UnitState (std::string serialNumber, int dataPort, std::uint32_t initialController);

    Knobs knobs() const;

    /** A turn of the unit's own knob: always taken. False for a number outside 0 to 22. */
    bool setKnob (int number, int value);

    /** A value from the network: not taken while that control is held by a manual override. */
    bool applyRemoteKnob (int number, int value);

    bool setOverride (int number, bool overridden);

    void setBalance (double newBalance) { balanceValue.set (newBalance); }
    double balance() const { return balanceValue.get(); }

    void setSerial (std::string serialNumber) { serialText.set (std::move (serialNumber)); }
    std::string serial() const { return serialText.get(); }

    void setDataPort (int port) { dataPortNumber.set (port); }
    int dataPort() const { return dataPortNumber.get(); }

    /** The streaming target follows the latest HTTP peer unless it was pinned. */
    void noteHttpPeer (std::uint32_t peer);
    void pinController (std::uint32_t controller);
    void followHttpPeers();
    void clearController();
    std::uint32_t controller() const; // 0 when none
    bool isControllerPinned() const;

    void setFixedMeters (int entry0, int entry1);
    void setMovingMeters();
    bool fixedMeters (int& entry0, int& entry1) const;

private:
    static bool isKnobNumber (int number) { return number >= 0 && number < knobCount; }

    Guarded<double> balanceValue { 0.0 };
    Guarded<std::string> serialText;
    Guarded<int> dataPortNumber;

    mutable std::mutex mutex; // the knobs, the controller and the meters
    Knobs knobState;
    std::uint32_t controllerAddress;
    bool controllerPinned = false;
    bool metersFixed = false;
    int fixedMeter0 = 0;
    int fixedMeter1 = 0;
};

} // namespace SimUnit
