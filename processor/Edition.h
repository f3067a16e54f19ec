// The build-time edition switch: the full edition or the Pedal edition.
#pragma once

namespace vael
{
enum class Edition
{
    full,
    pedal
};

// Defined once per deliverable by the edition object it links.
Edition buildEdition() noexcept;
} // namespace vael
