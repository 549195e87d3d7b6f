#pragma once

#include "support/HostDriver.h"

#include <memory>

namespace QrvClapTest
{
class ClapInstance;
class ClapModule;
class TestHost;
} // namespace QrvClapTest

namespace QrvTest
{
// A built CLAP as the project's CLAP test host loads and drives it: host
// changes and the host bypass ("Host Bypass") go to the plug-in as
// parameter events of the blocks; the main loop runs the plug-in's file
// descriptors and timers.
class ClapHostDriver : public HostDriver
{
public:
    explicit ClapHostDriver (std::string binaryPath);
    ~ClapHostDriver() override;

    bool load() override;
    void unload() override;
    std::string error() const override { return lastError; }

    bool openAndCloseEditor() override;

    double value (const std::string& parameter) override;
    bool setValue (const std::string& parameter, double normalised) override;
    void setBypassed (bool bypassed) override { hostBypass = bypassed; }

    bool processUntil (const std::function<bool()>& condition, int timeoutMs) override;
    void pump (int milliseconds) override;

    std::vector<uint8_t> saveState() override;
    bool restoreState (const std::vector<uint8_t>& state) override;

private:
    void processBlock();

    const std::string path;
    std::unique_ptr<QrvClapTest::ClapModule> module;
    // One host object per instance: it holds what that instance registered.
    std::unique_ptr<QrvClapTest::TestHost> host;
    std::unique_ptr<QrvClapTest::ClapInstance> instance;
    bool hostBypass = false;
    std::string lastError;
};
} // namespace QrvTest
