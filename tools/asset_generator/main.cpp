// Makes the project's own artwork: every picture the deliverables embed is
// drawn here, from nothing but code and the typefaces of a Debian font package.
//
//     qrv-asset-generator <output folder> <semibold typeface file> <medium typeface file>
#include "FrontPanel.h"
#include "KnobStrip.h"
#include "MakerLogo.h"
#include "MeterFace.h"
#include "SwitchLamp.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
// The green edition's picture is the same panel at a finer pixel size.
constexpr int blueWidth = 1600;
constexpr int blueHeight = 437;
constexpr int greenWidth = 5705;
constexpr int greenHeight = 1561;
// Dual mono's lower copy: channel two's controls only, at its edition's size.
constexpr auto channelTwo = PanelLayout::Channel::two;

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
    {
        std::cerr << "qrv-asset-generator: cannot encode " << file.getFileName() << "\n";
        return false;
    }
    if (! file.replaceWithData (png.getData(), png.getDataSize()))
    {
        std::cerr << "qrv-asset-generator: cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    return true;
}

juce::String numbered (const char* stem, int index)
{
    return juce::String (stem) + juce::String (index).paddedLeft ('0', 2) + ".png";
}

bool writeMeterFaces (const juce::File& folder, const Typefaces& typefaces)
{
    for (int index = 0; index < MeterFaceStyle::numFaces; ++index)
    {
        const auto face = MeterFace::draw (index, typefaces);
        if (! writePng (face, folder.getChildFile (numbered ("meter_face_", index)))
            || ! writePng (MeterFace::thumbnail (face), folder.getChildFile (numbered ("meter_thumb_", index))))
            return false;
    }
    return true;
}

bool writeAll (const juce::File& folder, const Typefaces& typefaces)
{
    return writePng (MakerLogo::draw (typefaces.semibold), folder.getChildFile ("maker_logo.png"))
           && writePng (KnobStrip::draw(), folder.getChildFile ("knob_strip.png"))
           && writePng (SwitchLamp::draw (true), folder.getChildFile ("switch_lit.png"))
           && writePng (SwitchLamp::draw (false), folder.getChildFile ("switch_unlit.png"))
           && writeMeterFaces (folder, typefaces)
           && writePng (FrontPanel::draw (PanelStyle::blue(), typefaces, blueWidth, blueHeight),
                        folder.getChildFile ("background_blue.png"))
           && writePng (FrontPanel::draw (PanelStyle::green(), typefaces, greenWidth, greenHeight),
                        folder.getChildFile ("background_green.png"))
           && writePng (FrontPanel::draw (PanelStyle::blue(), typefaces, blueWidth, blueHeight, channelTwo),
                        folder.getChildFile ("background_blue_lower.png"))
           && writePng (FrontPanel::draw (PanelStyle::green(), typefaces, greenWidth, greenHeight, channelTwo),
                        folder.getChildFile ("background_green_lower.png"));
}

juce::Typeface::Ptr typefaceArgument (const char* argument)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argument));
    auto typeface = loadTypeface (file);
    if (typeface == nullptr)
        std::cerr << "qrv-asset-generator: cannot read the typeface " << file.getFullPathName() << "\n";
    return typeface;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::cerr << "usage: qrv-asset-generator <output folder> <semibold typeface file> <medium typeface file>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const Typefaces typefaces { typefaceArgument (argv[2]), typefaceArgument (argv[3]) };
    if (typefaces.semibold == nullptr || typefaces.medium == nullptr)
        return 1;
    if (! folder.createDirectory())
    {
        std::cerr << "qrv-asset-generator: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }
    const bool written = writeAll (folder, typefaces);
    // The glyph and typeface caches are JUCE singletons; free them before exit.
    juce::DeletedAtShutdown::deleteAll();
    return written ? 0 : 1;
}
