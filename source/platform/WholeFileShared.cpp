#include "platform/WholeFile.h"

namespace QRV::Platform
{
juce::File WholeFile::temporaryFor (const juce::File& target)
{
    const auto tag = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    return target.getSiblingFile ("." + target.getFileName() + "." + tag + temporarySuffix);
}

bool WholeFile::isTemporary (const juce::File& file)
{
    const auto name = file.getFileName();
    return name.startsWithChar ('.') && name.endsWithIgnoreCase (temporarySuffix);
}

juce::Result WholeFile::replace (const juce::File& target, const juce::MemoryBlock& data)
{
    return replace (target, data.getData(), data.getSize());
}

juce::Result WholeFile::replace (const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File())
        return juce::Result::fail ("no file name");

    const auto temporary = temporaryFor (target);
    if (const auto written = writeNew (temporary, data, size); written.failed())
        return written;

    if (const auto moved = moveOver (temporary, target); moved.failed())
    {
        remove (temporary);
        return moved;
    }
    return juce::Result::ok();
}

juce::Result WholeFile::probe (const juce::File& target)
{
    if (target == juce::File())
        return juce::Result::fail ("no file name");

    // A few bytes, so that a disk with no room left fails here too.
    static constexpr char bytes[] = "probe\n";
    const auto temporary = temporaryFor (target);
    const auto written = writeNew (temporary, bytes, sizeof (bytes) - 1);
    remove (temporary);
    return written;
}
} // namespace QRV::Platform
