// One object per process, shared by everybody who holds it and made anew once the last holder let go.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tovu::detail
{
/** The T that is alive while anybody holds it, else a new one. The spin lock guards only the weak
    reference, so that instances made on other threads are seen. */
template <typename T>
std::shared_ptr<T> sharedInstance()
{
    static juce::SpinLock lock;
    static std::weak_ptr<T> current;

    const juce::SpinLock::ScopedLockType scopedLock (lock);

    if (auto alive = current.lock())
        return alive;

    auto made = std::make_shared<T>();
    current = made;
    return made;
}
} // namespace tovu::detail
