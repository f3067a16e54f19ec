// The processor's program list: 76 programs, the skip list and Mix Lock with the real parameter layout.
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace testing_support;

namespace
{
// A value away from the parameter's default, so a program that touches it would show.
float awayFromDefault (const juce::RangedAudioParameter& p)
{
    const auto& range = p.getNormalisableRange();
    // The target is normalised: a default above 0.5 goes to 0.2, any other to 0.8, so before
    // snapping it lies at least 0.3 from the default.
    const float target = p.getDefaultValue() > 0.5f ? 0.2f : 0.8f;
    // The detour through the plain range lets a stepped parameter land on a value it can hold. For
    // an on/off switch with default 0, 0.8 snaps to 1.
    return range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (target)));
}
} // namespace

TEST (ProgramList, SeventySixNamedPrograms)
{
    auto p = std::make_unique<VaelProcessor>();
    ASSERT_EQ (p->getNumPrograms(), 76);
    EXPECT_EQ (p->getProgramName (0), "Default");
    EXPECT_EQ (p->getProgramName (1), "Frozen Comet");
    EXPECT_EQ (p->getProgramName (38), "Open Tuning");
    EXPECT_EQ (p->getProgramName (75), "Huge Drums");
    for (int i = 0; i < 76; ++i)
        EXPECT_EQ (p->getProgramName (i), p->presetManager.getProgramName (i));
}

TEST (ProgramList, EveryProgramLeavesTheSkippedParametersAlone)
{
    auto p = std::make_unique<VaelProcessor>();
    const auto skipped = presetSkipIds();
    std::map<juce::String, float> setBefore;
    for (auto* base : p->getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        if (skipped.contains (parameter->paramID))
        {
            parameter->setValueNotifyingHost (awayFromDefault (*parameter));
            // The value is read back instead of reusing the requested one, since the loop below
            // compares exactly and the parameter may have rounded it.
            setBefore[parameter->paramID] = parameter->getValue();
        }
    }
    // Pins how many skipped ids match a real parameter; an id that matches none would otherwise
    // drop out of the test unnoticed.
    ASSERT_EQ (setBefore.size(), 33u);
    // Mix Lock is turned off so that mix follows each program. Its expected value is rewritten to
    // 0 afterwards, so the loop also proves that no program turns the lock on.
    setPlain (*p, "mixLock", 0.0f);
    setBefore["mixLock"] = 0.0f;

    const auto bank = buildFactoryPresets();
    for (int program = 0; program < 76; ++program)
    {
        // The programs follow each other on one processor, so each starts from what the last one
        // left. A parameter the new program does not list must return to its default, not keep the
        // earlier value.
        p->setCurrentProgram (program);
        EXPECT_EQ (p->getCurrentProgram(), program);
        for (auto* base : p->getParameters())
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
            const auto& id = parameter->paramID;
            if (setBefore.count (id) != 0)
            {
                EXPECT_EQ (parameter->getValue(), setBefore[id]) << program << " moved " << id;
                continue;
            }
            // Program 0 is the plain default and has no entry in the bank, so program n is found
            // at index n - 1: program 4 reads bank[3].
            float expected = parameter->getDefaultValue();
            if (program > 0)
                for (const auto& [listedId, value] : bank[(size_t) program - 1].values)
                    if (listedId == id)
                        expected = parameter->convertTo0to1 (value);
            // Listed values pass through the plain range and back, hence the small tolerance; the
            // skipped ones above must match exactly.
            EXPECT_NEAR (parameter->getValue(), expected, 1.0e-6f) << program << " " << id;
        }
    }
}

TEST (ProgramList, MixLockKeepsTheMixAndTheUserPresetIsCleared)
{
    auto p = std::make_unique<VaelProcessor>();
    p->parameters.state.setProperty ("userPreset", "Mine", nullptr);
    setPlain (*p, "mix", 0.93f);
    setPlain (*p, "mixLock", 1.0f);
    p->setCurrentProgram (4);
    EXPECT_FLOAT_EQ (p->parameters.getRawParameterValue ("mix")->load(), 0.93f);
    // The bloom value proves that program 4 was applied, so the unchanged mix is due to the lock
    // and not to a program that did nothing.
    EXPECT_FLOAT_EQ (p->parameters.getRawParameterValue ("bloom")->load(), 1.0f);
    EXPECT_EQ (p->parameters.state.getProperty ("userPreset"), juce::var (""));
    setPlain (*p, "mixLock", 0.0f);
    // Program 4 is already current, yet choosing it again must apply it again: with the lock off,
    // mix now moves from 0.93 to 0.8.
    p->setCurrentProgram (4);
    EXPECT_FLOAT_EQ (p->parameters.getRawParameterValue ("mix")->load(), 0.8f);
}

TEST (ProgramList, HostThreadsReadTheProgramWithoutTouchingTheTree)
{
    auto p = std::make_unique<VaelProcessor>();
    p->setCurrentProgram (12);
    int seen = -1;
    std::thread host ([&] { seen = p->getCurrentProgram(); });
    // The join orders the thread's write to seen before the read below, so a plain int is enough.
    host.join();
    EXPECT_EQ (seen, 12);

    // A state that names a program by name alone.
    p->parameters.state.setProperty ("preset", 3, nullptr);
    p->parameters.state.setProperty ("presetName", "Nebula", nullptr);
    // The stored index says 3 while the name belongs to program 2. Where the two disagree the name
    // wins, and the answer follows the tree without any call to setCurrentProgram.
    EXPECT_EQ (p->getCurrentProgram(), 2);
}
