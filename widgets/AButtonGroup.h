// The radio grouping of buttons (a library class the instrument's panels do not build).
#pragma once

#include "AButton.h"

#include <vector>

class AButtonGroup;

class AButtonGroupListener
{
  public:
    virtual void buttonSelected(AButtonGroup* group, AButton* button) = 0;
    virtual void buttonToggled(AButtonGroup* group, AButton* button) = 0;

  protected:
    ~AButtonGroupListener() = default;
};

// Not a component: it listens to its buttons (not owned) and keeps one of them on.
class AButtonGroup : public AButtonListener
{
  public:
    explicit AButtonGroup(AButtonGroupListener* listener = nullptr) : listener(listener) {}

    void addButton(AButton* button, int id = -1);
    void buttonPressed(AButton* button, int buttons) override;
    void buttonReleased(AButton*) override {}
    void selectButton(int index, bool notify);
    void selectButtonId(int id);
    void setToggleAllowed(bool state) { toggleAllowed = state; }

  private:
    std::vector<AButton*> buttons;
    AButtonGroupListener* listener;
    bool toggleAllowed = true;
};
