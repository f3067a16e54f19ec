// Where the maker's properties files live and how they are opened and written.
#include "MakerSettings.h"

#include "Platform.h"

namespace tovu::detail
{
namespace
{
constexpr auto kFolderName = "tovuaudio";
constexpr auto kSuffix = "settings";
constexpr int kSaveDelayMs = 3000;
} // namespace

juce::PropertiesFile::Options makerSettingsOptions (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = kSuffix;
    options.folderName = kFolderName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = kSaveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File makerSettingsFile (const juce::String& applicationName)
{
    return platform::applicationDataFolder()
        .getChildFile (kFolderName)
        .getChildFile (applicationName + "." + kSuffix);
}

std::unique_ptr<juce::PropertiesFile> openMakerSettings (const juce::String& applicationName)
{
    return std::make_unique<juce::PropertiesFile> (makerSettingsFile (applicationName),
                                                   makerSettingsOptions (applicationName));
}

void saveMakerSettingsNow (juce::PropertiesFile& file)
{
    // Failures are ignored: the values stay in memory and go out with the next successful save.
    file.getFile().getParentDirectory().createDirectory();
    file.saveIfNeeded();
}
} // namespace tovu::detail
