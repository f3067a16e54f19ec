// The editor's fixed-size content: both views with every control, the status tick, the mode row and the actions.
#pragma once

#include "PresetModel.h"
#include "UserPresets.h"
#include "ViewButton.h"
#include "editor/controls/BigKnob.h"
#include "editor/controls/BigSwitch.h"
#include "editor/controls/BypassButton.h"
#include "editor/controls/LockButton.h"
#include "editor/controls/OutputKnob.h"
#include "editor/controls/RandomButton.h"
#include "editor/controls/UndoButton.h"
#include "editor/panels/KeyPicker.h"
#include "editor/panels/MoonsPanel.h"
#include "editor/pedal/PedalView.h"
#include "editor/vael/Hero.h"

#include "family/AboutPanel.h"
#include "family/FrameValve.h"
#include "family/Footer.h"
#include "family/Header.h"
#include "family/InlineBoxes.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class VaelProcessor;

/** Whether the state asks for the pedal view ("pedalView"; false when missing). */
bool isPedalView (VaelProcessor& processor);

class VaelContent : public juce::Component,
                    public juce::FileDragAndDropTarget,
                    public VaelUI::PresetHost,
                    private juce::Timer
{
public:
    static constexpr int kFullWidth = 1300;
    static constexpr int kPedalWidth = 460;
    static constexpr int kHeight = 830;
    static constexpr int kTickMs = 33;

    explicit VaelContent (VaelProcessor& processor);
    ~VaelContent() override;

    /** The content's new design size; set by the editor. */
    std::function<void (int width, int height)> onBaseSizeChange;
    /** Opens the window-size menu at a component; set by the editor. */
    std::function<void (juce::Component&)> onShowSizeMenu;

    /** Shows a message box inside the content and calls back with the button's result (may be empty).
        Replaceable, so that what Save, Delete and a drop tell the user can be checked as options. */
    using MessageBoxPresenter = std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)>;
    MessageBoxPresenter showMessageBox;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Views
    void togglePedalView();
    void applyViewMode();
    bool isPedalShown() const noexcept { return pedalShown; }

    // The status tick; true when it repainted the mode row.
    bool refreshStatus();

    // Key picker and About card
    void showKeyPicker (bool show);
    void closeKeyPickerLater();
    void showAboutPanel (bool show);
    void closeAboutPanelLater();

    // Actions
    static bool isAudioFileName (const juce::String& fileName);
    void undoClicked();
    void randomiseClicked();
    void heroMoonSelected (int moon);
    void handleMoonSelected (int moon);
    void showTailMenu();
    static juce::PopupMenu buildTailMenu (int currentChoice);
    static void handleTailMenuResult (juce::RangedAudioParameter& tail, int id);
    void showProductMessage (const juce::String& text);
    void sizeClickedInFooter (juce::Component& sizeButton);

    // Presets
    juce::Component& presetComponent() override { return *this; }
    VaelUI::NamedStateTree& presetCache() override { return userPresetCache; }
    void showSaveAsDialog() override;
    /** The answer of a Save-As box; one from a box that is no longer the open one changes nothing. */
    void handleSaveAsResult (int result, const tovu::family::InlineBox* answeringBox);
    /** What the Save-As box does with a typed name: refuses it with the reason, asks before replacing
        another preset, or saves. */
    void saveTypedPreset (int result, const juce::String& typed);
    void showDeletePresetDialog (const juce::File& listedFile) override;
    void handleDeleteConfirmed (int result, const juce::String& name, const juce::File& listedFile);
    void showUnreadablePreset (const juce::File& file) override;

    /** Children that time their own paint report it here; the frame valve weighs the sum. */
    void reportPaint (const tovu::compat::PaintRecord& record);

    struct ModeRowRects
    {
        juce::Rectangle<int> knobRowArea, modeRowArea, autoPill, drumsPill, chordsPill, keyLineArea, playPill, allOnPill;
    };

    struct StatusCache
    {
        bool picksSet = false;
        juce::String keyLineText, detailText;
        bool keyAutoOn = false, drumsOn = false, chordsOn = false, midiRecent = false, playOn = false;

        bool operator== (const StatusCache& other) const;
        bool operator!= (const StatusCache& other) const { return ! operator== (other); }
    };

    // Read-only views for the editor and tests.
    const ModeRowRects& getModeRowRects() const noexcept { return modeRowRects; }
    const StatusCache& getStatus() const noexcept { return statusCache; }
    int getDividerX() const noexcept { return dividerX; }
    /** The key line's font for the name it shows: the display face at 17 where the whole name fits, else
        the largest size at which it does (short of the picks dot while that shows). */
    juce::Font getKeyLineFont() const;
    /** The advice line's area: under the key line, ending before the ALL ON pill while that shows. */
    juce::Rectangle<float> getAdviceArea() const;
    const tovu::family::Palette& getPalette() const noexcept { return palette; }
    tovu::family::Header& getHeader() noexcept { return header; }
    tovu::family::Footer& getFooter() noexcept { return footer; }
    tovu::family::AboutPanel* getAboutPanel() noexcept { return aboutPanel.get(); }
    VaelUI::Hero& getHero() noexcept { return hero; }
    VaelUI::BigKnob& getKnob (int index) noexcept { return *knobs[(size_t) index]; }
    int getNumKnobs() const noexcept { return (int) knobs.size(); }
    VaelUI::LockButton& getLockButton() noexcept { return *lockButton; }
    VaelUI::UndoButton& getUndoButton() noexcept { return undoButton; }
    VaelUI::RandomButton& getRandomButton() noexcept { return randomButton; }
    VaelUI::BypassButton& getBypassButton() noexcept { return *bypassButton; }
    VaelUI::KeyPicker* getKeyPicker() noexcept { return keyPicker.get(); }
    VaelUI::OutputKnob& getOutputKnob() noexcept { return *outputKnob; }
    VaelUI::BigSwitch& getFreezeSwitch() noexcept { return *freezeSwitch; }
    VaelUI::MoonsPanel& getMoonsPanel() noexcept { return *moonsPanel; }
    VaelUI::PedalView& getPedalView() noexcept { return pedalView; }
    tovu::family::PresetPill& getPedalPresetPill() noexcept { return pedalPresetPill; }
    VaelUI::ViewButton& getViewButton() noexcept { return viewButton; }
    tovu::family::InlineBox* getSaveAsWindow() noexcept { return saveAsWindow.get(); }
    tovu::family::InlineBoxes& getBoxes() noexcept { return boxes; }
    juce::Component& getKeyHelp() noexcept { return keyHelp; }
    tovu::FrameValve& getFrameValve() noexcept { return frameValve; }
    juce::Component& getAllOnHelp() noexcept { return allOnHelp; }
    std::array<juce::Component*, 6> getModeRowHelpTargets() noexcept
    {
        return { &keyHelp, &autoHelp, &drumsHelp, &chordsHelp, &playHelp, &allOnHelp };
    }

    static tovu::family::Palette makePalette();

    /** The snowflake on the FREEZE switch, centred on (0, 0). */
    static juce::Path makeSnowflakePath();

    /** The note name of a MIDI note in plain letters ("C4", "C#4", "C-1"), after clamping it to 0..127. */
    static juce::String playNoteName (int midiNote);

