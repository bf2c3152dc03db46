// LearnMenuSupport: building the toolbar's learn controls, the menu's entries and its commands.
#include "LearnMenuSupport.h"

#include "BitmapManager.h"
#include "ControlMapClient.h"
#include "ControlMapRepository.h"
#include "LearnDialogs.h"
#include "coptionmenu.h"
#include "vstcontrols.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
constexpr CColor kLearnMenuFontColour{203, 188, 169, 255};

void setTooltip(CView* view, const char* text)
{
    // The length includes the terminating zero, so the stored bytes form a complete C string.
    view->setAttribute(kCViewTooltipAttribute, static_cast<long>(std::strlen(text) + 1), text);
}
} // namespace

// The token's only job is to exist: guarded callbacks hold it weakly and never read the pointer
// inside.
LearnMenuSupport::LearnMenuSupport(LearnMenuSupportListener* listener)
    : listener(listener), alive(std::make_shared<LearnMenuSupport*>(this))
{
}

LearnMenuSupport::~LearnMenuSupport()
{
    // Has to come before the dialogs are deleted: an answer raised by their deletion, or delivered
    // later, then finds the token expired and does not touch this object.
    alive.reset();
    // A dialog still showing would answer into nothing: take it away with us.
    for (auto& dialog : dialogs)
        dialog.deleteAndZero();
}

// Wraps a callback with a weak reference to the token, so the wrapper can sit in a JUCE dialog
// without keeping this object alive. The test happens once, before the call; that is enough
// because answers and destruction share the GUI thread.
template <class Call> auto LearnMenuSupport::guarded(Call call)
{
    return [token = std::weak_ptr<LearnMenuSupport*>(alive), call](auto&&... args)
    {
        if (token.lock() != nullptr)
            call(std::forward<decltype(args)>(args)...);
    };
}

// Remembers an open dialog for the destructor. Entries whose window JUCE has already deleted read
// as null and are swept out first, so the list does not grow with each command. A null argument
// means a hook has already answered.
void LearnMenuSupport::keep(juce::Component* dialog)
{
    dialogs.erase(std::remove_if(dialogs.begin(), dialogs.end(), [](const auto& d) { return d == nullptr; }),
                  dialogs.end());
    if (dialog != nullptr)
        dialogs.emplace_back(dialog);
}

// The view is used without a check and must not be null. The client may be null: the menu then
// holds just the three commands and the separator, and the button keeps its initial value.
void LearnMenuSupport::create(const CRect& menuRect, const CRect& buttonRect,
                              CControlListener* controlListener, CViewContainer* view,
                              ControlMapClient* client)
{
    container = view;

    menu =
        new COptionMenu(menuRect, controlListener, kLearnMenuTag, BitmapManager::getBitmap(kLearnMenuPicture),
                        BitmapManager::getBitmap(kLearnMenuClickedPicture), kLearnMenuStyle);
    setTooltip(menu, kControlLearnMenuTooltip);
    menu->setFont(kNormalFontSmall);
    menu->setFontColor(kLearnMenuFontColour);
    createLearnMenu(client);
    container->addView(menu);

    learnButton = new COnOffButton(buttonRect, controlListener, kLearnButtonTag,
                                   BitmapManager::getBitmap(kLearnButtonPicture), 0);
    setTooltip(learnButton, kControlLearnButtonTooltip);
    // A toolbar built again while learning shows it.
    if (client != nullptr)
        learnButton->setValue(client->learnMode.load() ? 1.0f : 0.0f);
    container->addView(learnButton);
}

// Rebuilds the whole menu from the client's present state, so it has to run after anything that
// changes the configurations or which one is current. Does nothing before create.
void LearnMenuSupport::createLearnMenu(ControlMapClient* client)
{
    if (menu == nullptr)
        return;
    menu->removeAllEntry();
    menu->setCurrent(-1);
    menu->addEntry(kControlNewConfigMenuEntry, kNewConfigIndex);
    menu->addEntry(kControlSaveConfigAsMenuEntry, kSaveConfigAsIndex);
    menu->addEntry(kControlDeleteCurrentConfigMenuEntry, kDeleteCurrentConfigIndex);
    // Takes index 3, which is why configurations start at kFirstConfigIndex, 4. Another entry
    // above this point would shift them and break processMenu's decoding.
    menu->addSeparator();
    if (client != nullptr)
        for (const juce::String& name : client->getConfigNames())
        {
            // When the current configuration is not among the stored ones, no entry gets a check
            // mark.
            const bool current = client->isCurrent(client->getControlMap(name));
            menu->addEntry(name.toRawUTF8(), -1, current ? CMenuItem::kChecked : CMenuItem::kNoFlags);
        }
    menu->setDirty();
}

