// Prints what the editor costs: construction of the first editor in the
// process (it decodes the embedded pictures) and of a second one while the
// first lives (the pictures come from JUCE's image cache), the first one's
// construction against decoding the whole embedded image set on one thread,
// picture after picture, measured in the same run; destruction,
// resident memory, a full paint at scale 1 in single and in Dual Mono, one
// knob's repaint and the device style switch. Figures only; nothing is
// asserted. The editor opens a hidden top-level window, so the program needs
// an X display, and its processor must never meet the real network: run it
// through scripts/bench.sh (a private network namespace and a private Xvfb).
#include <juce_audio_processors/juce_audio_processors.h>

#include "base/Identifiers.h"
#include "processor/PluginProcessor.h"
#include "common/ScratchHome.h"
#include "common/XErrorReporting.h"
#include "gui/PngDecoder.h"
#include "gui/WrappedVLMEditor.h"

#include <QrvAssets.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int wholePaintRuns = 20;
constexpr int knobPaintRuns = 500;
constexpr int settleMs = 100;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

long residentKiB()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    const std::string field = "VmRSS:";
    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::stol (line.substr (field.size()));
    return 0;
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

struct PaintFigures
{
    double firstMs, medianMs;
    int width, height;
};

// Paints the component and its children into one image, cleared before each
// run (outside the timing), as a snapshot at scale 1 would.
PaintFigures paintFigures (juce::Component& component, int runs)
{
    juce::Image image (juce::Image::ARGB, std::max (1, component.getWidth()), std::max (1, component.getHeight()), true);
    std::vector<double> times;
    times.reserve ((size_t) runs);
    for (int i = 0; i <= runs; ++i)
    {
        image.clear (image.getBounds());
        juce::Graphics g (image);
        const auto start = Clock::now();
        component.paintEntireComponent (g, true);
        times.push_back (millisecondsSince (start));
    }
    const auto first = times.front();
    times.erase (times.begin());
    return { first, median (times), component.getWidth(), component.getHeight() };
}

void printPaint (const char* what, const PaintFigures& figures)
{
    std::printf ("  %-26s %4d x %-4d  first %8.3f ms   median %8.3f ms\n", what, figures.width, figures.height,
                 figures.firstMs, figures.medianMs);
}

template <typename Action>
double timeOf (Action action)
{
    const auto start = Clock::now();
    action();
    return millisecondsSince (start);
}

// Decodes every embedded PNG picture in turn on this thread, past the image
// cache: with JUCE's loader, as a first editor once did (the yardstick for
// the first editor), and with the editor's own decoder.
struct DecodeFigures
{
    double ms = 0.0;
    int pictures = 0;
    double megabytes = 0.0;
};

template <typename Decode>
DecodeFigures decodeWholeImageSet (Decode decode)
{
    DecodeFigures figures;
    for (int i = 0; i < QrvAssets::namedResourceListSize; ++i)
    {
        const juce::String file (QrvAssets::originalFilenames[i]);
        if (! file.endsWithIgnoreCase (".png") || file.startsWith ("maker_logo"))
            continue; // the about box's logo is no part of the editor's set
        int size = 0;
        const auto* data = QrvAssets::getNamedResource (QrvAssets::namedResourceList[i], size);
        const auto start = Clock::now();
        const auto image = decode (data, (size_t) size);
        figures.ms += millisecondsSince (start);
        if (image.isValid())
        {
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
            figures.megabytes += (double) pixels.lineStride * pixels.height / (1024.0 * 1024.0);
            ++figures.pictures;
        }
    }
    return figures;
}

struct LifeFigures
{
    double firstMs = 0.0, secondMs = 0.0, destroySecondMs = 0.0, destroyFirstMs = 0.0;
    long rssBefore = 0, rssFirst = 0, rssSecond = 0, rssSecondGone = 0, rssBothStyles = 0, rssBothGone = 0,
         rssReleased = 0;
};

