// The Windows deliverables as files: version resources, and the VST3 modules' loading and entry points.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Checks built Windows files from the outside, driven by one table of deliverables that each test
// walks. The version test reads a file's resource into a buffer and queries that buffer, the
// loading test maps the plug-in modules into the test process, and the licence test derives the
// notices' folder from the module path. A plug-in flag selects the expected file type, the folder
// layout and whether the module is loaded. A failed ASSERT ends the whole test, so later table
// entries then go unchecked.
struct Deliverable
{
    const wchar_t* path;
    const wchar_t* productName;
    bool isPlugin;
};

const Deliverable deliverables[] = {
    { VAEL_STANDALONE_PATH, L"VELDORAN", false },
    { VAEL_VST3_PATH, L"VELDORAN", true },
    { VAEL_PEDAL_VST3_PATH, L"VELDORAN Pedal", true },
};

std::wstring fileName (const wchar_t* path)
{
    const std::wstring text (path);
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // returned.
    return text.substr (text.find_last_of (L"/\\") + 1);
}

// Holds a copy of a file's version block; empty data means that it could not be read. Check
// exists() before calling the query methods, which search that block.
class VersionResource
{
public:
    explicit VersionResource (const wchar_t* path)
    {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW (path, &ignored);
        if (size == 0)
            return;
        data.resize (size);
        // The buffer already has its full size here, so a failed read must empty it or exists()
        // would report true.
        if (! GetFileVersionInfoW (path, 0, size, data.data()))
            data.clear();
    }

    bool exists() const { return ! data.empty(); }

    // The result points into data, so it is valid only while this object lives. Null means the
    // root block is missing or too short.
    const VS_FIXEDFILEINFO* fixedInfo()
    {
        void* value = nullptr;
        UINT length = 0;
        if (! VerQueryValueW (data.data(), L"\\", &value, &length) || length < sizeof (VS_FIXEDFILEINFO))
            return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*> (value);
    }

    // A string of the first language block the resource declares.
    std::wstring text (const wchar_t* key)
    {
        struct Translation { WORD language, codePage; };
        void* value = nullptr;
        UINT length = 0;
        if (! VerQueryValueW (data.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < sizeof (Translation))
            return L"<no translation>";
        const auto* translation = static_cast<const Translation*> (value);
        wchar_t block[64];
        // The string table is named by language and code page, four hex digits each: 0x0409 and
        // 0x04b0 give \StringFileInfo\040904b0\. That is 25 characters, well within the block.
        swprintf (block, 64, L"\\StringFileInfo\\%04x%04x\\", translation->language, translation->codePage);
        const std::wstring query = std::wstring (block) + key;
        // Failures return a marker text instead of an empty string, so a failed comparison shows
        // which lookup went wrong.
        if (! VerQueryValueW (data.data(), query.c_str(), &value, &length) || length == 0)
            return L"<missing>";
        return std::wstring (static_cast<const wchar_t*> (value));
    }

private:
    std::vector<std::uint8_t> data;
};

std::string narrow (const std::wstring& text)
{
    // Cuts each wide character down to one char, which keeps ASCII only; use it for messages and
    // for text expected to be ASCII.
    return std::string (text.begin(), text.end());
}
} // namespace

TEST (WindowsDeliverables, CarryTheMakersVersionResource)
{
    for (const auto& deliverable : deliverables)
    {
        SCOPED_TRACE (narrow (deliverable.path));
        VersionResource resource (deliverable.path);
        ASSERT_TRUE (resource.exists());

        const auto* fixed = resource.fixedInfo();
        ASSERT_NE (fixed, nullptr);
        EXPECT_EQ (fixed->dwFileVersionMS, MAKELONG (0, 1));
        EXPECT_EQ (fixed->dwFileVersionLS, MAKELONG (0, 2));
        EXPECT_EQ (fixed->dwProductVersionMS, MAKELONG (0, 1));
        EXPECT_EQ (fixed->dwProductVersionLS, MAKELONG (0, 2));
        EXPECT_EQ (fixed->dwFileType, deliverable.isPlugin ? DWORD (VFT_DLL) : DWORD (VFT_APP));

        EXPECT_EQ (narrow (resource.text (L"CompanyName")), "brenvik");
        EXPECT_EQ (resource.text (L"ProductName"), deliverable.productName);
        EXPECT_EQ (resource.text (L"FileDescription"), deliverable.productName);
        EXPECT_EQ (narrow (resource.text (L"FileVersion")), "1.0.2");
        EXPECT_EQ (narrow (resource.text (L"ProductVersion")), "1.0.2");
        // Ties the resource to the name on disk: renaming a deliverable means changing its
        // resource too.
        EXPECT_EQ (resource.text (L"OriginalFilename"), fileName (deliverable.path));
    }
}

// Loading resolves every imported DLL, so in a fresh Wine prefix without MinGW's runtime this also shows that
// the modules are statically linked.
TEST (WindowsDeliverables, Vst3ModulesLoadAndExportTheFactoryEntryPoints)
{
    for (const auto& deliverable : deliverables)
    {
        if (! deliverable.isPlugin)
            continue;
        SCOPED_TRACE (narrow (deliverable.path));
        HMODULE module = LoadLibraryW (deliverable.path);
        ASSERT_NE (module, nullptr) << "error " << GetLastError();
        // EXPECT rather than ASSERT, so that all three names are reported and FreeLibrary is still
        // reached.
        for (const char* entry : { "GetPluginFactory", "InitDll", "ExitDll" })
            EXPECT_NE (reinterpret_cast<void*> (GetProcAddress (module, entry)), nullptr) << entry;
        FreeLibrary (module);
    }
}

// Every deliverable embeds the three fonts, so each carries their licence notices: a VST3 bundle in its
// Contents/Resources (two folders above the module), the program beside it.
TEST (WindowsDeliverables, CarryTheFontsLicenceNotices)
{
    for (const auto& deliverable : deliverables)
    {
        SCOPED_TRACE (narrow (deliverable.path));
        std::wstring folder (deliverable.path);
        folder = folder.substr (0, folder.find_last_of (L"/\\"));
        // For X.vst3\Contents\arch\X.vst3 the first cut leaves X.vst3\Contents\arch, this one
        // X.vst3\Contents, and then Resources is added.
        if (deliverable.isPlugin)
            folder = folder.substr (0, folder.find_last_of (L"/\\")) + L"\\Resources";
        for (const wchar_t* notice : { L"Inter-OFL.txt", L"JetBrainsMono-OFL.txt", L"Michroma-OFL.txt" })
        {
            SCOPED_TRACE (narrow (notice));
            const auto path = folder + L"\\" + notice;
            HANDLE file = CreateFileW (path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE (file, INVALID_HANDLE_VALUE) << narrow (path);
            // Only the first 4096 bytes are read, so the licence title has to appear within them.
            std::string text (4096, '\0');
            DWORD read = 0;
            ReadFile (file, text.data(), (DWORD) text.size(), &read, nullptr);
            CloseHandle (file);
            // Trims to the bytes really read. If the read fails, the count is 0, the text becomes
            // empty and the search below fails the test.
            text.resize (read);
            EXPECT_NE (text.find ("SIL OPEN FONT LICENSE"), std::string::npos);
        }
    }
}
