#include "service/PresetFile.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace Service
{
#if JUCE_WINDOWS
bool PresetFile::isRegularFile (const juce::File& file)
{
    return file.existsAsFile();
}

bool PresetFile::readBytes (const juce::File& file, juce::MemoryBlock& data)
{
    if (! isRegularFile (file) || file.getSize() > maxBytes)
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    in.readIntoMemoryBlock (data, (juce::ssize_t) maxBytes + 1);
    return (juce::int64) data.getSize() <= maxBytes;
}
#else
bool PresetFile::isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool PresetFile::readBytes (const juce::File& file, juce::MemoryBlock& data)
{
    // Checked before opening, so a pipe is never opened; checked again on the
    // open descriptor, in case the entry was swapped in between. O_NONBLOCK
    // keeps even such a swapped-in pipe from blocking the open.
    if (! isRegularFile (file))
        return false;

    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;

    struct stat info {};
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxBytes;

    // Read one byte past the cap, so a file that grew since fstat is caught too.
    char buffer[8192];
    while (ok && (juce::int64) data.getSize() <= maxBytes)
    {
        const auto count = ::read (fd, buffer, sizeof (buffer));
        if (count == 0)
            break;
        if (count < 0)
        {
            ok = (errno == EINTR);
            continue;
        }
        data.append (buffer, (size_t) count);
    }

    ::close (fd);
    return ok && (juce::int64) data.getSize() <= maxBytes;
}
#endif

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
