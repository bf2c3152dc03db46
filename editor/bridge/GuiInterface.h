// GuiInterface: the instrument's view of the GUI: the registry of the widgets showing each parameter
// id, through which a changed value or a highlight reaches all of them.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <vector>

class AParameterReceptor;
class InstrumentInterface;
class ASliderStyle;
class AKnobStyle;
class ASwitchStyle;
class ACableConnectorStyle;
class AButtonStyle;
class ADisplayStyle;
class AChoiceStyle;

// Registration and removal run on the GUI thread. The fan-outs run on any thread, the audio thread
// included: they read a published, immutable snapshot of the registry and never wait or allocate.
// A change publishes a new snapshot and then waits (on the GUI thread) until no fan-out can still
// be walking the old one, so a receptor is never called after its removal has returned.
class GuiInterface
{
  public:
    GuiInterface();
    GuiInterface(const GuiInterface&) = delete;
    GuiInterface& operator=(const GuiInterface&) = delete;

    // Fill the matching style list; empty here (this instrument's widgets use static tables).
    virtual void makeSliderStyles() {}
    virtual void makeKnobStyles() {}
    virtual void makeSwitchStyles() {}
    virtual void makeConnectorStyles() {}
    virtual void makeButtonStyles() {}
    virtual void makeDisplayStyles() {}
    virtual void makeChoiceStyles() {}

    // Receptors are not touched: they are not owned.
    virtual ~GuiInterface();

    virtual void setInstrumentInterface(InstrumentInterface* instrument) { mInstrument = instrument; }
    virtual InstrumentInterface* getInstrumentInterface() { return mInstrument; }

    // Fan-out to the receptors of id, in the order they registered; any thread.
    virtual void setParameter(int id, float value);
    virtual void setIntParameter(int id, int value);
    virtual void setHighlight(int id, float level);

    // The style at index, making the list first when it is empty; null outside the list.
    virtual ASliderStyle* GetSliderStyle(int index);
    virtual AKnobStyle* GetKnobStyle(int index);
    virtual ASwitchStyle* GetSwitchStyle(int index);
    virtual ACableConnectorStyle* GetConnectorStyle(int index);
    virtual AButtonStyle* GetButtonStyle(int index);
    virtual ADisplayStyle* GetDisplayStyle(int index);
    virtual AChoiceStyle* GetChoiceStyle(int index);

    // GUI thread. Inserted after every receptor already under id; the same pair may come twice.
    void addParameterListener(int id, AParameterReceptor* receptor);
    // GUI thread. Erases the first matching pair only; an absent pair changes nothing.
    void removeParameterListener(int id, AParameterReceptor* receptor);

    // GUI thread: entries registered under id.
    std::size_t getListenerCount(int id) const { return mRegistry.count(id); }

  protected:
    // Owned records; shared_ptr so that the list is declared with the style classes incomplete.
    template <class Style> using StyleList = std::vector<std::shared_ptr<Style>>;

    StyleList<ASliderStyle> mSliderStyles;
    StyleList<AKnobStyle> mKnobStyles;
    StyleList<ASwitchStyle> mSwitchStyles;
    StyleList<ACableConnectorStyle> mConnectorStyles;
    StyleList<AButtonStyle> mButtonStyles;
    StyleList<ADisplayStyle> mDisplayStyles;
    StyleList<AChoiceStyle> mChoiceStyles;

  private:
    struct Entry
    {
        int id;
        AParameterReceptor* receptor;
    };
    // Immutable once published: entries sorted by id, registration order among equal ids.
    struct Snapshot
    {
        std::size_t count = 0;
        std::unique_ptr<Entry[]> entries;
    };

    template <class Call> void fanOut(int id, Call&& call);
    void publish();
    void waitForReaders();

    std::multimap<int, AParameterReceptor*> mRegistry; // GUI thread only
    InstrumentInterface* mInstrument = nullptr;

    std::atomic<const Snapshot*> mSnapshot{nullptr};
    // Fan-outs in flight, counted under the phase they started in; a change flips the phase
    // twice and waits for each counter to drain, so a steady stream of pushes cannot starve it.
    std::atomic<unsigned> mPhase{0};
    std::atomic<int> mReaders[2] = {};
};
