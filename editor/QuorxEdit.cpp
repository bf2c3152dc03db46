// QuorxEdit: the editor object; records notes and program changes for the next idle.
#include "QuorxEdit.h"

#include <cstddef>

QuorxEdit::QuorxEdit(AudioEffect* effect) : AEffGUIEditor(effect)
{
    rect.top = 0;
    rect.left = 0;
    rect.bottom = kHeight;
    rect.right = kWidth;
}

QuorxEdit::~QuorxEdit() = default;

bool QuorxEdit::open(void* ptr)
{
    // No window yet: the host keeps its own empty one.
    AEffGUIEditor::open(ptr);
    return false;
}

void QuorxEdit::close()
{
    AEffGUIEditor::close();
}

void QuorxEdit::idle()
{
    mProgramChanged.store(false, std::memory_order_relaxed);
}

void QuorxEdit::setParameter(VstInt32 /*id*/, float /*value*/)
{
    // Nothing to do while the window is closed.
}

void QuorxEdit::sendNoteOn(int note)
{
    if (note >= 0 && note < kNbKeys)
        mKeys[static_cast<std::size_t>(note)].store(true, std::memory_order_relaxed);
}

void QuorxEdit::sendNoteOff(int note)
{
    if (note == -1)
    {
        for (auto& key : mKeys)
            key.store(false, std::memory_order_relaxed);
    }
    else if (note >= 0 && note < kNbKeys)
    {
        mKeys[static_cast<std::size_t>(note)].store(false, std::memory_order_relaxed);
    }
}

void QuorxEdit::programChanged()
{
    mProgramChanged.store(true, std::memory_order_relaxed);
}

void QuorxEdit::closeSoundMap() {}

bool QuorxEdit::isKeyDown(int note) const
{
    return note >= 0 && note < kNbKeys &&
           mKeys[static_cast<std::size_t>(note)].load(std::memory_order_relaxed);
}
