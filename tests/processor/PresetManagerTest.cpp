// The program manager on a small parameter set: applying, skipping, Mix Lock and reading the current program.
#include "processor/PresetManager.h"

#include <gtest/gtest.h>

namespace
{
// A processor with a few parameters of each kind a program meets, some of them on the skip list.
class PresetTestProcessor : public juce::AudioProcessor, private juce::AudioProcessorListener
{
public:
    // presets takes the address of state, so state has to be built first; their declaration order
    // below ensures that. The filter captures this and reads the mixLock pointer whenever it is
    // called, so the pointer may be set after the manager exists. Listening to itself lets the
    // processor count change gestures.
    PresetTestProcessor() : state (*this, nullptr, "VAEL", makeLayout()), presets (&state, buildFactoryPresets())
    {
        presets.setSkipIds (presetSkipIds());
        mixLock = state.getParameter ("mixLock");
        presets.setSkipFilter ([this] (const juce::String& id) { return mixLockFilter (id, mixLock); });
        addListener (this);
    }
    ~PresetTestProcessor() override { removeListener (this); }

    // Static, as it runs while state is being built.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        using Float = juce::AudioParameterFloat;
        using Bool = juce::AudioParameterBool;
        using Choice = juce::AudioParameterChoice;
        const auto id = [] (const char* name) { return juce::ParameterID (name, 1); };
        const juce::NormalisableRange<float> unit (0.0f, 1.0f);
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // Defaults equal those of the full layout, so program 0 can be checked with the same
        // numbers; keyRoot has only three choices here and a normalised 1.0 is its last.
        layout.add (std::make_unique<Float> (id ("glitter"), "Glitter", unit, 0.6f),
                    std::make_unique<Float> (id ("mix"), "Mix", unit, 0.4f),
                    std::make_unique<Bool> (id ("echoOn"), "Echo On", true),
                    std::make_unique<Float> (id ("echo"), "Echo", unit, 0.3f),
                    std::make_unique<Choice> (id ("echoTime"), "Echo Time",
                                              juce::StringArray { "1/16", "1/8", "1/8 dotted", "1/4", "1/4 dotted", "1/2", "1 bar", "Unwind" }, 3),
                    std::make_unique<Bool> (id ("shimmerOn"), "Shimmer On", false),
                    std::make_unique<Float> (id ("shimmer"), "Shimmer", unit, 0.4f),
                    std::make_unique<Choice> (id ("shimmerHeight"), "Shimmer Height",
                                              juce::StringArray { "1 octave", "2 octaves", "Climb" }, 0),
                    std::make_unique<Bool> (id ("deepOn"), "Deep On", false),
                    std::make_unique<Float> (id ("tone"), "Tone", juce::NormalisableRange<float> (-1.0f, 1.0f), 0.0f),
                    std::make_unique<Choice> (id ("keyRoot"), "Key", juce::StringArray { "C", "D", "E" }, 0),
                    std::make_unique<Float> (id ("output"), "Output", -24.0f, 12.0f, 0.0f),
                    std::make_unique<Bool> (id ("mixLock"), "Mix Lock", false));
        return layout;
    }

    // get and set use the normalised 0..1 value, plain the value in the parameter's own units:
    // echoTime at its fourth choice is 3 for plain but 3 / 7 for get.
    float get (const char* id) const { return state.getParameter (id)->getValue(); }
    float plain (const char* id) const { return state.getRawParameterValue (id)->load(); }
    // Sends no gesture, so gestures counts only what the manager starts.
    void set (const char* id, float normalised) { state.getParameter (id)->setValueNotifyingHost (normalised); }

    juce::AudioProcessorValueTreeState state;
    PresetManager presets;
    juce::AudioProcessorParameter* mixLock = nullptr;
    int gestures = 0;

    const juce::String getName() const override { return "test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    // Unrelated to the programs held by presets; the tests call the manager directly.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
};
} // namespace

TEST (PresetManager, ProgramZeroRestoresDefaultsAndLeavesSkippedParametersAlone)
{
    PresetTestProcessor p;
    // Each value is moved off its default first, so a restored one and a kept one can be told
    // apart.
    p.set ("glitter", 0.1f);
    p.set ("echoOn", 0.0f);
    p.set ("tone", 0.9f);
    p.set ("keyRoot", 1.0f);
    p.set ("output", 0.2f);
    p.presets.setCurrentProgram (0);
    EXPECT_FLOAT_EQ (p.plain ("glitter"), 0.6f);
    EXPECT_EQ (p.plain ("echoOn"), 1.0f);
    EXPECT_FLOAT_EQ (p.plain ("tone"), 0.0f);
    // keyRoot and output are skipped by programs and keep what was set.
    EXPECT_EQ (p.get ("keyRoot"), 1.0f);
    EXPECT_FLOAT_EQ (p.get ("output"), 0.2f);
    // The program is remembered as two state properties, an index and a name, which
    // getCurrentProgram reads back later.
    EXPECT_EQ (p.state.state.getProperty ("preset"), juce::var (0));
    EXPECT_EQ (p.state.state.getProperty ("presetName"), juce::var ("Default"));
}