private:
    void timerCallback() override;
    void addBigKnob (const juce::String& parameterId, const juce::String& label, const juce::String& subtitle,
                     const juce::String& helpText);
    void setViewButtonHelp (bool pedalLabel);
    void layoutPedalView();
    void layoutFullView();
    void layoutOverlays();
    void paintModeRow (juce::Graphics& g);
    void paintAllOnPill (juce::Graphics& g, const juce::Font& keyLineFont);
    void toggleParameter (const char* parameterId, bool isOn);
    void writePresetNamed (const juce::String& name);
    juce::RangedAudioParameter& parameter (const char* id) const;
    float plainValue (const char* id) const;

    VaelProcessor& processor;
    const bool pedalEdition;
    tovu::family::Palette palette;
    // Before the pills: a pill reads the modified mark, and so this cache, while it is being built.
    VaelUI::NamedStateTree userPresetCache;
    tovu::family::Header header;
    std::unique_ptr<tovu::family::AboutPanel> aboutPanel;
    VaelUI::Hero hero;
    std::vector<std::unique_ptr<VaelUI::BigKnob>> knobs;
    std::unique_ptr<VaelUI::LockButton> lockButton;
    VaelUI::UndoButton undoButton;
    VaelUI::RandomButton randomButton;
    std::unique_ptr<VaelUI::BypassButton> bypassButton;
    std::unique_ptr<VaelUI::KeyPicker> keyPicker;
    std::unique_ptr<tovu::family::InlineBox> saveAsWindow;
    tovu::family::InlineBoxes boxes { *this, &palette };
    std::unique_ptr<VaelUI::OutputKnob> outputKnob;
    std::unique_ptr<VaelUI::BigSwitch> freezeSwitch;
    std::unique_ptr<VaelUI::MoonsPanel> moonsPanel;
    tovu::family::Footer footer;
    VaelUI::PedalView pedalView;
    tovu::family::PresetPill pedalPresetPill;
    VaelUI::ViewButton viewButton;
    bool pedalShown = false;
    juce::Component keyHelp, autoHelp, drumsHelp, chordsHelp, playHelp, allOnHelp;
    ModeRowRects modeRowRects;
    StatusCache statusCache;

    // The status texts made from values, with the values they were made from.
    struct MadeTexts
    {
        int keyRoot = -1, keyScale = -1;
        juce::String keyName;
        int chordMask = -1, chordBass = -1;
        juce::String chordName;
        int playRoot = -1;
        juce::String playText;
    };
    MadeTexts texts;
    double lastTickMs = 0.0;
    int32_t dividerX = 0;
    tovu::FrameValve frameValve;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VaelContent)
};
