// The build-time edition switch and the identity each edition presents to hosts.
#pragma once

namespace vael
{
enum class Edition
{
    full,
    pedal
};

// What the wrappers are built with; the build passes the same values to both.
struct PluginIdentity
{
    const char* productName;
    const char* maker;
    const char* manufacturerCode; // four characters
    const char* pluginCode; // four characters, one per edition
    const char* version;
    int versionNumber; // 0x00MMmmpp, as AAX reports it
    const char* aaxIdentifier; // reverse-domain, one per edition
    const char* vst3Categories;
};

// Both defined once per deliverable by the edition object it links.
Edition buildEdition() noexcept;
const PluginIdentity& buildIdentity() noexcept;
} // namespace vael
