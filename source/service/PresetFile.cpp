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

bool PresetFile::write (const juce::XmlElement& xml, const juce::File& file)
{
    return xml.writeTo (file, juce::XmlElement::TextFormat());
}
} // namespace Service
