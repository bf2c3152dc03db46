// AAssignableComponent: a widget that MIDI learn can assign to a controller instead of editing it.
#pragma once

#include "AComponent.h"

class AAssignableComponent : public AComponent
{
  public:
    explicit AAssignableComponent(bool assignable) : assignable(assignable) {}

    bool isAssignable() const { return assignable; }
    // Whether the last press was followed by a drag (so its release is not a plain click).
    bool hasMoved() const { return moved; }
    // The learn window marks the widget it opened on, so that the release ending that click is
    // not taken as a click on the widget.
    void setMoved(bool state) { moved = state; }

  protected:
    // When true, a click while learn is active assigns the control.
    bool assignable;
    // Cleared by each press, set by a drag.
    bool moved = false;
};
