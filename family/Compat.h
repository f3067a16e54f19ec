// The nearest JUCE 7.0.5 forms of the newer JUCE calls the kit is written against, kept in one place.
#pragma once

#include "Platform.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovu::compat
{
/** juce::Font (juce::FontOptions (typeface).withHeight (height)): 7.0.5 has no FontOptions. */
inline juce::Font fontFromTypeface (const juce::Typeface::Ptr& typeface, float height)
{
    return juce::Font (typeface).withHeight (height);
}

/** The record of the component listener's after-paint notification: the paint's duration comes first. */
struct PaintRecord
{
    double durationSeconds = 0.0;
};

/** 7.0.5 tells component listeners nothing about paint times, so a component times its own paint with
    this and hands the record to its listener's paintTimeReported (component, record). */
template <typename Listener>
class ScopedPaintTimer
{
public:
    ScopedPaintTimer (juce::Component& paintedComponent, Listener& paintListener)
        : painted (paintedComponent), listener (paintListener), startMs (platform::millisecondCounter())
    {
    }

    ~ScopedPaintTimer()
    {
        listener.paintTimeReported (painted, PaintRecord { (platform::millisecondCounter() - startMs) / 1000.0 });
    }

    ScopedPaintTimer (const ScopedPaintTimer&) = delete;
    ScopedPaintTimer& operator= (const ScopedPaintTimer&) = delete;

private:
    juce::Component& painted;
    Listener& listener;
    const double startMs;
};
} // namespace tovu::compat
