// The drawn check box (a library widget the instrument's panels do not build).
#pragma once

#include "AComponent.h"

class ACheckBox;

class ACheckBoxListener
{
  public:
    virtual void checkBoxChanged(ACheckBox* box, bool value) = 0;

  protected:
    ~ACheckBoxListener() = default;
};

class ACheckBox : public AComponent
{
  public:
    explicit ACheckBox(ACheckBoxListener* listener = nullptr) : listener(listener) {}

    using AComponent::paint;
    void paint(CDrawContext* context, int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool getValue() const { return value; }
    void setValue(bool v);

  private:
    ACheckBoxListener* listener;
    bool value = false;
};
