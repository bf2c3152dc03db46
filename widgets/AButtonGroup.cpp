// AButtonGroup: selection, the Shift toggle and selection by id.
#include "AButtonGroup.h"

// Makes separate buttons act as one group: each added button reports its presses here, a plain
// press turns it on and the others off, and a Shift press toggles it alone. Statuses are set
// before the listener is told, so it sees the finished state.
void AButtonGroup::addButton(AButton* button, int id)
{
    if (id != -1)
        button->setUserId(id);
    buttons.push_back(button);
    button->setListener(this);
}

void AButtonGroup::buttonPressed(AButton* button, int mouse)
{
    if (toggleAllowed && (mouse & 16) != 0)
    {
        int on = 0;
        for (AButton* b : buttons)
            on += b->getStatus() == 1 ? 1 : 0;
        if (on == 1 && button->getStatus() == 1)
            return; // the only one on stays on
        // With two buttons on, Shift can turn one off; a second attempt counts one and is refused.
        button->setStatus(button->getStatus() == 1 ? 0 : 1);
        if (listener != nullptr)
            listener->buttonToggled(this, button);
        return;
    }
    for (AButton* b : buttons)
        b->setStatus(b == button ? 1 : 0);
    if (listener != nullptr)
        listener->buttonSelected(this, button);
}

void AButtonGroup::selectButton(int index, bool notify)
{
    if (index < 0 || index >= static_cast<int>(buttons.size()))
        return;
    for (AButton* b : buttons)
        b->setStatus(0);
    buttons[static_cast<std::size_t>(index)]->setStatus(1);
    if (notify && listener != nullptr)
        listener->buttonSelected(this, buttons[static_cast<std::size_t>(index)]);
}

void AButtonGroup::selectButtonId(int id)
{
    // Tells no listener; an id that no button has turns them all off.
    for (AButton* b : buttons)
        b->setStatus(b->getUserId() == id ? 1 : 0);
}
