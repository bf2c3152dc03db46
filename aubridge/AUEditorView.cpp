// The view factories, the view and the editor holder.
#include "AUEditorView.h"

#include "BridgeGui.h"
#include "VstAU.h"

namespace
{
// Builds the editor's view from an audio unit reference and keeps it in step with the plug-in. The
// factory asks the unit for its object address, wraps the instrument in a holder, registers that
// holder with the unit and puts it in a view, whose constructor opens the editor. The view owns
// the holder, and the holder idles the editor from a timer. Resizing and teardown find their views
// by walking the shared list of live views.
bool gIdleInProgress = false;
juce::Array<AudioUnitUIViewClass_1_52_110_qxau*> gLiveViews;

// The product's description of the view factory.
struct QUORXProductDescription
{
    juce::String getProductName() const { return "QUORX2"; }
};

template <class T> AUCocoaUIBase* allocInit()
{
    return new T();
}

const QuorxCocoaClass kBaseClass{"AudioUnitUICreationClass_1_52_110_qxau", "NSObject",
                                 allocInit<AudioUnitUICreationClass_1_52_110_qxau>};
const QuorxCocoaClass kVst2AUClass{"Vst2AUUICreationClass_1_52_110_qxau",
                                   "AudioUnitUICreationClass_1_52_110_qxau",
                                   allocInit<Vst2AUUICreationClass_1_52_110_qxau>};
const QuorxCocoaClass kProductClass{"QUORXUICreationClass", "Vst2AUUICreationClass_1_52_110_qxau",
                                    allocInit<QUORXUICreationClass>};
} // namespace

void registerViewFactoryClasses()
{
    // Superclass first: the second and third records each name the class registered just before
    // them as their superclass.
    QuorxRegisterCocoaClass(&kBaseClass);
    QuorxRegisterCocoaClass(&kVst2AUClass);
    QuorxRegisterCocoaClass(&kProductClass);
}

void unregisterViewFactoryClasses()
{
    // The reverse order, so that no class goes while a registered one still names it as its
    // superclass.
    QuorxUnregisterCocoaClass(&kProductClass);
    QuorxUnregisterCocoaClass(&kVst2AUClass);
    QuorxUnregisterCocoaClass(&kBaseClass);
}

CFStringRef AudioUnitUICreationClass_1_52_110_qxau::description()
{
    return CFStringCreateWithCString(nullptr, "invalid description (internal error)", kCFStringEncodingUTF8);
}

// The unit reference is opaque, so the object behind it is fetched through a property of the
// bridge's own. The result is null when that fails or the unit has no instrument yet. The
// preferred size is ignored; the editor decides.
NSView* Vst2AUUICreationClass_1_52_110_qxau::uiViewForAudioUnit(AudioUnit unit, NSSize)
{
    VstAU* au = nullptr;
    UInt32 size = sizeof(au);
    if (AudioUnitGetProperty(unit, kVstAUProperty_UnitAddress, kAudioUnitScope_Global, 0, &au, &size) !=
            noErr ||
        au == nullptr || au->getInstrument() == nullptr)
        return nullptr;
    auto* holder = new Vst2AUEditorCompHolder(au->getInstrument(), au);
    // Registered before the view exists, because the view's constructor opens the editor, and a
    // resize the plug-in asks for meanwhile is routed through the unit's registered holder.
    au->setEditorHolder(holder);
    auto* view = new AudioUnitUIViewClass_1_52_110_qxau(holder);
    return static_cast<NSView*>(view->autorelease());
}

CFStringRef QUORXUICreationClass::description()
{
    static QUORXProductDescription* product = new QUORXProductDescription();
    return CFStringCreateWithCString(nullptr, product->getProductName().toRawUTF8(), kCFStringEncodingUTF8);
}

AudioUnitUIViewClass_1_52_110_qxau::AudioUnitUIViewClass_1_52_110_qxau(EditorCompHolder* holder)
    : NSView(NSMakeRect(0, 0, holder->getWidth(), holder->getHeight())), mEditorComp(holder)
{
    setHidden(false);
    setPostsFrameChangedNotifications(true);
    // Must come before openEditor(): that ends in resizeEditorView, which finds the view to resize
    // in this list.
    gLiveViews.add(this);
    aubridge::addView(this);
    // Gives the holder its native window inside this view. Without it openEditor() would have no
    // window to hand to the plug-in, and resizeEditorView would return early.
    holder->addToDesktop(0, reinterpret_cast<void*>(nativeHandle()));
    holder->setVisible(true);
    holder->openEditor();
}

AudioUnitUIViewClass_1_52_110_qxau::~AudioUnitUIViewClass_1_52_110_qxau()
{
    deleteEditor();
    gLiveViews.removeFirstMatchingValue(this);
    // Comes last, since with no other unit or view left it shuts JUCE down, and the holder must be
    // deleted before that.
    aubridge::removeView(this);
}

