// The help strip's on/off switch, kept in the maker's "Settings" file and shared by every running instance.
#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace tovu::detail
{
/** One per process through sharedInfoSettings(); other processes are seen through the file, which is
    checked once a second. Listeners hear of every change asynchronously, on the message thread. */
class InfoSettings : public juce::ChangeBroadcaster, private juce::Timer
{
public:
    InfoSettings();
    ~InfoSettings() override;

    bool isEnabled() const noexcept { return enabled; }

    /** Sets the switch and writes the file at once. */
    void setEnabled (bool on);

    /** The once-a-second check: takes the file's value when another process has written it. */
    void checkFile();

private:
    static constexpr int kCheckIntervalMs = 1000;

    void timerCallback() override { checkFile(); }
    void rememberFileState();
    void reloadReplacingValues();

    std::unique_ptr<juce::PropertiesFile> file;
    juce::int64 lastModifiedNs = 0;
    juce::MemoryBlock lastContents;
    bool enabled = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoSettings)
};

/** The process's InfoSettings, made when none is alive; it dies with its last user. */
std::shared_ptr<InfoSettings> sharedInfoSettings();
} // namespace tovu::detail
