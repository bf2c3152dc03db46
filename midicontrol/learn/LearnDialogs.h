// The learn menu's dialogs (name prompt, Yes/No confirmation, message box): JUCE's asynchronous
// alert windows, never a nested modal loop, or a hook that answers them (tests, headless hosts).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace learn
{
// What a dialog shows.
struct DialogText
{
    juce::String title;
    juce::String message;
};

// Answers dialogs instead of showing them; each call answers at once, on the calling thread.
class DialogHook
{
  public:
    virtual ~DialogHook() = default;
    // name holds the proposed text and receives the answer; true for "Save".
    virtual bool askName(const DialogText& text, juce::String& name) = 0;
    // True for "Yes".
    virtual bool askYesNo(const DialogText& text) = 0;
    virtual void showMessage(const DialogText& text) = 0;
};

// Null restores the real dialogs. GUI thread.
void setDialogHook(DialogHook* hook);
DialogHook* getDialogHook();

using NameAnswer = std::function<void(bool saved, const juce::String& name)>;
using YesNoAnswer = std::function<void(bool yes)>;

// Each returns at once. With a hook, done has run and the answer is null; otherwise done runs from
// JUCE's message loop when the window is dismissed, and the answer is the window (deleted by JUCE
// after done; deleting it sooner drops the answer).
juce::Component* askName(const DialogText& text, const juce::String& proposed, NameAnswer done);
juce::Component* askYesNo(const DialogText& text, YesNoAnswer done);
void showMessage(const DialogText& text);
} // namespace learn
