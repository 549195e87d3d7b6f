/*
 * A popup-menu entry that draws a borrowed thumbnail and fills its background while hovered. Mouse
 * enter and exit set the hover flag and repaint, and the entry's size comes from the thumbnail.
 */
#include "gui/VLMMeterMenuItem.h"

#include "gui/Palette.h"

// true makes a click on the item trigger the menu item. The pointer is only stored, not owned.
VLMMeterMenuItem::VLMMeterMenuItem (const juce::Image* thumbnailImage)
    : juce::PopupMenu::CustomComponent (true), thumbnail (thumbnailImage)
{
}

bool VLMMeterMenuItem::hasThumbnail() const
{
    // A null pointer and an invalid image both count as no thumbnail.
    return thumbnail != nullptr && thumbnail->isValid();
}

void VLMMeterMenuItem::paint (juce::Graphics& g)
{
    // The highlight is drawn first, so the thumbnail lies over it.
    if (hovered)
        g.fillAll (Gui::Palette::meterItemHighlight);

    // The item is as large as the thumbnail, so its last columns and rows fall
    // outside the item.
    if (hasThumbnail())
        g.drawImage (*thumbnail, thumbnailInset, thumbnailInset, thumbnailWidth, thumbnailHeight,
                     0, 0, thumbnailWidth, thumbnailHeight);
}

void VLMMeterMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    // Without a thumbnail the ideal size is 0 by 0.
    idealWidth = hasThumbnail() ? thumbnail->getWidth() : 0;
    idealHeight = hasThumbnail() ? thumbnail->getHeight() : 0;
}

void VLMMeterMenuItem::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void VLMMeterMenuItem::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}
