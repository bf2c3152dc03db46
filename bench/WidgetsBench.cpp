// Widget core costs: a whole 1008 x 587 panel of simple widgets updated into the offscreen
// picture, one widget's update in it, and loading a set of pictures into the cache.
#include "BitmapManager.h"
#include "ResourceFolder.h"
#include "TestWidgets.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace widgettest;

namespace
{
constexpr int kPanelWidth = 1008;
constexpr int kPanelHeight = 587;
constexpr int kCell = 42; // a widget of 36 px every 42 px: 24 x 13 widgets

struct FrontPanel
{
    FrontPanel()
    {
        panel.setBounds(0, 0, kPanelWidth, kPanelHeight);
        // Only whole cells are laid out. The last row starts at y = 504, since one more would end
        // at 588, past 587, so the bottom 41 pixels hold no box and the grid has 312 boxes.
        for (int y = 0; y + kCell <= kPanelHeight; y += kCell)
            for (int x = 0; x + kCell <= kPanelWidth; x += kCell)
            {
                // The mask wraps the sum into a byte: x = 252 and y = 42 give 294, kept as 38.
                const auto shade = static_cast<unsigned char>((x + y) & 255);
                auto* box = new Box(CColor{shade, 80, static_cast<unsigned char>(255 - shade), 255});
                box->setBounds(x + 3, y + 3, kCell - 6, kCell - 6);
                panel.addComponent(box);
                boxes.push_back(box);
            }
        // Settling here, before a benchmark's loop starts, keeps the cost of the set-up out of the
        // measured times.
        settle(panel, offscreen);
    }

    void update()
    {
        CRect painted(-1, -1, -1, -1);
        panel.update(&offscreen, 0, 0, painted);
        benchmark::DoNotOptimize(painted);
    }

    COffscreenContext offscreen{nullptr, kPanelWidth, kPanelHeight, kBlackCColor};
    ColourPanel panel{CColor{40, 40, 44, 255}};
    std::vector<Box*> boxes;
};

void BM_FullPanelUpdate(benchmark::State& state)
{
    FrontPanel front;
    for (auto _ : state)
    {
        front.panel.repaint();
        front.update();
    }
    state.counters["widgets"] = static_cast<double>(front.boxes.size());
}
BENCHMARK(BM_FullPanelUpdate)->Unit(benchmark::kMicrosecond);

void BM_EveryWidgetOutOfDate(benchmark::State& state)
{
    FrontPanel front;
    for (auto _ : state)
    {
        // The 312 repaint calls are inside the timed loop, so the result is marking and updating
        // together.
        for (Box* box : front.boxes)
            box->repaint();
        front.update();
    }
}
BENCHMARK(BM_EveryWidgetOutOfDate)->Unit(benchmark::kMicrosecond);

void BM_OneWidgetUpdate(benchmark::State& state)
{
    FrontPanel front;
    // Index 156 is row 6, column 12: a box near the middle, with its corner at (507, 255).
    Box* one = front.boxes[front.boxes.size() / 2];
    for (auto _ : state)
    {
        one->repaint();
        front.update();
    }
}
BENCHMARK(BM_OneWidgetUpdate)->Unit(benchmark::kMicrosecond);

void BM_UpToDatePanelUpdate(benchmark::State& state)
{
    // No repaint is asked for between passes, so this is the base cost to hold the other update
    // results against.
    FrontPanel front;
    for (auto _ : state)
        front.update();
}
BENCHMARK(BM_UpToDatePanelUpdate)->Unit(benchmark::kMicrosecond);

// Twelve pictures the size of the editor's backgrounds and strips, loaded into an empty cache.
void BM_LoadBitmaps(benchmark::State& state)
{
    ResourceFolder resources;
    constexpr int kPictures = 12;
    for (int id = 0; id < kPictures; ++id)
        resources.write(1001 + id, id < 4 ? 1008 : 64, id < 4 ? 600 : 64 * 50, juce::Colour(40, 40, 44),
                        juce::Colour(200, 200, 200));
    for (auto _ : state)
    {
        // Without this, passes after the first could find the pictures in the cache and skip the
        // files. It is timed along with the loads.
        BitmapManager::forgetAll();
        for (int id = 0; id < kPictures; ++id)
            benchmark::DoNotOptimize(BitmapManager::getBitmap(1001 + id)->getWidth());
    }
    // The cache outlives this function, so it is emptied again for whatever runs next.
    BitmapManager::forgetAll();
}
BENCHMARK(BM_LoadBitmaps)->Unit(benchmark::kMillisecond);
} // namespace
