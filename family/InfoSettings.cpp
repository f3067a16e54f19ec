// The shared help switch: immediate writes, and a file check that also sees writes the timestamp hides.
#include "InfoSettings.h"

#include "MakerSettings.h"
#include "SharedInstance.h"

#include <cstdlib>

#if ! defined (_WIN32)
 #include <sys/stat.h>
#endif

namespace tovu::detail
{
namespace
{
constexpr auto kKey = "infoStrip";

// Timestamps can be coarser than two writes are apart (whole seconds on some file systems, a
// scheduler tick on others): while the time is this recent, the contents are compared as well.
constexpr juce::int64 kCoarseTimestampWindowMs = 3000;

// JUCE 7 reads modification times in whole seconds on POSIX; ask for the full resolution.
juce::int64 modificationTimeNs (const juce::File& f)
{
   #if defined (_WIN32)
    return f.exists() ? f.getLastModificationTime().toMilliseconds() * 1000000 : 0;
   #else
    struct stat info {};
    if (stat (f.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    #if defined (__APPLE__)
    return (juce::int64) info.st_mtimespec.tv_sec * 1000000000 + info.st_mtimespec.tv_nsec;
    #else
    return (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
    #endif
   #endif
}

juce::MemoryBlock contentsOf (const juce::File& f)
{
    juce::MemoryBlock data;
    f.loadFileAsData (data);
    return data;
}

bool isRecent (juce::int64 modifiedNs)
{
    return modifiedNs != 0
        && std::abs (juce::Time::currentTimeMillis() - modifiedNs / 1000000) < kCoarseTimestampWindowMs;
}
} // namespace

InfoSettings::InfoSettings()
    : file (openMakerSettings ("Settings"))
{
    enabled = file->getBoolValue (kKey, true);
    rememberFileState();
    startTimer (kCheckIntervalMs);
}

InfoSettings::~InfoSettings()
{
    stopTimer();
}

void InfoSettings::rememberFileState()
{
    lastModifiedNs = modificationTimeNs (file->getFile());
    lastContents = contentsOf (file->getFile());
}

void InfoSettings::setEnabled (bool on)
{
    if (on == enabled)
        return;

    enabled = on;
    file->setValue (kKey, on);
    saveMakerSettingsNow (*file);

    // Our own write must not be taken for another process's.
    rememberFileState();
    sendChangeMessage();
}

void InfoSettings::reloadReplacingValues()
{
    // reload() merges into what is there, so a deleted or unparsable file would keep the old switch.
    file->getAllProperties().clear();
    file->reload();
    file->setNeedsToBeSaved (false);
}

void InfoSettings::checkFile()
{
    const auto modifiedNs = modificationTimeNs (file->getFile());

    if (modifiedNs == lastModifiedNs)
    {
        if (! isRecent (modifiedNs))
            return;

        auto contents = contentsOf (file->getFile());
        if (contents == lastContents)
            return;

        lastContents = std::move (contents);
    }
    else
    {
        lastModifiedNs = modifiedNs;
        lastContents = contentsOf (file->getFile());
    }

    reloadReplacingValues();
    const auto value = file->getBoolValue (kKey, true);

    if (value != enabled)
    {
        enabled = value;
        sendChangeMessage();
    }
}

std::shared_ptr<InfoSettings> sharedInfoSettings()
{
    return sharedInstance<InfoSettings>();
}
} // namespace tovu::detail