// Keeps the client's flag and the button's picture in step, also when the menu, not the button,
// changes the mode. Either side may be missing.
void LearnMenuSupport::setLearnMode(ControlMapClient* client, bool on)
{
    if (client != nullptr)
        client->learnMode.store(on);
    if (learnButton != nullptr)
    {
        learnButton->setValue(on ? 1.0f : 0.0f);
        learnButton->setDirty();
    }
}

void LearnMenuSupport::process(CControl* control, ControlMapClient* client)
{
    if (control == nullptr)
        return;
    switch (control->getTag())
    {
    case kLearnButtonTag:
    {
        // The client's flag decides the new state, not the value the click left in the button;
        // setLearnMode then overwrites that value.
        const bool wasOn = client != nullptr && client->learnMode.load();
        // Only leaving learn mode closes the window, and the listener is told while the flag is
        // still set.
        if (wasOn && listener != nullptr)
            listener->closeLearnWindow();
        setLearnMode(client, !wasOn);
        createLearnMenu(client);
        break;
    }
    case kLearnMenuTag:
        processMenu(client);
        break;
    default:
        break;
    }
}

// Turns the menu's value into a command. With two configurations "a" and "b", 0 to 2 are the
// commands, 4 is "a" and 5 is "b". The separator's 3 and a dismissal's -1 match no branch and lead
// only to the rebuild.
void LearnMenuSupport::processMenu(ControlMapClient* client)
{
    if (menu == nullptr || client == nullptr)
        return;
    const long index = static_cast<long>(menu->getValue());
    if (index == kNewConfigIndex || index == kSaveConfigAsIndex)
        newConfig(client, index == kSaveConfigAsIndex);
    else if (index == kDeleteCurrentConfigIndex)
        deleteCurrentConfig(client);
    else if (index >= kFirstConfigIndex)
    {
        // The client loads by name, so the index is turned back into the entry's title. If
        // getEntry fails, learn mode and the current configuration stay as they are.
        char title[256] = {};
        if (menu->getEntry(index, title))
        {
            setLearnMode(client, false);
            client->load(juce::String::fromUTF8(title));
        }
    }
    // With real dialogs this runs while the question is still open, so the answer's callback
    // rebuilds the menu again once the change is made.
    createLearnMenu(client);
}

void LearnMenuSupport::learnSaveAs(std::function<void(bool saved, const juce::String& name)> done)
{
    if (listener != nullptr)
        listener->closeLearnWindow();
    // With a hook, done has finished before keep is even called, and keep receives null.
    keep(learn::askName({kNameTitle, kNameMessage}, kProposedName, guarded(std::move(done))));
}

// The guard covers this object only; the client is captured as a plain pointer and has to outlive
// an open prompt.
void LearnMenuSupport::newConfig(ControlMapClient* client, bool copyCurrent)
{
    learnSaveAs(
        [this, client, copyCurrent](bool saved, const juce::String& name)
        {
            if (!saved)
                return;
            // The callback may run from JUCE's message loop, with no caller of ours above it to
            // catch these, so refused names become an error message here. Copying onto an existing
            // name is refused, while creating over one empties it.
            try
            {
                if (copyCurrent)
                    client->duplicate(name);
                else
                    client->create(name);
            }
            catch (const ControlMapAlreadyExists& e)
            {
                showError(e.what());
            }
            catch (const ControlMapInvalidName& e)
            {
                showError(e.what());
            }
            createLearnMenu(client);
        });
}

// Asks only when another configuration would remain. A count of 1 gets the explanation instead;
// with no configurations, or several but none current, nothing is shown.
void LearnMenuSupport::deleteCurrentConfig(ControlMapClient* client)
{
    const int count = client->getConfigCount();
    const ControlMap* current = client->getCurrent();
    if (count > 1 && current != nullptr)
    {
        const juce::String name = current->getName();
        const learn::DialogText text{"Remove " + name + "?", "Are you sure you want to remove " + name + "?"};
        keep(learn::askYesNo(text, guarded(
                                       [this, client](bool yes)
                                       {
                                           if (!yes)
                                               return;
                                           try
                                           {
                                               client->remove();
                                           }
                                           catch (const ControlMapNotFound& e)
                                           {
                                               // Reached when the current configuration was never
                                               // stored, for example after loading an unknown name.
                                               showError(e.what());
                                           }
                                           createLearnMenu(client);
                                       })));
    }
    else if (count == 1)
        learn::showMessage(
            {"Cannot remove the last configuration", "There must be one configuration at least"});
}

// The text is copied into a juce::String before the dialog opens, so it may outlive the exception
// it came from.
void LearnMenuSupport::showError(const char* message)
{
    learn::showMessage({kErrorTitle, juce::String::fromUTF8(message)});
}
