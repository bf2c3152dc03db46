// QuorxEdit: the instrument's editor object. It lives as long as the instrument and builds its
// window each time the host opens it; between openings it only records what it is told.
#pragma once

#include "IQuorxEdit.h"
#include "aeffguieditor.h"

#include <array>
#include <atomic>

class QuorxEdit : public AEffGUIEditor, public IQuorxEdit
{
  public:
    static constexpr short kWidth = 980; // pixels
    static constexpr short kHeight = 640;

    explicit QuorxEdit(AudioEffect* effect);
    ~QuorxEdit() override;

    bool open(void* ptr) override;
    void close() override;
    void idle() override;

    VstInt32 mouse(VstInt32 x, VstInt32 y) override { return 0; }
    VstInt32 mouseEx(VstInt32 x, VstInt32 y, VstInt32 button) override { return 0; }
    bool onWheel(float distance) override { return false; }

    // The instrument's push of every change of the current program; id + 100000 asks for a highlight.
    void setParameter(VstInt32 id, float value) override;

    void sendNoteOn(int note) override;
    void sendNoteOff(int note) override;
    void programChanged() override;
    void closeSoundMap() override;

    // What the keyboard display and the preset menus will show at the next idle.
    bool isKeyDown(int note) const;
    bool isProgramChangePending() const { return mProgramChanged.load(std::memory_order_relaxed); }

  private:
    static constexpr int kNbKeys = 128;
    std::array<std::atomic<bool>, kNbKeys> mKeys{};
    std::atomic<bool> mProgramChanged{false};
};
