// Counts the change gestures and value changes that reach each parameter of a processor, as a host sees them.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace testing_support
{
// Listens to every parameter of a processor from construction to destruction and keeps a tally for
// each one. Both callbacks find their tally through entryFor, and the gesture callback keeps the
// open depth that the value callback reads to tell whether a change came inside a gesture. Tests
// read one parameter through of() or the sums over all of them. The processor must outlive the
// counter, whose destructor unregisters from it.
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    struct Counts
    {
        int begins = 0;
        int ends = 0;
        int changes = 0;
        int changesOutsideGestures = 0;
        int depth = 0;
        int deepest = 0; // above 1 means a gesture began inside another
    };

    explicit GestureCounter (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureCounter() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    /** The counts of the parameter with that ID (all zero when it saw nothing). */
    Counts of (const juce::String& id) const
    {
        // Looking up with find keeps a query from adding an empty entry to the map.
        const auto it = counts.find (id);
        return it != counts.end() ? it->second : Counts {};
    }

    int totalBegins() const { return sum (&Counts::begins); }
    int totalEnds() const { return sum (&Counts::ends); }
    int totalChanges() const { return sum (&Counts::changes); }
    int deepest() const
    {
        int result = 0;
        for (const auto& entry : counts)
            result = std::max (result, entry.second.deepest);
        return result;
    }

    // Call this between gestures: it also forgets the depth of one still open, so its later
    // changes would count as outside.
    void clear() { counts.clear(); }

private:
    juce::AudioProcessor& processor;
    std::map<juce::String, Counts> counts;

    // The member pointer picks which count to add up, so the three totals share this loop.
    int sum (int Counts::*field) const
    {
        int result = 0;
        for (const auto& entry : counts)
            result += entry.second.*field;
        return result;
    }

    Counts& entryFor (int index)
    {
        auto* parameter = processor.getParameters()[index];
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // A parameter without an ID is filed under its index as text, such as "3".
        return counts[ranged != nullptr ? ranged->getParameterID() : juce::String (index)];
    }

    void parameterValueChanged (int index, float) override
    {
        auto& c = entryFor (index);
        ++c.changes;
        if (c.depth == 0)
            ++c.changesOutsideGestures;
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        auto& c = entryFor (index);
        if (starting)
        {
            ++c.begins;
            // The depth is raised before it is compared, so a lone gesture gives 1 and a second
            // begun inside it gives 2.
            c.deepest = std::max (c.deepest, ++c.depth);
        }
        else
        {
            ++c.ends;
            --c.depth;
        }
    }
};
} // namespace testing_support
