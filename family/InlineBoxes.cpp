// The one way an editor shows its message boxes: inside itself (see InlineBox).
#include "InlineBoxes.h"

namespace tovu::family
{
// Creates boxes as hidden children of the owner, makes them modal, and keeps those opened by show
// until they are answered. Control runs from show through create and present to the modal
// callback, which removes the box and then passes on the result. Boxes from create alone belong to
// the caller and never enter the open list.
InlineBoxes::InlineBoxes (juce::Component& o, const Palette* p) : owner (o), palette (p) {}

InlineBoxes::~InlineBoxes()
{
    // Deleted while modal, each box is answered later through the framework; the weak reference in its
    // callback is empty by then, so nobody hears of it.
    open.clear();
}

std::unique_ptr<InlineBox> InlineBoxes::create (const juce::String& title, const juce::String& message,
                                                juce::MessageBoxIconType icon) const
{
    auto box = std::make_unique<InlineBox> (palette, title, message, icon);
    owner.addChildComponent (*box);
    box->setBounds (owner.getLocalBounds());
    return box;
}

void InlineBoxes::present (InlineBox& box, std::function<void (int)> callback)
{
    // The owner may have been resized since create, so the bounds are taken afresh.
    if (auto* parent = box.getParentComponent())
        box.setBounds (parent->getLocalBounds());
    box.setVisible (true);
    box.toFront (false);
    // The final false keeps the framework from deleting the box, which a unique_ptr owns.
    box.enterModalState (true, juce::ModalCallbackFunction::create (std::move (callback)), false);

    // Must follow enterModalState, which gives the focus to the box itself.
    for (auto* child : box.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
        {
            field->grabKeyboardFocus();
            break;
        }
}

void InlineBoxes::show (const juce::MessageBoxOptions& options, std::function<void (int)> callback)
{
    auto box = create (options.getTitle(), options.getMessage(), options.getIconType());
    const int count = options.getNumButtons();
    const juce::KeyPress returnKey (juce::KeyPress::returnKey), escapeKey (juce::KeyPress::escapeKey);
    if (count <= 1)
        box->addButton (count == 1 ? options.getButtonText (0) : juce::String ("OK"), 0, returnKey, escapeKey);
    else
        for (int i = 0; i < count; ++i)
        {
            const bool last = i == count - 1;
            // Three buttons get the results 1, 2 and 0; a middle one has no key.
            box->addButton (options.getButtonText (i), last ? 0 : i + 1, last ? escapeKey : i == 0 ? returnKey : juce::KeyPress());
        }

    // Taken before the move, which leaves box empty.
    auto* shown = box.get();
    open.push_back (std::move (box));
    present (*shown, [self = juce::WeakReference<InlineBoxes> (this), shown, callback = std::move (callback)] (int result)
             {
                 if (self == nullptr)
                     return;
                 // Destroys the box before the callback runs, so the callback no longer finds it
                 // among the open boxes and may show another. Nothing of self is used after that.
                 self->close (shown);
                 if (callback != nullptr)
                     callback (result);
             });
}

std::vector<InlineBox*> InlineBoxes::getOpenBoxes() const
{
    std::vector<InlineBox*> boxes;
    for (const auto& box : open)
        boxes.push_back (box.get());
    return boxes;
}

void InlineBoxes::close (InlineBox* box)
{
    open.erase (std::remove_if (open.begin(), open.end(), [box] (const auto& b) { return b.get() == box; }), open.end());
}
} // namespace tovu::family