void AudioUnitUIViewClass_1_52_110_qxau::viewDidMoveToWindow()
{
    if (NSWindow* w = window())
    {
        w->setAcceptsMouseMovedEvents(true);
        if (mEditorComp != nullptr)
            if (auto* peer = mEditorComp->getPeer())
                w->makeFirstResponder(reinterpret_cast<std::uintptr_t>(peer->getNativeHandle()));
    }
}

void AudioUnitUIViewClass_1_52_110_qxau::windowDidBecomeKey()
{
    if (mEditorComp != nullptr)
        mEditorComp->toFront(false);
}

void AudioUnitUIViewClass_1_52_110_qxau::deleteEditor()
{
    EditorCompHolder* holder = mEditorComp;
    // Cleared before the delete: the holder's destructor searches the live views for another
    // holder of the unit, and would otherwise find itself.
    mEditorComp = nullptr;
    delete holder;
}

namespace
{
// Another view of the unit still shown takes over its resize requests.
Vst2AUEditorCompHolder* liveHolderOf(VstAU* unit)
{
    for (auto* view : gLiveViews)
        if (auto* holder = dynamic_cast<Vst2AUEditorCompHolder*>(view->editorComp()))
            if (holder->getUnit() == unit)
                return holder;
    return nullptr;
}
} // namespace

void deleteEditorsOfUnit(VstAU* unit)
{
    // Walks a copy, so that a change to the live list while editors are being deleted cannot
    // disturb the loop.
    for (auto* view : juce::Array<AudioUnitUIViewClass_1_52_110_qxau*>(gLiveViews))
        if (auto* holder = dynamic_cast<Vst2AUEditorCompHolder*>(view->editorComp()))
            if (holder->getUnit() == unit)
            {
                // Comes first, so that the holder's destructor does not register another view's
                // holder with a unit that is going.
                holder->forgetUnit();
                view->filterBeingDeleted();
            }
}

void resizeEditorView(juce::Component* component, int width, int height)
{
    if (component == nullptr || component->getPeer() == nullptr)
        return;
    // Only the size changes: a view at (10, 20) asked for 640 by 480 stays at (10, 20), where the
    // host placed it.
    for (auto* view : gLiveViews)
        if (view->editorComp() == component)
            view->setFrame(NSRect{view->frame().origin, NSSize{double(width), double(height)}});
    component->setBounds(0, 0, width, height);
    component->repaint();
    for (auto* view : gLiveViews)
        if (view->editorComp() == component)
            view->setNeedsDisplay(true);
}

Vst2AUEditorCompHolder::Vst2AUEditorCompHolder(VstInstrument* instrument, VstAU* unit)
    : mInstrument(instrument), mUnit(unit)
{
    setOpaque(true);
}

Vst2AUEditorCompHolder::~Vst2AUEditorCompHolder()
{
    // Sent while the native window given to effEditOpen still exists; the component base class
    // takes that down later.
    if (mInstrument != nullptr)
        mInstrument->dispatch(effEditClose);
    deleteAllChildren();
    stopTimer();
    // With views A and then B on one unit, closing B registers A's holder again, while closing A
    // leaves B registered.
    if (mUnit != nullptr && mUnit->getEditorHolder() == this)
        mUnit->setEditorHolder(liveHolderOf(mUnit));
}

bool Vst2AUEditorCompHolder::idleInProgress()
{
    return gIdleInProgress;
}

void Vst2AUEditorCompHolder::openEditor()
{
    if (mInstrument != nullptr)
    {
        mInstrument->dispatch(effEditOpen, 0, 0, getWindowHandle());
        mInstrument->dispatch(effGetProgram);
    }
    updateSize();
    // nextInt(5) yields 0 to 4, so the interval is 18 to 22 ms and several open editors need not
    // tick in step.
    startTimer(18 + juce::Random::getSystemRandom().nextInt(5));
    repaint();
}

void Vst2AUEditorCompHolder::updateSize()
{
    if (mInstrument == nullptr)
        return;
    // The plug-in points this at a rectangle of its own; it stays null if the plug-in does not
    // answer, and the size is then left alone.
    ERect* rect = nullptr;
    mInstrument->dispatch(effEditGetRect, 0, 0, &rect);
    if (rect == nullptr)
        return;
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    setSize(width, height);
    resizeEditorView(this, width, height);
}

void Vst2AUEditorCompHolder::timerCallback()
{
    // If a plug-in runs a message loop inside its idle call, timers can fire again; those ticks
    // are dropped, not nested.
    if (mInstrument == nullptr || gIdleInProgress)
        return;
    // Cleared on every way out: a flag left set would stop the idle of every editor in the process.
    struct Flag
    {
        Flag() { gIdleInProgress = true; }
        ~Flag() { gIdleInProgress = false; }
    } flag;
    try
    {
        mInstrument->dispatch(effEditIdle);
    }
    catch (...)
    {
    }
}

void Vst2AUEditorCompHolder::broughtToFront()
{
    if (mInstrument != nullptr)
        mInstrument->dispatch(effEditTop);
}
