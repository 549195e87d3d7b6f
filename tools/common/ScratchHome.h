#pragma once

#include <memory>
#include <string>

// Points HOME and the XDG folders (on Windows, the shell folders) at a fresh
// temporary folder for the whole program (tests, benchmarks), so nothing the code saves (settings, presets,
// logs) lands in the user's or the machine's folders; removes it at the end.
class ScratchHome
{
public:
    explicit ScratchHome (const std::string& prefix);
    ~ScratchHome();

    ScratchHome (const ScratchHome&) = delete;
    ScratchHome& operator= (const ScratchHome&) = delete;

    const std::string& folder() const { return path; }

private:
    std::string path;
    std::shared_ptr<void> redirect; // Windows: the shell folders pointed here, until the end
};
