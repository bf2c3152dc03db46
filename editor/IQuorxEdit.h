// IQuorxEdit: the editor as the instrument sees it. Called on whatever thread made the change,
// the audio thread included, so implementations only record state and repaint on their idle.
#pragma once

class IQuorxEdit
{
  public:
    // The keyboard display shows a key pressed or released; note -1 releases every key.
    virtual void sendNoteOn(int note) = 0;
    virtual void sendNoteOff(int note) = 0;
    // The preset menus and displays are rebuilt at the next idle.
    virtual void programChanged() = 0;
    // Removes the sound-map window.
    virtual void closeSoundMap() = 0;

  protected:
    ~IQuorxEdit() = default;
};
