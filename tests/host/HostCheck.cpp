// Loads the built VST3 bundles of both editions through JUCE's own VST3 host and checks what a host sees.
// Usage: vael_host_check <full edition .vst3> <Pedal edition .vst3> [folder for pictures of the editors]
#include "ExpectedParameters.h"
#include "FactoryProgramNames.h"
#include "HostCheckSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>
#include <set>
#include <iterator>

namespace
{
using namespace host_check;

// A mismatch is counted and printed, and the caller carries on, so one run can report many
// differences. Code that would break after a mismatch therefore needs its own guard, as
// checkEdition has for an empty list of plug-ins. Both types must be printable to a stream as well
// as comparable with ==.
template <typename Actual, typename Expected>
void checkEqual (const Actual& actual, const Expected& expected, const juce::String& what)
{
    if (! (actual == expected))
    {
        ++failures;
        std::cerr << "FAIL [" << context << "] " << what << ": got \"" << actual << "\", expected \"" << expected << "\"" << std::endl;
    }
}

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
// The wrapper adds its "Program" parameter and 16 × 130 MIDI controller parameters after ours.
constexpr int kWrapperParameters = 1 + 16 * 130;

// Searches in list order and returns the first match, so one of our parameters wins over a wrapper
// parameter of the same name, since ours come first. The 100 is the longest name asked for. The
// plug-in keeps ownership of the result, which is nullptr when nothing matches.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

// The value is in the normalised range 0 to 1, not in the parameter's own units. An unknown name
// counts as a failure and changes nothing. The pump at the end gives the message loop time to
// deliver what the change set off.
void setParameter (juce::AudioPluginInstance& plugin, const juce::String& name, float normalised)
{
    auto* p = parameterNamed (plugin, name);
    check (p != nullptr, "parameter " + name + " exists");
    if (p != nullptr)
        p->setValueNotifyingHost (normalised);
    pump (50);
}

void processBlocks (juce::AudioPluginInstance& plugin, int count)
{
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    for (int i = 0; i < count; ++i)
    {
        // processBlock writes its output into the same buffer, so without this clear each block
        // would be fed the output of the one before.
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }
}

void checkDescription (const juce::PluginDescription& d, const juce::String& product)
{
    checkEqual (d.name, product, "name");
    checkEqual (d.manufacturerName, juce::String ("brenvik"), "vendor");
    checkEqual (d.version, juce::String ("1.0.2"), "version");
    checkEqual (d.category, juce::String ("Fx|Reverb"), "category");
    checkEqual (d.pluginFormatName, juce::String ("VST3"), "format");
    check (! d.isInstrument, "an effect, not an instrument");
    checkEqual (d.numInputChannels, 2, "input channels");
    checkEqual (d.numOutputChannels, 2, "output channels");
}

void checkParameters (juce::AudioPluginInstance& plugin, bool pedal)
{
    const auto expected = testing_support::expectedParameters (pedal);
    const auto& list = plugin.getParameters();
    // The wrapper's share is 1 + 16 * 130 = 2081, so the list must be exactly that much longer
    // than the expected table.
    checkEqual (list.size(), (int) expected.size() + kWrapperParameters, "parameter count");
    // The count check above does not stop the function, so the shorter of the two lengths bounds
    // the loop and keeps both lookups in range.
    for (int i = 0; i < juce::jmin (list.size(), (int) expected.size()); ++i)
    {
        auto* p = list[i];
        const auto& e = expected[(size_t) i];
        checkEqual (p->getName (100), juce::String (juce::CharPointer_UTF8 (e.name)), "name of parameter " + juce::String (i));
        checkEqual (p->isAutomatable(), e.automatable(), juce::String ("automation of ") + e.id);
        // Turns the default value into text through the plug-in, so this covers both the default
        // itself and the way it is formatted.
        checkEqual (p->getText (p->getDefaultValue(), 100), juce::String (juce::CharPointer_UTF8 (e.defaultText)),
                    juce::String ("default text of ") + e.id);
    }
    // The first entry after ours sits at index expected.size(). The guard keeps the lookup valid
    // when the wrapper added nothing.
    if (list.size() > (int) expected.size())
        checkEqual (list[(int) expected.size()]->getName (100), juce::String ("Program"), "the wrapper's program parameter");
    auto* bypass = plugin.getBypassParameter();
    check (bypass != nullptr && bypass->getName (100) == "Bypass", "the host's bypass drives \"Bypass\"");
}

void checkPrograms (juce::AudioPluginInstance& plugin)
{
    const auto& names = testing_support::factoryProgramNames;
    const int count = (int) std::size (names);
    checkEqual (plugin.getNumPrograms(), count, "program count");
    // Limited by both counts, so a plug-in with too few programs fails the count check without
    // being asked for programs it lacks.
    for (int i = 0; i < juce::jmin (plugin.getNumPrograms(), count); ++i)
        checkEqual (plugin.getProgramName (i), juce::String (names[i]), "program " + juce::String (i));
}

void checkBuses (juce::AudioPluginInstance& plugin)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    struct Case { juce::AudioChannelSet in, out; bool accepted; };
    // A VST3 host may always deactivate the input bus (the wrapper then feeds silence), so a missing
    // input is refused only where the processor is asked directly.
    const Case cases[] = { { mono, mono, true }, { mono, stereo, true }, { stereo, stereo, true }, { stereo, mono, false } };
    // These calls ask about a layout without applying it. Mono to stereo must be accepted, while
    // stereo to mono must be refused.
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        checkEqual (plugin.checkBusesLayoutSupported (layout), c.accepted,
                    "layout " + c.in.getDescription() + " -> " + c.out.getDescription());
    }
    juce::AudioProcessor::BusesLayout stereoLayout;
    stereoLayout.inputBuses.add (stereo);
    stereoLayout.outputBuses.add (stereo);
    // The later checks process two-channel buffers, so the plug-in has to be in stereo from here
    // on. The call comes before prepareToPlay, because a layout may not change while the plug-in
    // is prepared.
    check (plugin.setBusesLayout (stereoLayout), "back to stereo");
}

