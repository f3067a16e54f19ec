// The maker's About card, laid over the whole editor content.
#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tovu::family
{
/** The maker's web site; a product's review page is a path on it. */
inline constexpr auto kMakerWebSite = "https://brenvik.com";

struct AboutInfo
{
    juce::String productName;
    juce::String subtitle;
    juce::String version;
    juce::String bodyText;
    juce::String footerText;
    /** With no body text, keep no room for one. */
    bool compact = false;
    /** Empty: no review link. */
    juce::String reviewUrl;
};

class AboutPanel : public juce::Component
{
public:
    AboutPanel (const Palette* palette, AboutInfo info);

    /** Asked for on a click outside the card and on Escape; the owner closes the card (later, not
        inside this call). */
    std::function<void()> onClose;

    /** Opens the review page; the default browser unless replaced. */
    std::function<void (const juce::URL&)> openLink = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    juce::Rectangle<float> getCardBounds() const;
    /** Empty when there is no review link. */
    juce::Rectangle<float> getLinkBounds() const;
    bool isLinkHovered() const noexcept { return linkHovered; }

private:
    float bodyHeight() const;
    juce::Rectangle<float> getContentArea() const;

    bool linkHovered = false;
    const Palette* palette;
    AboutInfo info;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
} // namespace tovu::family
