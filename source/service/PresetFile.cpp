/*
 * Reads a preset by taking at most maxBytes from a regular file, decoding the bytes by their byte
 * order mark, screening the text and only then parsing it as a string. readXml runs these steps in
 * order, and any failed step gives nullptr. write serializes the element into memory first and
 * hands the whole block to Platform::WholeFile::replace. The remaining methods pass straight
 * through to Platform::RegularFile.
 */
#include "service/PresetFile.h"

#include "base/Utf8Text.h"
#include "platform/RegularFile.h"
#include "platform/WholeFile.h"

namespace Service
{
bool PresetFile::isRegularFile (const juce::File& file)
{
    return QRV::Platform::RegularFile::isRegularFile (file);
}

bool PresetFile::isRegularFile (const QRV::Platform::NativePath& file)
{
    return QRV::Platform::RegularFile::isRegularFile (file);
}

bool PresetFile::remove (const QRV::Platform::NativePath& file)
{
    return QRV::Platform::RegularFile::remove (file);
}

bool PresetFile::readBytes (const QRV::Platform::NativePath& file, juce::MemoryBlock& data)
{
    return QRV::Platform::RegularFile::readAtMost (file, maxBytes, data);
}

bool PresetFile::canReplace (const juce::File& file)
{
    // A path that doesn't exist yet can always be written; an existing one only when it is a
    // regular file.
    return ! file.exists() || isRegularFile (file);
}

bool PresetFile::isPlainDocument (const juce::String& text)
{
    // Presets never carry a DTD. JUCE expands internal entities without any
    // bound, and would fetch an external DTD when it knows the file's folder.
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return false;

    // Every '<' counts, including those inside comments and CDATA, so a file with 2049 of them is
    // refused even if it is shallow.
    int markup = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (p.getAndAdvance() == '<' && ++markup > maxMarkupCount)
            return false;

    return true;
}

// UTF-16 when it starts with its byte order mark, anything else UTF-8: each
// checked unit by unit (JUCE's reading of either trusts its input).
juce::String PresetFile::decodeText (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const char*> (data.getData());
    const auto size = data.getSize();
    if (size >= 2)
    {
        const bool bigEndian = juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes);
        if (bigEndian || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes))
            return QRV::Utf8Text::decodeUtf16 (bytes + 2, size - 2, bigEndian);
    }

    // A UTF-8 mark is skipped only when at least three bytes are present; without one, decoding
    // starts at the first byte.
    const auto bom = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes) ? 3u : 0u;
    return QRV::Utf8Text::decode (bytes + bom, size - bom);
}

std::unique_ptr<juce::XmlElement> PresetFile::readXml (const juce::File& file)
{
    return readXml (QRV::Platform::NativePath (file));
}

std::unique_ptr<juce::XmlElement> PresetFile::readXml (const QRV::Platform::NativePath& file)
{
    juce::MemoryBlock data;
    // An empty file gives nullptr as well, before any decoding happens.
    if (! readBytes (file, data) || data.getSize() == 0)
        return {};

    const auto text = decodeText (data);

    if (! isPlainDocument (text))
        return {};

    // The parse sees only the text and no file, so it has no folder from which to resolve a DTD.
    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

juce::Result PresetFile::write (const juce::XmlElement& xml, const juce::File& file)
{
    juce::MemoryOutputStream text;
    xml.writeTo (text, juce::XmlElement::TextFormat());

    if (const auto written = QRV::Platform::WholeFile::replace (file, text.getMemoryBlock()); written.failed())
        return juce::Result::fail (file.getFullPathName() + " could not be written (" + written.getErrorMessage() + ")");
    return juce::Result::ok();
}
} // namespace Service
