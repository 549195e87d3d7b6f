#include "support/WindowView.h"

// What both platform sides answer alike, from the windows each one lists.
namespace QrvTest
{
int countViewableWindowsTitled (const juce::String& title)
{
    int count = 0;
    for (const auto& view : viewableWindowsOfThisProcess())
        count += view.title == title ? 1 : 0;
    return count;
}
} // namespace QrvTest