TEST (PresetManager, AProgramSetsItsValuesAndAnOffMoonReturnsToDefaults)
{
    PresetTestProcessor p;
    p.presets.setCurrentProgram (1); // "Frozen Comet": echo 0.2 at "1 bar", shimmer 0.5 two octaves
    EXPECT_FLOAT_EQ (p.plain ("glitter"), 0.7f);
    EXPECT_FLOAT_EQ (p.plain ("echo"), 0.2f);
    EXPECT_EQ (p.plain ("echoTime"), 6.0f);
    EXPECT_EQ (p.plain ("shimmerOn"), 1.0f);
    // The 0.5 is not written as it is: 0.757858 equals 0.5 ^ 0.4.
    EXPECT_NEAR (p.plain ("shimmer"), 0.757858f, 1.0e-6f);
    EXPECT_EQ (p.plain ("shimmerHeight"), 1.0f);
    EXPECT_EQ (p.plain ("deepOn"), 0.0f);

    p.presets.setCurrentProgram (2); // "Nebula": no echo
    EXPECT_EQ (p.plain ("echoOn"), 0.0f);
    // The amount and time left by program 1, 0.2 and 6, must not linger behind the switch that is
    // now off; both return to their defaults.
    EXPECT_FLOAT_EQ (p.plain ("echo"), 0.3f);
    EXPECT_EQ (p.plain ("echoTime"), 3.0f);
    EXPECT_FLOAT_EQ (p.plain ("tone"), 0.0f);
    EXPECT_EQ (p.presets.getCurrentProgram(), 2);
    EXPECT_EQ (p.state.state.getProperty ("presetName"), juce::var ("Nebula"));
}

TEST (PresetManager, ApplyingTheSameProgramAgainMovesNothing)
{
    PresetTestProcessor p;
    p.presets.setCurrentProgram (21);
    // Shows that the first call does move parameters, so the zero below means something.
    EXPECT_GT (p.gestures, 0);
    p.gestures = 0;
    // Taking the name away shows that the second call still runs to its end and writes it again,
    // though no parameter needs moving.
    p.state.state.removeProperty ("presetName", nullptr);
    p.presets.setCurrentProgram (21);
    EXPECT_EQ (p.gestures, 0);
    EXPECT_EQ (p.state.state.getProperty ("presetName"), juce::var ("Supernova"));
}

TEST (PresetManager, MixLockKeepsTheMix)
{
    PresetTestProcessor p;
    p.set ("mix", 0.9f);
    p.set ("mixLock", 1.0f);
    p.presets.setCurrentProgram (1);
    EXPECT_FLOAT_EQ (p.get ("mix"), 0.9f);
    EXPECT_FLOAT_EQ (p.plain ("glitter"), 0.7f);
    p.set ("mixLock", 0.0f);
    p.presets.setCurrentProgram (1);
    EXPECT_FLOAT_EQ (p.plain ("mix"), 0.7f);
    // Without a lock parameter nothing is held back; true from the filter means keep the present
    // value.
    EXPECT_FALSE (mixLockFilter ("mix", nullptr));
    EXPECT_FALSE (mixLockFilter ("glitter", p.mixLock));
}

TEST (PresetManager, IndexesOutsideTheListAreClamped)
{
    PresetTestProcessor p;
    p.presets.setCurrentProgram (200);
    // 75 is the last index, and the tone check shows that this program's values were applied, not
    // just its number kept.
    EXPECT_EQ (p.presets.getCurrentProgram(), 75);
    EXPECT_EQ (p.state.state.getProperty ("presetName"), juce::var ("Huge Drums"));
    EXPECT_NEAR (p.plain ("tone"), 0.2f, 1.0e-6f);
    p.presets.setCurrentProgram (-5);
    EXPECT_EQ (p.presets.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (p.plain ("tone"), 0.0f);
}

TEST (PresetManager, TheStoredNameWinsOverTheIndex)
{
    struct Case
    {
        juce::var preset, name;
        int expected;
    };
    // A known name beats the index, and an unknown one falls back to it. Indexes outside 0 to 75
    // are clamped, text too large for an int goes to the top end, and text that is no number gives
    // 0.
    const Case cases[] = {
        { 3, "Nebula", 2 },
        { 3, "Crystal Cave", 3 },
        { 3, "No Such Program", 3 },
        { 99, juce::var(), 75 },
        { -4, juce::var(), 0 },
        { "123456789012345678901234567890", juce::var(), 75 },
        { "rubbish", juce::var(), 0 },
        { juce::var(), "Default", 0 },
        { juce::var(), juce::var(), 0 },
    };
    for (const auto& c : cases)
    {
        // A new processor for each case, so no property from the last one carries over. The
        // properties are written straight into the state, as setCurrentProgram would overwrite
        // both.
        PresetTestProcessor p;
        if (! c.preset.isVoid())
            p.state.state.setProperty ("preset", c.preset, nullptr);
        if (! c.name.isVoid())
            p.state.state.setProperty ("presetName", c.name, nullptr);
        EXPECT_EQ (p.presets.getCurrentProgram(), c.expected) << c.preset.toString() << " / " << c.name.toString();
    }
}
