// Runs a test's drawing through one vector width: the wide loops are allowed again afterwards, even when
// the test fails.
#pragma once

#include "editor/vael/WideVectors.h"

namespace testing_support
{
struct WideLoops
{
    explicit WideLoops (bool allowed) { VaelUI::setWideVectorsAllowed (allowed); }
    ~WideLoops() { VaelUI::setWideVectorsAllowed (true); }
    WideLoops (const WideLoops&) = delete;
    WideLoops& operator= (const WideLoops&) = delete;
};

/** Whether this processor runs the wide loops at all (tests comparing the two widths skip where not). */
inline bool wideLoopsAvailable()
{
    VaelUI::setWideVectorsAllowed (true);
    return VaelUI::useWideVectors();
}
} // namespace testing_support