void printLife (const LifeFigures& life, const DecodeFigures& decode, const DecodeFigures& ownDecoder)
{
    std::printf ("decode whole image set, one thread, in turn: %.1f ms  (%d pictures, %.1f MiB of pixels)\n", decode.ms,
                 decode.pictures, decode.megabytes);
    if (PngDecoder::isAvailable())
        std::printf ("  the same with the editor's own PNG decoder: %.1f ms  (%d pictures) = %.2f x JUCE's loader\n",
                     ownDecoder.ms, ownDecoder.pictures, ownDecoder.ms / std::max (decode.ms, 0.001));
    else
        std::printf ("  the editor's own PNG decoder is not in this build (no libdeflate)\n");
    const auto addedMiB = (double) (life.rssFirst - life.rssBefore) / 1024.0;
    std::printf ("first editor: construction %.1f ms = %.2f x the decode (goal <= 0.35), adds %.1f MiB (goal <= 64)\n",
                 life.firstMs, life.firstMs / std::max (decode.ms, 0.001), addedMiB);
    std::printf ("editor construction:\n");
    std::printf ("  first in the process       %9.2f ms\n", life.firstMs);
    std::printf ("  second, first still open   %9.2f ms\n", life.secondMs);
    std::printf ("editor destruction:\n");
    std::printf ("  second                     %9.2f ms\n", life.destroySecondMs);
    std::printf ("  first (last one)           %9.2f ms\n", life.destroyFirstMs);
    std::printf ("resident memory (VmRSS):\n");
    std::printf ("  processor only             %9ld KiB\n", life.rssBefore);
    std::printf ("  + first editor             %9ld KiB  (+%ld)\n", life.rssFirst, life.rssFirst - life.rssBefore);
    std::printf ("  + second editor            %9ld KiB  (+%ld)\n", life.rssSecond, life.rssSecond - life.rssFirst);
    std::printf ("  second closed              %9ld KiB\n", life.rssSecondGone);
    std::printf ("  after paints, both styles  %9ld KiB\n", life.rssBothStyles);
    std::printf ("  both closed                %9ld KiB\n", life.rssBothGone);
    std::printf ("  image cache released, trim %9ld KiB\n", life.rssReleased);
}

void setDualMono (QRV::PluginProcessor& processor, bool on)
{
    processor.getValueTreeState().state.setProperty (QRV::DUAL_MONO, on, nullptr);
    // The window's size follows through a posted update.
    pump (settleMs);
}

void measurePaints (QRV::PluginProcessor& processor, WrappedVLMEditor& editor)
{
    std::printf ("paint at scale 1 (%d runs for the whole editor, %d for a knob):\n", wholePaintRuns, knobPaintRuns);
    printPaint ("whole editor, single", paintFigures (editor, wholePaintRuns));

    auto& panel = editor.getPanel();
    if (auto* knob = panel.knobs[0])
        printPaint ("one knob (knobs[0])", paintFigures (*knob, knobPaintRuns));
    else
        std::printf ("  one knob: the panel has no knobs\n");

    setDualMono (processor, true);
    printPaint ("whole editor, Dual Mono", paintFigures (editor, wholePaintRuns));
    setDualMono (processor, false);
}

void measureStyleSwitch (WrappedVLMEditor& editor)
{
    auto& panel = editor.getPanel();
    const bool startedGreen = panel.isGreenStyle();
    const auto first = timeOf ([&panel] { panel.handleMenuResult (EditorMenu::switchStyleItem); });
    const auto second = timeOf ([&panel] { panel.handleMenuResult (EditorMenu::switchStyleItem); });
    pump (settleMs);
    std::printf ("device style switch (started %s):\n", startedGreen ? "green" : "blue");
    std::printf ("  first (decodes the other)  %9.2f ms\n", first);
    std::printf ("  second (both decoded)      %9.2f ms\n", second);
}

void runBenchmark()
{
    QRV::PluginProcessor processor;
    pump (settleMs);

    LifeFigures life;
    life.rssBefore = residentKiB();

    std::unique_ptr<WrappedVLMEditor> first;
    life.firstMs = timeOf ([&] { first = std::make_unique<WrappedVLMEditor> (processor); });
    pump (settleMs);
    life.rssFirst = residentKiB();

    std::unique_ptr<WrappedVLMEditor> second;
    life.secondMs = timeOf ([&] { second = std::make_unique<WrappedVLMEditor> (processor); });
    pump (settleMs);
    life.rssSecond = residentKiB();

    life.destroySecondMs = timeOf ([&] { second.reset(); });
    pump (settleMs);
    life.rssSecondGone = residentKiB();

    measurePaints (processor, *first);
    measureStyleSwitch (*first);
    life.rssBothStyles = residentKiB();

    life.destroyFirstMs = timeOf ([&] { first.reset(); });
    pump (settleMs);
    life.rssBothGone = residentKiB();

    // JUCE's cache keeps unused pictures for seconds, and the allocator keeps
    // freed pages: without both, what the editors leave behind can't be seen.
    juce::ImageCache::releaseUnusedImages();
    ::malloc_trim (0);
    life.rssReleased = residentKiB();

    // Last, so the first editor met cold pictures as in a fresh process.
    const auto decode = decodeWholeImageSet ([] (const void* data, size_t size) {
        return juce::ImageFileFormat::loadFrom (data, size);
    });
    const auto ownDecoder = decodeWholeImageSet ([] (const void* data, size_t size) {
        return PngDecoder::decode (data, size).image;
    });
    printLife (life, decode, ownDecoder);
}
} // namespace

int main()
{
    // Settings the editor saves must not land in the user's folders.
    const ScratchHome home ("qrv-bench-home");
    XErrorReporting::install();
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        runBenchmark();
        pump (settleMs);
    }
    return 0;
}
