// The learn menu's dialogs: asynchronous JUCE alert windows, or the hook's answers.
#include "LearnDialogs.h"

namespace learn
{
namespace
{
// Borrowed and never deleted here; null selects the real windows. Nothing locks it, so setting it
// and asking belong on one thread, and a hook has to be unset before it is destroyed.
DialogHook* gHook = nullptr;

// Cancel and No carry 0, which is also JUCE's result for a modal window that ends without a
// button, so only an exact match counts as consent.
constexpr int kSaveResult = 1;
constexpr int kYesResult = 1;
constexpr const char* kNameEditor = "configName";

// The caller owns the raw pointer until enterModalState, whose last argument hands the deletion to
// JUCE.
juce::AlertWindow* makeWindow(const DialogText& text, juce::MessageBoxIconType icon)
{
    auto* window = new juce::AlertWindow(text.title, text.message, icon);
    window->setWantsKeyboardFocus(true);
    window->setAlwaysOnTop(true);
    return window;
}
} // namespace

void setDialogHook(DialogHook* hook)
{
    gHook = hook;
}

DialogHook* getDialogHook()
{
    return gHook;
}

juce::Component* askName(const DialogText& text, const juce::String& proposed, NameAnswer done)
{
    if (gHook != nullptr)
    {
        juce::String name = proposed;
        const bool saved = gHook->askName(text, name);
        // Runs on Cancel too, with saved false, so the caller hears of every outcome before this
        // function returns.
        done(saved, name);
        return nullptr;
    }
    juce::AlertWindow* window = makeWindow(text, juce::MessageBoxIconType::QuestionIcon);
    window->addTextEditor(kNameEditor, proposed, "Configuration name:");
    window->addButton("Save", kSaveResult, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    // Turns null if the window is deleted before the callback runs, where a raw pointer would
    // dangle.
    juce::Component::SafePointer<juce::AlertWindow> safe(window);
    // JUCE calls back before it deletes the window, so the text is still there.
    window->enterModalState(true,
                            juce::ModalCallbackFunction::create(
                                [safe, done](int result)
                                {
                                    const juce::String name = safe != nullptr
                                                                  ? safe->getTextEditorContents(kNameEditor)
                                                                  : juce::String();
                                    // A window that has gone counts as Cancel, whatever the result
                                    // says.
                                    done(result == kSaveResult && safe != nullptr, name);
                                }),
                            true);
    return window;
}

juce::Component* askYesNo(const DialogText& text, YesNoAnswer done)
{
    if (gHook != nullptr)
    {
        done(gHook->askYesNo(text));
        return nullptr;
    }
    juce::AlertWindow* window = makeWindow(text, juce::MessageBoxIconType::InfoIcon);
    window->addButton("Yes", kYesResult, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("No", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    // Nothing is read back from this window, so the callback needs no pointer to it.
    window->enterModalState(
        true, juce::ModalCallbackFunction::create([done](int result) { done(result == kYesResult); }), true);
    return window;
}

void showMessage(const DialogText& text)
{
    if (gHook != nullptr)
    {
        gHook->showMessage(text);
        return;
    }
    // No window is returned, so a caller cannot take this message down.
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon, text.title, text.message);
}
} // namespace learn
