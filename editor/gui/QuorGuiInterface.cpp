// QuorGuiInterface: voice-edit flags, push routing, and the notices and commands it forwards.
#include "QuorGuiInterface.h"

#include "ParamIds.h"

#include <thread>

// Filters values and highlights pushed under per-voice ids down to the shared voice-independent
// receptors, and sends notices and panel commands on. A push splits its id into local index,
// voice, kind and base; an edited voice, or no voice, lets it through to the base class's fan-out,
// while the line and preset listeners hear of a value either way. Value pushes are counted in two
// phases, so that the GUI thread can change a listener and wait until the old one is out of use.
QuorGuiInterface::QuorGuiInterface()
{
    for (int v = 0; v < kNbVoices; ++v)
        mEditing[v].store(v == 0, std::memory_order_relaxed);
    registerBridge();
}

QuorGuiInterface::~QuorGuiInterface()
{
    // A push already inside finishes before the listeners' owner may assume it is done.
    waitForPushes();
    unregisterBridge();
}

void QuorGuiInterface::setVoiceListener(QuorVoiceEditListener* listener)
{
    // No wait is needed here: this listener is called from setVoiceEdit alone, on the GUI thread.
    mVoiceListener.store(listener, std::memory_order_seq_cst);
}

void QuorGuiInterface::setLineListener(QuorLineChangeListener* listener)
{
    mLineListener.store(listener, std::memory_order_seq_cst);
    waitForPushes();
}

void QuorGuiInterface::setPresetModifListener(QuorPresetModifListener* listener)
{
    mPresetListener.store(listener, std::memory_order_seq_cst);
    waitForPushes();
}

void QuorGuiInterface::setVoiceEdit(int voice, bool editing)
{
    if (voice < 0 || voice >= kNbVoices)
        return;
    mEditing[voice].store(editing, std::memory_order_relaxed);
    // Told after the flag is stored, so the count includes this change: with voice 0 edited,
    // switching voice 3 on gives 2 and so true.
    if (QuorVoiceEditListener* listener = mVoiceListener.load(std::memory_order_seq_cst))
        listener->editingVoiceChanged(numVoiceEditing() > 1);
}

bool QuorGuiInterface::isVoiceEditing(int voice) const
{
    return voice >= 0 && voice < kNbVoices && mEditing[voice].load(std::memory_order_relaxed);
}

int QuorGuiInterface::numVoiceEditing() const
{
    int n = 0;
    for (const auto& flag : mEditing)
        n += flag.load(std::memory_order_relaxed) ? 1 : 0;
    return n;
}

void QuorGuiInterface::presetModified()
{
    if (QuorPresetModifListener* listener = mPresetListener.load(std::memory_order_seq_cst))
        listener->presetModified();
}

void QuorGuiInterface::presetClean()
{
    if (QuorPresetModifListener* listener = mPresetListener.load(std::memory_order_seq_cst))
        listener->presetClean();
}

void QuorGuiInterface::showAbout()
{
    if (QuorPanelInterface* panel = getPanel())
        panel->showAbout();
}

void QuorGuiInterface::hideAbout()
{
    if (QuorPanelInterface* panel = getPanel())
        panel->hideAbout();
}

void QuorGuiInterface::setPage(int page)
{
    if (QuorPanelInterface* panel = getPanel())
        panel->setPage(page, true);
}

bool QuorGuiInterface::routes(long voice) const
{
    // A racing setVoiceEdit may be seen either way; the next push puts the receptor right.
    return voice < 0 || (voice < kNbVoices && mEditing[voice].load(std::memory_order_relaxed));
}

void QuorGuiInterface::setParameter(int id, float value)
{
    // A highlight request that comes in as a value is still only a highlight.
    if (id >= ParamIds::kHighlightOffset)
    {
        setHighlight(id - ParamIds::kHighlightOffset, value);
        return;
    }

    // The push is counted before a listener is loaded, and the GUI thread swaps a listener before
    // it reads the counters. In sequentially consistent order, either the wait sees this push or
    // the push sees the new listener.
    const unsigned phase = mPushPhase.load(std::memory_order_seq_cst) & 1u;
    mPushers[phase].fetch_add(1, std::memory_order_seq_cst);

    long local = 0, voice = 0, kind = 0, base = 0;
    TransformIndexMultiToIndexVoix(id, local, voice, kind, base);
    if (routes(voice))
        GuiInterface::setParameter(static_cast<int>(local + base), value);

    if (QuorLineChangeListener* listener = mLineListener.load(std::memory_order_seq_cst))
    {
        int line = -1;
        if (kind == ParamIds::kKindVoice && local >= 0 && local < 48)
            line = local < 24 ? 0 : 1;
        else if (kind == ParamIds::kKindVoiceExtra && local >= 0 && local < 20)
            line = local < 10 ? 0 : 1;
        if (line >= 0)
            listener->lineChanged(line);
    }
    if (QuorPresetModifListener* listener = mPresetListener.load(std::memory_order_seq_cst))
        listener->presetModified();

    mPushers[phase].fetch_sub(1, std::memory_order_release);
}

// No listener is called from here, so a highlight does not mark the preset modified and needs no
// push count.
void QuorGuiInterface::setHighlight(int id, float level)
{
    long local = 0, voice = 0, kind = 0, base = 0;
    TransformIndexMultiToIndexVoix(id, local, voice, kind, base);
    if (routes(voice))
        GuiInterface::setHighlight(static_cast<int>(local + base), level);
}

// Must not be reached from inside a listener's push callback: the push would wait for its own
// count to drop to zero.
void QuorGuiInterface::waitForPushes()
{
    // Two flips, so that a steady stream of pushes cannot keep the GUI thread waiting.
    for (int pass = 0; pass < 2; ++pass)
    {
        const unsigned old = mPushPhase.fetch_xor(1u, std::memory_order_seq_cst) & 1u;
        while (mPushers[old].load(std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
    }
}
