#pragma once

#include "platform/NativePath.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace Service
{
// Reading and writing one preset file. Preset files are outside input: users
// swap them and pick them in a file chooser, so a file is only read when it
// is a regular file of sane size, and it is parsed from its text alone.
// JUCE's file-based XML parse would open any DTD file the document names.
class PresetFile
{
public:
    // Far above any real preset (a few kilobytes).
    static constexpr juce::int64 maxBytes = 1 << 20;

    // JUCE's XML parser recurses once per nesting level; the number of '<'
    // bounds the depth, so this keeps a hostile file from exhausting the stack.
    static constexpr int maxMarkupCount = 2048;

    // True only for an existing regular file (a symbolic link counts by its
    // target). Folders, pipes and devices are never opened.
    static bool isRegularFile (const juce::File& file);
    static bool isRegularFile (const QRV::Platform::NativePath& file);

    // True when writing `file` replaces nothing but a regular file.
    static bool canReplace (const juce::File& file);

    // The document element of the file, or nullptr when the file is not a
    // regular file, is too big, declares a DTD or entities, or is no XML.
    static std::unique_ptr<juce::XmlElement> readXml (const juce::File& file);
    static std::unique_ptr<juce::XmlElement> readXml (const QRV::Platform::NativePath& file);

    // Removes a preset file (a link to one: the link); never a folder.
    static bool remove (const QRV::Platform::NativePath& file);

    // The element as a UTF-8 document in JUCE's default text format, written
    // whole or not at all (Platform::WholeFile: its temporary file's name is
    // never one of a preset). On failure the result says why in plain words
    // and the old file, if any, is as it was.
    static juce::Result write (const juce::XmlElement& xml, const juce::File& file);

private:
    static bool readBytes (const QRV::Platform::NativePath& file, juce::MemoryBlock& data);
    static juce::String decodeText (const juce::MemoryBlock& data);
    static bool isPlainDocument (const juce::String& text);
};
} // namespace Service
