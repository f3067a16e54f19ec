// The nine scales of the key, as pitch classes above the root.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct ScaleNotes
{
    int32_t count = 12;
    // Ascending pitch classes above the root; entries from count on hold their own index.
    std::array<int32_t, 12> notes { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
};

struct ScaleTable
{
    static constexpr int kNumScales = 9;
    // The two rows the key finder decides between.
    static constexpr int kMajor = 1;
    static constexpr int kMinor = 2;

    // Any index outside 1..8 gives the chromatic row.
    static ScaleNotes notes (int scaleIndex) noexcept;

    // "All notes", "Major", ... "Blues": the "keyScale" choices and the names the editor shows.
    // Any index outside 1..8 gives "All notes", like the rows.
    static const char* name (int scaleIndex) noexcept;
};
