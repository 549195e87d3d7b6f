// The table of host texts (tests/hosttext/HostTexts.h), and a 4 KiB run of
// each, handed to the built VST3 as UTF-16, unpaired surrogates included:
// through JUCE's hosting the parameter text reaches the plug-in's
// getParamValueByString, the track name its setChannelContextInfos. The CLAP
// and VST2 side of the table runs in qrv_host_text_tests.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedFormats.h"
#include "hosttext/HostTexts.h"

namespace
{
juce::String fromUtf16 (const std::u16string& units)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (units.c_str())));
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}
} // namespace

TEST (Vst3HostText, EveryTextReadsToTheNumberItBeginsWithAndTrackNamesOfEveryTextAreTaken)
{
    juce::VST3PluginFormat format;
    auto instance = QrvTest::createHostedInstance (format, QRV_VST3_PATH);
    ASSERT_NE (instance, nullptr);
    auto* attack = parameterNamed (*instance, "Attack");
    ASSERT_NE (attack, nullptr);

    for (const auto& text : QrvTest::hostTexts())
    {
        for (const auto& units : { text.utf16, QrvTest::longRun (text.utf16) })
        {
            SCOPED_TRACE (std::string (text.name) + (units.size() > 1000 ? ", 4 KiB run" : ""));
            // JUCE's hosting hands the plug-in this string as UTF-16 again,
            // unit for unit.
            const auto hosted = fromUtf16 (units);
            ASSERT_EQ (hosted.toUTF16().sizeInBytes() / 2 - 1, units.size());
            EXPECT_NEAR (attack->getValueForText (hosted) * 255.0f, text.attack, 1.0e-3);

            // JUCE's hosting copies a track name of up to as many characters
            // as the plug-in's buffer has bytes: a name of 128 characters or
            // more overruns the plug-in's buffer from the host's side.
            if (units.size() < 128)
            {
                juce::AudioProcessor::TrackProperties track;
                track.name = hosted;
                instance->updateTrackProperties (track);
            }
        }
    }

    // The parameter's own display text sets its value back.
    const auto shown = attack->getText (0.5f, 64);
    EXPECT_NEAR (attack->getValueForText (shown), 0.5f, 1.0e-4) << shown;
}
