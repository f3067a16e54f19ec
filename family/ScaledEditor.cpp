// The scaled editor: opening scale, fitting to the display, the size menu and the zoom store.
#include "ScaledEditor.h"

#include "MakerSettings.h"
#include "Platform.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovu
{
namespace
{
// Fitting leaves 5% of the width and 80 units of the height free: a user area of 1920 x 1080
// admits an editor of up to 1824 x 1000.
constexpr double kDisplayWidthShare = 0.95;
constexpr int kDisplayHeightMargin = 80;
// Must stay in descending order: fitScaleToDisplay moves on to a lower entry when the one before
// it still did not fit.
constexpr double kFitCandidates[] { 1.0, 0.9, 0.85, 0.75, 0.6 };
constexpr int kMenuPercentages[] { 60, 75, 85, 100, 115, 125, 150, 175, 200 };
// Keeps a percentage that equals a scale limit in the menu even when the two doubles differ in
// their last bits.
constexpr double kMenuLimitSlack = 1e-6;
constexpr double kMenuTickDistance = 0.005;

juce::String zoomKey (const juce::String& editorName)
{
    return "zoom." + editorName;
}

// One store per JUCE lifetime: a plug-in host may shut JUCE down and load us again in the same process.
class WindowSettingsHolder : public juce::DeletedAtShutdown
{
public:
    WindowSettingsHolder() : file (detail::openMakerSettings ("Window")) {}
    // Resets the singleton pointer, so that the next getInstance() builds a new holder instead of
    // returning the deleted one.
    ~WindowSettingsHolder() override { clearSingletonInstance(); }

    std::unique_ptr<juce::PropertiesFile> file;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (WindowSettingsHolder)
};

JUCE_IMPLEMENT_SINGLETON (WindowSettingsHolder)
} // namespace

// The holder owns the file, so the reference is valid until JUCE shuts down; fetch it again rather
// than keeping it.
juce::PropertiesFile& windowSettings()
{
    return *WindowSettingsHolder::getInstance()->file;
}

double getZoom (const juce::String& editorName, double defaultValue)
{
    auto& store = windowSettings();
    const auto key = zoomKey (editorName);

    if (! store.containsKey (key))
        return defaultValue;

    // "nan" and "inf" parse as numbers; they would size the editor to nothing.
    const auto zoom = store.getDoubleValue (key);
    return std::isfinite (zoom) ? zoom : defaultValue;
}

void setZoom (const juce::String& editorName, double zoom)
{
    // The default of -1 differs from any positive zoom, so a missing key is still written. The
    // early return spares a file write when a resize ends on the zoom already stored.
    if (juce::approximatelyEqual (getZoom (editorName, -1.0), zoom))
        return;

    auto& store = windowSettings();
    store.setValue (zoomKey (editorName), zoom);
    detail::saveMakerSettingsNow (store);
}

ScaledEditor::ScaledEditor (juce::AudioProcessor& owner, juce::Component& contentToShow,
                            juce::String name, double lowestScale, double highestScale, double scaleByDefault)
    : juce::AudioProcessorEditor (owner),
      content (&contentToShow),
      editorName (std::move (name)),
      minScale (lowestScale),
      maxScale (highestScale),
      defaultScale (scaleByDefault)
{
    platform::keepWindowErrorsFromHost();
    addAndMakeVisible (*content);
    applyDesignSize (content->getWidth(), content->getHeight());
    setConstrainer (&constrainer);
    setResizable (true, true);

    setScale (fitScaleToDisplay (getZoom (editorName, defaultScale)));
    skipNextZoomSave = false;
}

ScaledEditor::~ScaledEditor() = default;

// Updates the base size and the constrainer but leaves the editor's bounds alone; both callers
// follow it with setScale.
void ScaledEditor::applyDesignSize (int width, int height)
{
    // The divisors stay at least 1 so that an empty content cannot divide by zero.
    baseWidth = juce::jmax (1, width);
    baseHeight = juce::jmax (1, height);

    const auto limit = [] (double scale, int size)
    {
        const auto pixels = juce::roundToInt (scale * size);
        return pixels < 1 ? 0 : pixels;
    };
    const auto minWidth = limit (minScale, width);
    const auto minHeight = limit (minScale, height);

    // A ratio of 0 turns the fixed aspect off, which covers a content with no area.
    constrainer.setFixedAspectRatio (width > 0 && height > 0 ? (double) width / height : 0.0);
    // The maximum is raised to the minimum where needed, since the constrainer expects ordered
    // limits.
    constrainer.setSizeLimits (minWidth, minHeight,
                               juce::jmax (minWidth, juce::roundToInt (maxScale * width)),
                               juce::jmax (minHeight, juce::roundToInt (maxScale * height)));
}

double ScaledEditor::fitScaleToDisplay (double scale)
{
    const auto userArea = platform::mainDisplayUserArea();

    if (! userArea.has_value())
        return juce::jmax (scale, minScale);

    const auto fits = [&] (double s)
    {
        return baseWidth * s <= kDisplayWidthShare * userArea->getWidth()
            && baseHeight * s <= juce::jmax (userArea->getHeight() - kDisplayHeightMargin, 0);
    };

    // Only ever lowers; after the last candidate nothing more is tried.
    for (const auto candidate : kFitCandidates)
        if (! fits (scale))
            scale = juce::jmin (scale, candidate);

    // Arms the flag for the setScale call that follows, so that a scale lowered for this display
    // does not replace the stored zoom.
    skipNextZoomSave = true;
    return juce::jmax (scale, minScale);
}

void ScaledEditor::setScale (double scale)
{
    // jlimit would pass a NaN through, because comparisons with it are false.
    if (! std::isfinite (scale))
        scale = minScale;

    scale = juce::jlimit (minScale, maxScale, scale);
    // A changed size makes JUCE call resized(), which lays out the content and stores the zoom.
    setBounds (getX(), getY(),
               juce::jmax (1, juce::roundToInt (baseWidth * scale)),
               juce::jmax (1, juce::roundToInt (baseHeight * scale)));
}

double ScaledEditor::getScale() const noexcept
{
    // A host may give any size, and some never shrink their window: fitting both sides keeps every control
    // on screen, and a kept size stores the scale that shows rather than one the width alone implies.
    // The sides are rounded as setScale rounds them, so a size the editor asked for gives its own scale back.
    const auto byWidth = getWidth() / (double) baseWidth, byHeight = getHeight() / (double) baseHeight;
    const auto larger = juce::jmax (byWidth, byHeight);
    const auto fits = juce::roundToInt (baseWidth * larger) <= getWidth() && juce::roundToInt (baseHeight * larger) <= getHeight();
    return fits ? larger : juce::jmin (byWidth, byHeight);
}

juce::Rectangle<int> ScaledEditor::getContentArea() const noexcept
{
    const auto scale = getScale();
    const auto width = juce::roundToInt (baseWidth * scale), height = juce::roundToInt (baseHeight * scale);
    // Whole-pixel offsets, so that the content's cached pictures are not resampled by a fraction.
    return { (getWidth() - width) / 2, (getHeight() - height) / 2, width, height };
}

void ScaledEditor::resized()
{
    const auto scale = getScale();
    const auto area = getContentArea();
    content->setTransform (juce::AffineTransform::scale ((float) scale)
                               .translated ((float) area.getX(), (float) area.getY()));
    content->setBounds (0, 0, baseWidth, baseHeight);

    const auto zoom = juce::roundToInt (scale * 100.0) / 100.0;

    // An editor with no room at all shows nothing the user chose.
    if (! skipNextZoomSave && zoom > 0.0)
        setZoom (editorName, zoom);

    skipNextZoomSave = false;
    repaint();
}

void ScaledEditor::paint (juce::Graphics& g)
{
    g.excludeClipRegion (getContentArea());
    g.fillAll (backgroundColour);
}

void ScaledEditor::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    repaint();
}

