#include "platform/WholeFile.h"

#include <cstring>

namespace QRV::Platform
{
namespace
{
    constexpr int tagDigits = 16;
    // An extension longer than this is no extension to keep in a short name.
    constexpr int maxKeptExtensionBytes = 16;

    juce::String temporaryName (const juce::String& target, const juce::String& tag)
    {
        return "." + target + "." + tag + WholeFile::temporarySuffix;
    }

    // The first whole characters of `text` that fit in `bytes` bytes of UTF-8.
    juce::String headOf (const juce::String& text, int bytes)
    {
        juce::String head;
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            bytes -= (int) juce::CharPointer_UTF8::getBytesRequiredFor (c);
            if (bytes < 0)
                break;
            head += c;
        }
        return head;
    }

    // The target's name, cut so that its temporary name fits: its first
    // bytes, "~", and its extension when that is short.
    juce::String shortFormOf (const juce::String& target)
    {
        auto extension = target.fromLastOccurrenceOf (".", true, false);
        if (extension == target || extension.getNumBytesAsUTF8() > maxKeptExtensionBytes)
            extension.clear();

        const auto shortest = temporaryName ("~" + extension, juce::String::repeatedString ("0", tagDigits));
        const auto room = WholeFile::maxNameBytes - (int) shortest.getNumBytesAsUTF8();
        return headOf (target.dropLastCharacters (extension.length()), room) + "~" + extension;
    }
} // namespace

juce::File WholeFile::temporaryFor (const juce::File& target)
{
    const auto random = juce::Random::getSystemRandom().nextInt64();
    const auto tag = juce::String::toHexString (random).paddedLeft ('0', tagDigits);
    const auto name = target.getFileName();
    const auto full = temporaryName (name, tag);
    if ((int) full.getNumBytesAsUTF8() <= maxNameBytes)
        return target.getSiblingFile (full);
    return target.getSiblingFile (temporaryName (shortFormOf (name), tag));
}

// "." + target + "." + 1 to 16 lower-case hex digits (earlier versions wrote
// fewer) + temporarySuffix.
juce::String WholeFile::targetOfTemporary (const juce::String& fileName)
{
    if (! fileName.startsWithChar ('.') || ! fileName.endsWith (temporarySuffix))
        return {};

    const auto rest = fileName.substring (1).dropLastCharacters ((int) std::strlen (temporarySuffix));
    const auto tag = rest.fromLastOccurrenceOf (".", false, false);
    if (tag == rest || tag.isEmpty() || tag.length() > tagDigits || ! tag.containsOnly ("0123456789abcdef"))
        return {};

    return rest.dropLastCharacters (tag.length() + 1);
}

bool WholeFile::isTemporary (const juce::File& file)
{
    return targetOfTemporary (file.getFileName()).isNotEmpty();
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
