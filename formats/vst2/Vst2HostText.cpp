#include "Vst2HostText.h"

#include "base/Utf8Text.h"

#include <string>

namespace QRV
{
namespace
{
    // JUCE makes its string of a program name with the 7-bit constructor,
    // which reads bytes above 127 as Latin-1 (and asserts in debug builds):
    // the checked text reaches it as 7-bit text, each other character a "?".
    // The processor keeps its one fixed program name either way.
    std::string sevenBitForm (const juce::String& text)
    {
        std::string result;
        for (auto character = text.getCharPointer(); ! character.isEmpty();)
        {
            const auto c = character.getAndAdvance();
            result += c < 0x80 ? static_cast<char> (c) : '?';
        }
        return result;
    }

    std::string checkedUtf8 (const char* text, std::size_t maxBytes)
    {
        return Utf8Text::decodeUpToNul (text, maxBytes).toStdString();
    }
} // namespace

void Vst2HostText::install (Vst2::AEffect& effect)
{
    if (effect.dispatcher == nullptr || effect.dispatcher == dispatch)
        return;

    // Any other dispatcher than the one met first is left alone: there is
    // only one, JUCE's.
    if (wrapped (effect.dispatcher) == effect.dispatcher)
        effect.dispatcher = dispatch;
}

Vst2::AEffectDispatcherProc Vst2HostText::wrapped (Vst2::AEffectDispatcherProc juceDispatcher)
{
    static const auto dispatcher = juceDispatcher;
    return dispatcher;
}

Vst2::VstIntPtr VSTCALLBACK Vst2HostText::dispatch (Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstInt32 index,
                                                    Vst2::VstIntPtr value, void* ptr, float opt)
{
    const auto forward = [&] (void* argument) { return wrapped() (effect, opcode, index, value, argument, opt); };
    const auto* text = static_cast<const char*> (ptr);

    switch (opcode)
    {
        case Vst2::effSetProgramName:
        {
            if (text == nullptr)
                return forward (nullptr);
            auto name = sevenBitForm (Utf8Text::decodeUpToNul (text, maxProgramNameBytes));
            return forward (name.data());
        }

        case Vst2::effString2Parameter:
        {
            // No text asks whether the plug-in takes text for that parameter
            // (JUCE would set the value of an empty text instead).
            if (text == nullptr)
                return effect != nullptr && index >= 0 && index < effect->numParams ? 1 : 0;
            auto checked = checkedUtf8 (text, maxParameterTextBytes);
            return forward (checked.data());
        }

        case Vst2::effCanDo:
        {
            // JUCE compares with strcmp, which a null text would crash.
            if (text == nullptr)
                return 0;
            auto checked = checkedUtf8 (text, maxCanDoBytes);
            return forward (checked.data());
        }

        default:
            return forward (ptr);
    }
}
} // namespace QRV
