// The processor frame: identity, buses, tail, the ghost latency and deferred program changes.
#include "ProcessorFixture.h"
#include "SettingsHome.h"

#include <gtest/gtest.h>

#include <thread>

using namespace testing_support;

namespace
{
// Builds a layout with a single output bus and at most one input bus, in the shape
// checkBusesLayoutSupported takes.
juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    juce::AudioProcessor::BusesLayout layout;
    // A disabled set is left out instead of being added, so the { none, stereo } case asks about a
    // layout with no input bus at all.
    if (! in.isDisabled())
        layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (ProcessorFrame, Identity)
{
    auto p = std::make_unique<VaelProcessor>();
    EXPECT_EQ (p->getName(), juce::String ("VELDORAN"));
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_TRUE (p->hasEditor());
    EXPECT_EQ (p->getBypassParameter(), p->parameters.getParameter ("bypass"));
    EXPECT_EQ (p->getBus (true, 0)->getName(), juce::String ("Input"));
    EXPECT_EQ (p->getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (p->getMainBusNumOutputChannels(), 2);
}

TEST (ProcessorFrame, BusLayoutRule)
{
    auto p = std::make_unique<VaelProcessor>();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto none = juce::AudioChannelSet::disabled();
    struct Case { juce::AudioChannelSet in, out; bool accepted; };
    // Among these cases the accepted ones are mono or stereo in with an output at least as wide,
    // up to stereo. Folding stereo down to mono is refused, and so are wider sets on either side.
    const Case cases[] = {
        { mono, mono, true }, { mono, stereo, true }, { stereo, stereo, true }, { stereo, mono, false },
        { none, stereo, false }, { stereo, juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::quadraphonic(), stereo, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p->checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (ProcessorFrame, TailFollowsTheTailChoice)
{
    auto p = std::make_unique<VaelProcessor>();
    // A fresh processor reports the same 28 seconds as choice 0 does further down. Choice 2 gives
    // 40, and going back to 0 must shorten the tail again, so the length has to follow the current
    // value and not the longest one seen.
    EXPECT_EQ (p->getTailLengthSeconds(), 28.0);
    setPlain (*p, "tail", 2.0f);
    EXPECT_EQ (p->getTailLengthSeconds(), 40.0);
    setPlain (*p, "tail", 0.0f);
    EXPECT_EQ (p->getTailLengthSeconds(), 28.0);
}

TEST (ProcessorFrame, GhostLatencyFromTheEditorIsImmediate)
{
    auto p = makePreparedProcessor (44100.0, 512);
    EXPECT_EQ (p->getLatencySamples(), 0);
    setPlain (*p, "ghostOn", 1.0f);
    // The latency is one second in samples, so a processor prepared at 44100 Hz reports 44100. No
    // block and no message loop runs between setting the parameter and this check, so the update
    // must happen within the parameter change itself.
    EXPECT_EQ (p->getLatencySamples(), 44100);
    setPlain (*p, "ghostOn", 0.0f);
    EXPECT_EQ (p->getLatencySamples(), 0);
}

TEST (ProcessorFrame, GhostLatencyFromQuietAutomationFollowsTheNextBlock)
{
    auto p = makePreparedProcessor (48000.0, 256);
    setPlainQuietly (*p, "ghostOn", 1.0f);
    // Nothing has processed audio or run messages since the quiet change, so the old latency must
    // still stand here.
    EXPECT_EQ (p->getLatencySamples(), 0);
    // Both steps are needed in this order: the block comes first, then the message loop gets its
    // turn, and only after the two is the new latency expected.
    processSilence (*p, 256);
    runMessageLoop();
    EXPECT_EQ (p->getLatencySamples(), 48000);
}

TEST (ProcessorFrame, GhostLatencyBeforeAnyPrepareIsOneSecondAtTheAssumedRate)
{
    auto p = std::make_unique<VaelProcessor>();
    setPlain (*p, "ghostOn", 1.0f);
    // prepareToPlay was never called, so there is no host rate to use; 48000 samples is one second
    // at 48 kHz.
    EXPECT_EQ (p->getLatencySamples(), 48000);
}

TEST (ProcessorFrame, PrepareReportsTheGhostLatencyAtTheNewRate)
{
    auto p = makePreparedProcessor (48000.0, 512);
    setPlain (*p, "ghostOn", 1.0f);
    // The base class is told the new rate before prepareToPlay, so getSampleRate already agrees
    // with the argument. The ghostOn parameter is not touched again, so prepareToPlay itself must
    // turn 48000 samples into 96000.
    p->setRateAndBufferSizeDetails (96000.0, 512);
    p->prepareToPlay (96000.0, 512);
    EXPECT_EQ (p->getLatencySamples(), 96000);
}

TEST (ProcessorFrame, ProgramChangeOffTheMessageThreadIsDeferred)
{
    auto p = std::make_unique<VaelProcessor>();
    // Delivers whatever construction may have posted, so the later run of the loop shows the
    // effect of the program change alone.
    runMessageLoop();
    p->parameters.state.setProperty ("userPreset", "Mine", nullptr);

    // Another thread stands in for the host. It is joined before the tree is read, so the call has
    // surely returned and the property is not read while that thread could still be working.
    std::thread host ([&] { p->setCurrentProgram (0); });
    host.join();
    EXPECT_EQ (p->parameters.state.getProperty ("userPreset").toString(), juce::String ("Mine"));

    runMessageLoop();
    EXPECT_EQ (p->parameters.state.getProperty ("userPreset").toString(), juce::String());
    // The program was 0 before as well, so this line alone would pass without any change; the
    // cleared userPreset above is what shows that the deferred call ran.
    EXPECT_EQ (p->getCurrentProgram(), 0);
}

TEST (ProcessorFrame, ProgramChangeOnTheMessageThreadClearsTheUserPresetAtOnce)
{
    auto p = std::make_unique<VaelProcessor>();
    p->parameters.state.setProperty ("userPreset", "Mine", nullptr);
    // The test body counts as the message thread, so no runMessageLoop is needed before the
    // checks.
    p->setCurrentProgram (0);
    EXPECT_EQ (p->parameters.state.getProperty ("userPreset").toString(), juce::String());
    EXPECT_EQ (p->getProgramName (0), juce::String ("Default"));
}

TEST (ProcessorFrame, EditorRaisesTheOpenFlagForItsLifetime)
{
    testing_support::useTemporarySettingsHome(); // the editor keeps its zoom in the settings
    auto p = std::make_unique<VaelProcessor>();
    EXPECT_FALSE (p->editorOpen.load());
    {
        // The caller owns the editor. The inner scope destroys it while the processor is still
        // alive, which JUCE requires, and lets the last check see the flag drop.
        std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditor());
        EXPECT_TRUE (p->editorOpen.load());
    }
    EXPECT_FALSE (p->editorOpen.load());
}

TEST (ProcessorFrame, OnlyTheLaterOfTwoDeferredProgramChangesApplies)
{
    auto p = std::make_unique<VaelProcessor>();
    runMessageLoop();
    std::thread host ([&] {
        // Both requests arrive before the message loop runs, so 3 is still pending when 5 comes
        // and must give way to it.
        p->setCurrentProgram (3);
        p->setCurrentProgram (5);
    });
    host.join();
    EXPECT_EQ (p->getCurrentProgram(), 0) << "nothing changes off the message thread";
    runMessageLoop();
    EXPECT_EQ (p->getCurrentProgram(), 5);
    EXPECT_EQ (p->getProgramName (p->getCurrentProgram()), p->presetManager.getProgramName (5));
}

TEST (ProcessorFrame, TheProgramHostsReadFollowsEveryChangeOfTheStateTree)
{
    auto p = std::make_unique<VaelProcessor>();
    p->setCurrentProgram (7);
    EXPECT_EQ (p->getCurrentProgram(), 7);

    // A restored state names its program; host threads read it from the mirror, never from the tree.
    juce::MemoryBlock chunk;
    p->getStateInformation (chunk);
    auto restored = std::make_unique<VaelProcessor>();
    restored->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (restored->getCurrentProgram(), 7);

    // -1 is no program index, so a thread that never stored its answer could not pass for a right
    // one.
    std::atomic<int> seen { -1 };
    std::thread host ([&] { seen = restored->getCurrentProgram(); });
    host.join();
    EXPECT_EQ (seen.load(), 7);
}