// Needs a plug-in already prepared at kRate with "Ghost On" off. It leaves the plug-in in that
// state again, because checkChordTail runs on the same instance afterwards.
void checkLatencyAndTail (juce::AudioPluginInstance& plugin)
{
    checkEqual (plugin.getLatencySamples(), 0, "latency with ghost off");
    setParameter (plugin, "Ghost On", 1.0f);
    // A VST3 host hands parameter changes over together with audio, and the changed latency comes
    // back through the message loop. Hence blocks first, then a pump, then the reading.
    processBlocks (plugin, 2);
    pump();
    // One second of latency: 48000 samples at kRate. The next step repeats this at another rate to
    // tell one second from a fixed number of samples.
    checkEqual (plugin.getLatencySamples(), (int) kRate, "latency with ghost on");

    // The instance is released before it is prepared at a new rate. "Ghost On" stays on across the
    // change, so the expected latency becomes 44100.
    plugin.releaseResources();
    plugin.prepareToPlay (44100.0, kBlock);
    pump();
    checkEqual (plugin.getLatencySamples(), 44100, "latency with ghost on at 44.1 kHz");
    plugin.releaseResources();
    plugin.prepareToPlay (kRate, kBlock);

    setParameter (plugin, "Ghost On", 0.0f);
    processBlocks (plugin, 2);
    pump();
    checkEqual (plugin.getLatencySamples(), 0, "latency after ghost off");

    check (std::abs (plugin.getTailLengthSeconds() - 28.0) < 0.01, "tail 28 s, got " + juce::String (plugin.getTailLengthSeconds()));
    // Even at the Endless end of the range the plug-in must report a finite length, 40 s. The 0.01
    // s margin in both tail checks allows for rounding.
    setParameter (plugin, "Tail", 1.0f);
    check (std::abs (plugin.getTailLengthSeconds() - 40.0) < 0.01, "tail 40 s when Endless, got " + juce::String (plugin.getTailLengthSeconds()));
    setParameter (plugin, "Tail", 0.5f);
}

