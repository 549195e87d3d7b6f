#include "service/PresetFile.h"

#include "platform/RegularFile.h"

namespace Service
{
bool PresetFile::isRegularFile (const juce::File& file)
{
    return QRV::Platform::RegularFile::isRegularFile (file);
}

bool PresetFile::readBytes (const juce::File& file, juce::MemoryBlock& data)
{
    return QRV::Platform::RegularFile::readAtMost (file, maxBytes, data);
}

bool PresetFile::canReplace (const juce::File& file)
{
    return ! file.exists() || isRegularFile (file);
}

bool PresetFile::isPlainDocument (const juce::String& text)
{
    // Presets never carry a DTD. JUCE expands internal entities without any
    // bound, and would fetch an external DTD when it knows the file's folder.
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return false;

    int markup = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (p.getAndAdvance() == '<' && ++markup > maxMarkupCount)
            return false;

    return true;
}

std::unique_ptr<juce::XmlElement> PresetFile::readXml (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! readBytes (file, data) || data.getSize() == 0)
        return {};

    const auto size = (int) data.getSize();
    data.append ("\0", 1); // the UTF-8 decoder may look past a truncated last sequence
    const auto text = juce::String::createStringFromData (data.getData(), size);

    if (! isPlainDocument (text))
        return {};

    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

juce::Result PresetFile::write (const juce::XmlElement& xml, const juce::File& file)
{
    juce::MemoryOutputStream text;
    xml.writeTo (text, juce::XmlElement::TextFormat());

    const juce::TemporaryFile temporary (file);
    if (const auto written = writeAll (text.getMemoryBlock(), temporary.getFile()); written.failed())
        return juce::Result::fail (file.getFullPathName() + " could not be written (" + written.getErrorMessage() + ")");

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail (file.getFullPathName() + " could not be replaced");

    return juce::Result::ok();
}

// Unbuffered, so that every short write shows: JUCE's buffered stream drops
// the result of the write its flush makes. A short write is tried again for
// the rest, which then fails with the system's own reason (a full disk, a
// file size limit).
juce::Result PresetFile::writeAll (const juce::MemoryBlock& data, const juce::File& file)
{
    juce::FileOutputStream out (file, 0);
    if (! out.openedOk())
        return out.getStatus();

    const auto* bytes = static_cast<const char*> (data.getData());
    const auto size = (juce::int64) data.getSize();
    while (out.getPosition() < size)
    {
        const auto before = out.getPosition();
        out.write (bytes + before, (size_t) (size - before));
        if (out.getPosition() <= before)
            break;
    }
    out.flush();

    if (out.getStatus().failed())
        return out.getStatus();
    if (out.getPosition() < size)
        return juce::Result::fail ("the disk may be full");
    return juce::Result::ok();
}
} // namespace Service
