// Makes the project's own artwork: every picture the deliverables embed is
// drawn here, from nothing but code and a typeface of a Debian font package.
//
//     qrv-asset-generator <output folder> <typeface file>
#include "MakerLogo.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() == 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    if (! image.isValid() || ! format.writeImageToStream (image, png))
        return false;
    return file.replaceWithData (png.getData(), png.getDataSize());
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: qrv-asset-generator <output folder> <typeface file>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File typefaceFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    const auto typeface = loadTypeface (typefaceFile);
    if (typeface == nullptr)
    {
        std::cerr << "qrv-asset-generator: cannot read the typeface " << typefaceFile.getFullPathName() << "\n";
        return 1;
    }
    if (! folder.createDirectory())
    {
        std::cerr << "qrv-asset-generator: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const auto logoFile = folder.getChildFile ("maker_logo.png");
    if (! writePng (MakerLogo::draw (typeface), logoFile))
    {
        std::cerr << "qrv-asset-generator: cannot write " << logoFile.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