// A C major chord, played as audio and held on MIDI, then silence: the vael must ring on after the input stops.
void checkChordTail (juce::AudioPluginInstance& plugin)
{
    // The integer division rounds down to whole blocks: 48000 / 512 gives 93 blocks of chord
    // (47616 samples, about 0.99 s) and 96000 / 512 gives 187 blocks of silence.
    const int chordBlocks = (int) (1.0 * kRate) / kBlock;
    const int silentBlocks = (int) (2.0 * kRate) / kBlock;
    const double frequencies[] = { 261.63, 329.63, 392.0 };
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    double tailEnergy = 0.0;
    int tailSamples = 0;
    bool finite = true;
    bool midiLeftEmpty = true;

    for (int block = 0; block < chordBlocks + silentBlocks; ++block)
    {
        buffer.clear();
        midi.clear();
        // The note-ons go in at the first sample of the first chord block and the note-offs at the
        // first sample of the first silent block, so held notes and audio start and stop together.
        if (block == 0)
            for (const int note : { 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        if (block == chordBlocks)
            for (const int note : { 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        if (block < chordBlocks)
        {
            for (int i = 0; i < kBlock; ++i)
            {
                // Time is counted from the start of the test, not of the block, so the sines run
                // on without a jump at block edges. Three sines at 0.15 peak at 0.45 at most, well
                // below full scale.
                const double t = (block * kBlock + i) / kRate;
                float x = 0.0f;
                for (const double f : frequencies)
                    x += 0.15f * (float) std::sin (juce::MathConstants<double>::twoPi * f * t);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
        }

        plugin.processBlock (buffer, midi);
        // The MIDI buffer is both input and output: after processBlock it holds what the plug-in
        // sends. It must be empty even in the blocks where notes were put in.
        midiLeftEmpty = midiLeftEmpty && midi.isEmpty();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                finite = finite && std::isfinite (buffer.getSample (c, i));

        // From half a second after the input stopped to a second after it.
        const int afterStop = block - chordBlocks;
        // With 512-sample blocks this takes in blocks 47 to 93 after the stop, since 47 * 512 =
        // 24064 is the first start at or above 24000 and 93 * 512 = 47616 the last below 48000.
        // During the chord afterStop is negative and fails the first test.
        if (afterStop * kBlock >= (int) (0.5 * kRate) && afterStop * kBlock < (int) (1.0 * kRate))
        {
            for (int i = 0; i < kBlock; ++i)
                tailEnergy += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
            tailSamples += kBlock;
        }
    }

    // The level comes from the left channel alone. The test for zero samples avoids a division by
    // zero.
    const double tailRms = tailSamples > 0 ? std::sqrt (tailEnergy / tailSamples) : 0.0;
    check (finite, "the output stays finite");
    // 1.0e-4 is -80 dB relative to full scale, so digital silence or a barely audible rest does
    // not count as a tail.
    check (tailRms > 1.0e-4, "a tail after the chord (rms " + juce::String (tailRms, 6) + ")");
    std::cout << context << ": tail rms half a second after the chord " << tailRms << std::endl;
    check (midiLeftEmpty, "no MIDI leaves the plug-in");
}

// The editor in a real window, as a host shows it: its size at the default zoom, and a picture of it grabbed
// from X (the plug-in's view is an embedded X window, which no snapshot of ours can see).
void checkEditorWindow (juce::AudioPluginInstance& plugin, const juce::File& artifacts, int width, int height)
{
    // The pointer owns the editor, which must be destroyed before the plug-in it belongs to.
    // Without an editor there is nothing to measure, so the function returns after the failure is
    // counted.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    check (editor != nullptr, "an editor");
    if (editor == nullptr)
        return;
    checkEqual (editor->getWidth(), width, "editor width");
    checkEqual (editor->getHeight(), height, "editor height");

    // The window goes on the desktop only once it has the editor's size: made at its first size, the window
    // manager's late answer to that size can reach the editor after it and shrink it to its smallest.
    juce::DocumentWindow window (context, juce::Colours::black, 0, false);
    window.setUsingNativeTitleBar (true);
    // Non-owned, because the unique_ptr above deletes the editor. The true makes the window take
    // its size from the editor.
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (40, 40);
    window.addToDesktop();
    window.setVisible (true);
    // Three seconds for the window to be mapped and the editor to draw itself before the picture
    // is taken.
    pump (3000);

    const auto shot = artifacts.getChildFile ("hosted-" + context.replaceCharacter (' ', '-') + ".png");
    // A picture left from an earlier run would otherwise be loaded and checked if the grab failed.
    shot.deleteFile();
    // On Linux the native handle is the X window's number, which the import program takes in
    // decimal.
    const auto id = (juce::pointer_sized_int) window.getPeer()->getNativeHandle();
    juce::ChildProcess grab;
    check (grab.start (juce::StringArray { "import", "-window", juce::String ((juce::int64) id), shot.getFullPathName() }),
           "import runs");
    grab.waitForProcessToFinish (20000);

    const auto image = juce::ImageFileFormat::loadFrom (shot);
    check (image.isValid(), "a picture of the hosted editor in " + shot.getFullPathName());
    if (image.isValid())
    {
        checkEqual (image.getWidth(), width, "grabbed width");
        checkEqual (image.getHeight(), height, "grabbed height");
        std::set<juce::uint32> colours;
        // Looks at each fifth pixel in both directions, which is enough to tell a drawn editor
        // from a blank window.
        for (int y = 0; y < image.getHeight(); y += 5)
            for (int x = 0; x < image.getWidth(); x += 5)
                colours.insert (image.getPixelAt (x, y).getARGB());
        check (colours.size() > 50, "the hosted editor is not of one colour (" + juce::String ((int) colours.size()) + " colours)");
        std::cout << context << ": hosted editor " << image.getWidth() << " x " << image.getHeight() << ", "
                  << colours.size() << " colours" << std::endl;
    }
    // The window must let go of the editor before the editor is deleted, as the window itself
    // lives until the end of the function.
    window.clearContentComponent();
    editor.reset();
    pump (200);
}

// Returns a text that identifies the edition, which main compares between the two. It is empty
// when the bundle holds no plug-in, and lacks the unique id when no instance could be made.
juce::String checkEdition (const juce::String& path, const juce::String& product, bool pedal, const juce::File& editorShots)
{
    context = product;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, path);
    checkEqual (types.size(), 1, "plug-ins in " + path);
    if (types.isEmpty())
        return {};

    const auto& description = *types[0];
    checkDescription (description, product);

    juce::String error;
    auto plugin = format.createInstanceFromDescription (description, kRate, kBlock, error);
    check (plugin != nullptr, "instance created: " + error);
    if (plugin == nullptr)
        return description.createIdentifierString();

    checkEqual (plugin->getName(), product, "instance name");
    check (plugin->acceptsMidi(), "accepts MIDI");
    check (! plugin->producesMidi(), "produces no MIDI");
    checkParameters (*plugin, pedal);
    checkPrograms (*plugin);
    checkBuses (*plugin);

    // The channel counts, rate and block size are set before prepareToPlay. The checks above run
    // on the unprepared plug-in, while the latency and chord checks need it prepared.
    plugin->setPlayConfigDetails (2, 2, kRate, kBlock);
    plugin->prepareToPlay (kRate, kBlock);
    pump();
    checkLatencyAndTail (*plugin);
    checkChordTail (*plugin);
    // An empty File means that no picture folder was given. The editions differ in width and share
    // the height of 747.
    if (editorShots != juce::File())
        checkEditorWindow (*plugin, editorShots, pedal ? 414 : 1170, 747);
    plugin->releaseResources();

    return description.createIdentifierString() + " " + juce::String (description.uniqueId);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::cerr << "usage: vael_host_check <VELDORAN.vst3> <VELDORAN Pedal.vst3> [folder for pictures of the editors]"
                  << std::endl;
        // Exit code 2 means wrong usage, as opposed to 1 for failed checks and 0 for success.
        return 2;
    }
    // Sets up JUCE's message manager, which pump and the editors depend on, so it has to outlive
    // both edition checks.
    const juce::ScopedJuceInitialiser_GUI juce;
    // Given a folder, the editors are opened in windows too (that needs a display and a window manager).
    const auto editorShots = argc == 4 ? juce::File (juce::String::fromUTF8 (argv[3])) : juce::File();
    if (editorShots != juce::File())
        editorShots.createDirectory();

    const auto full = checkEdition (juce::String::fromUTF8 (argv[1]), "VELDORAN", false, editorShots);
    const auto pedal = checkEdition (juce::String::fromUTF8 (argv[2]), "VELDORAN Pedal", true, editorShots);
    context = "both editions";
    // A host tells plug-ins apart by identifier, so the two editions must not share one. An empty
    // text from either edition fails here too.
    check (full.isNotEmpty() && pedal.isNotEmpty() && full != pedal, "distinct identifiers: " + full + " / " + pedal);

    std::cout << (failures == 0 ? "host check passed" : "host check FAILED") << " (" << failures << " failures)" << std::endl;
    return failures == 0 ? 0 : 1;
}