juce::PopupMenu ScaledEditor::createSizeMenu()
{
    // The default joins the fixed percentages where none equals it, so the opening size can be chosen again.
    std::vector<double> zooms;
    for (const auto percent : kMenuPercentages)
        zooms.push_back (percent / 100.0);
    if (std::none_of (zooms.begin(), zooms.end(), [this] (double z) { return std::abs (z - defaultScale) < kMenuLimitSlack; }))
        zooms.insert (std::upper_bound (zooms.begin(), zooms.end(), defaultScale), defaultScale);

    juce::PopupMenu menu;
    const auto current = getScale();

    for (const auto zoom : zooms)
    {
        if (zoom < minScale - kMenuLimitSlack || zoom > maxScale + kMenuLimitSlack)
            continue;

        menu.addItem (juce::String (juce::roundToInt (zoom * 100.0)) + "%", true,
                      std::abs (current - zoom) < kMenuTickDistance,
                      [safeThis = juce::Component::SafePointer<ScaledEditor> (this), zoom]
                      {
                          if (safeThis != nullptr)
                              safeThis->setScale (zoom);
                      });
    }

    return menu;
}

void ScaledEditor::showSizeMenu (juce::Component& target)
{
    auto menu = createSizeMenu();
    // A menu takes its look from itself only, not from the component it is shown at.
    menu.setLookAndFeel (&target.getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target));
}

void ScaledEditor::setBaseSize (int width, int height)
{
    // Read before applyDesignSize, since the fallback getScale() divides by the old base width.
    const auto saved = getZoom (editorName, getScale());
    applyDesignSize (width, height);

    // A new design size is no choice of scale by the user: neither the fitted nor the limited scale
    // may replace the stored zoom, in this pass or the explicit layout below.
    skipNextZoomSave = true;
    setScale (fitScaleToDisplay (saved));
    skipNextZoomSave = true;
    // setBounds skips resized() when the size stays the same, yet the content still needs the new
    // base size and transform. The flag is armed again above because setScale may already have
    // consumed it.
    resized();
    skipNextZoomSave = false;
}
} // namespace tovu
