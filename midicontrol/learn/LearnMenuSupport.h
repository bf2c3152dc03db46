// LearnMenuSupport: the toolbar's MIDI learn button and configuration menu, and the commands of
// the menu (new, copy, delete and choose a configuration).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class CControl;
class CControlListener;
class COnOffButton;
class COptionMenu;
class CViewContainer;
class ControlMapClient;
struct CRect;

class LearnMenuSupportListener
{
  public:
    virtual void closeLearnWindow() = 0;

  protected:
    ~LearnMenuSupportListener() = default;
};

// GUI thread. The dialogs never block: a command that asks something finishes when the answer
// comes, and is dropped when this object has gone by then.
class LearnMenuSupport
{
  public:
    static constexpr long kLearnButtonTag = 99000;
    static constexpr long kLearnMenuTag = 99001;
    static constexpr int kLearnMenuPicture = 99100;
    static constexpr int kLearnMenuClickedPicture = 99101;
    static constexpr int kLearnButtonPicture = 99102;
    // No text, entries with their own check marks.
    static constexpr long kLearnMenuStyle = 3073;

    static constexpr long kNewConfigIndex = 0;
    static constexpr long kSaveConfigAsIndex = 1;
    static constexpr long kDeleteCurrentConfigIndex = 2;
    static constexpr long kFirstConfigIndex = 4;

    static constexpr const char* kControlNewConfigMenuEntry = "New Config";
    static constexpr const char* kControlSaveConfigAsMenuEntry = "Save Config As";
    static constexpr const char* kControlDeleteCurrentConfigMenuEntry = "Delete Current Config";
    static constexpr const char* kControlLearnButtonTooltip = "Learn MIDI assignment";
    static constexpr const char* kControlLearnMenuTooltip = "MIDI assignment menu";
    static constexpr const char* kErrorTitle = "Error";
    static constexpr const char* kNameTitle = "New configuration name";
    static constexpr const char* kNameMessage = "Please enter the name of the configuration being saved";
    static constexpr const char* kProposedName = "New Config";

    explicit LearnMenuSupport(LearnMenuSupportListener* listener);
    ~LearnMenuSupport();
    LearnMenuSupport(const LearnMenuSupport&) = delete;
    LearnMenuSupport& operator=(const LearnMenuSupport&) = delete;

    void create(const CRect& menuRect, const CRect& buttonRect, CControlListener* controlListener,
                CViewContainer* container, ControlMapClient* client);
    void process(CControl* control, ControlMapClient* client);
    void createLearnMenu(ControlMapClient* client);
    // Closes the learn window and asks for a name ("New Config" proposed); done gets true and the
    // name when "Save" ended the prompt. Never after this object has gone.
    void learnSaveAs(std::function<void(bool saved, const juce::String& name)> done);

    COptionMenu* getMenu() const { return menu; }
    COnOffButton* getLearnButton() const { return learnButton; }
    CViewContainer* getContainer() const { return container; }

  private:
    void processMenu(ControlMapClient* client);
    void newConfig(ControlMapClient* client, bool copyCurrent);
    void deleteCurrentConfig(ControlMapClient* client);
    void setLearnMode(ControlMapClient* client, bool on);
    static void showError(const char* message);
    // Runs call only while this object lives.
    template <class Call> auto guarded(Call call);
    void keep(juce::Component* dialog);

    COptionMenu* menu = nullptr;
    COnOffButton* learnButton = nullptr;
    CViewContainer* container = nullptr;
    LearnMenuSupportListener* listener;
    std::shared_ptr<LearnMenuSupport*> alive;
    std::vector<juce::Component::SafePointer<juce::Component>> dialogs;
};
