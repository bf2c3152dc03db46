// The front panel's drawing against the editor's 33 ms idle period: the first full paint after the
// editor opens (sections built, pictures read from the bundle's files, every widget drawn) and the
// redraw of one idle while a knob is dragged.
#include "AKnob.h"
#include "FrontPanelTestKit.h"
#include "QuorKeyboardPanel.h"
#include "QuorPanel.h"

#include <benchmark/benchmark.h>


namespace
{
frontpanel::GeneratedPictures& pictures()
{
    static frontpanel::GeneratedPictures files;
    return files;
}

// state.range(0): 1 for the first editor of the process, which reads every picture from its file;
// 0 for a later one, which finds them in the process-wide cache.
void BM_FirstPaintAfterOpen(benchmark::State& state)
{
    pictures();
    const bool cold = state.range(0) != 0;
    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            BitmapManager::forgetAll();
            state.ResumeTiming();
        }
        frontpanel::Bridges b;
        QuorPanel root(nullptr, &b.instrument, &b.gui, 0);
        root.setBounds(0, 0, QuorPanel::kWidth, QuorPanel::kHeight);
        root.setPage(0, false);
        COffscreenContext screen(nullptr, QuorPanel::kWidth, 608, kBlackCColor);
        CRect painted(-1, -1, -1, -1);
        root.update(&screen, 0, QuorPanel::kBandHeight, painted);
        benchmark::DoNotOptimize(painted);
    }
}
BENCHMARK(BM_FirstPaintAfterOpen)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_RedrawWhileAKnobIsDragged(benchmark::State& state)
{
    pictures();
    frontpanel::Bridges b;
    QuorPanel root(nullptr, &b.instrument, &b.gui, 0);
    root.setBounds(0, 0, QuorPanel::kWidth, QuorPanel::kHeight);
    root.setPage(0, false);
    COffscreenContext screen(nullptr, QuorPanel::kWidth, 608, kBlackCColor);
    CRect painted(-1, -1, -1, -1);
    root.update(&screen, 0, QuorPanel::kBandHeight, painted);
    // The general level knob of the keyboard panel.
    AKnob* knob = nullptr;
    for (AComponent* c : root.getKeyboardPanel()->getControls())
        if (auto* k = dynamic_cast<AKnob*>(c); k != nullptr && k->getParameterId() == 515)
            knob = k;
    if (knob == nullptr)
    {
        state.SkipWithError("no level knob");
        return;
    }
    knob->mousePressed(13, 13, 2);
    // Between a point below-left and one above-right of the centre: the value moves whether the
    // knob turns linearly or round its centre.
    int step = 0;
    for (auto _ : state)
    {
        const bool low = (step++ & 1) == 0;
        const int frameBefore = knob->getFrame();
        knob->mouseDragged(low ? 3 : 23, low ? 23 : 3);
        root.idle();
        CRect area(-1, -1, -1, -1);
        root.update(&screen, 0, QuorPanel::kBandHeight, area);
        benchmark::DoNotOptimize(area);
        if (knob->getFrame() == frameBefore)
        {
            state.SkipWithError("the drag did not move the knob");
            break;
        }
    }
    knob->mouseReleased(13, 13);
}
BENCHMARK(BM_RedrawWhileAKnobIsDragged)->Unit(benchmark::kMillisecond);
} // namespace
