// The product's palette and About texts, and a fixed preset model, for the family kit's tests.
#pragma once

#include "family/AboutPanel.h"
#include "family/Palette.h"
#include "family/PresetPill.h"

namespace family_testing
{
// Builds the fixed inputs that the family tests share, so that expected sizes, texts and colours
// have one source; fields not set here keep their defaults.
inline tovu::family::Palette productPalette()
{
    tovu::family::Palette p;
    p.line = juce::Colour (0xff1d212a);
    p.accent = juce::Colour (0xff6fd3c0);
    p.control = juce::Colour (0xff0f1115);
    p.controlHover = juce::Colour (0xff171a20);
    p.cornerRadius = 4.0f;
    return p;
}

inline tovu::family::AboutInfo productAboutInfo()
{
    tovu::family::AboutInfo info;
    info.productName = "VELDORAN";
    info.subtitle = "In-key granular reverb";
    info.version = "1.0.2";
    // With bodyText left empty, this gives the 230-high card that AboutPanelTest measures.
    info.compact = true;
    info.reviewUrl = juce::String (tovu::family::kMakerWebSite) + "/plugins/veldoran/?review=1#reviews";
    return info;
}

inline tovu::family::PresetModel fixedPreset (juce::String category, juce::String name, bool modified)
{
    tovu::family::PresetModel model;
    // Captured by value, so the model stays valid after the arguments are gone. Step and showMenu
    // stay empty.
    model.category = [category] { return category; };
    model.name = [name] { return name; };
    model.isModified = [modified] { return modified; };
    return model;
}
} // namespace family_testing
