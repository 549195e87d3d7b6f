#include "service/DamagedFile.h"

namespace Service
{
juce::File DamagedFile::asideName (const juce::File& file)
{
    const auto base = file.getFileName() + suffix;
    auto candidate = file.getSiblingFile (base);
    for (int n = 2; candidate.exists() && n < 1000; ++n)
        candidate = file.getSiblingFile (base + "-" + juce::String (n));
    return candidate.exists() ? juce::File() : candidate;
}

juce::File DamagedFile::keepAside (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    const auto aside = asideName (file);
    if (aside == juce::File())
        return {};

    // A rename keeps the bytes as they were; where the folder refuses it
    // (a read-only folder can still be readable), a copy at least keeps them.
    if (file.moveFileTo (aside) || file.copyFileTo (aside))
        return aside;
    return {};
}
} // namespace Service
