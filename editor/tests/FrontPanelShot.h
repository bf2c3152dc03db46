// The whole front panel drawn headless, as the editor shows it: the page background with its
// toolbar band, and the root panel with every section below the band.
#pragma once

#include "FrontPanelTestKit.h"
#include "QuorAboutWindow.h"
#include "QuorPanel.h"

namespace frontpanel
{
struct Shot
{
    enum class Mode
    {
        multi,
        single
    };

    // page 0 (full) or 1 (compact); about: with the about window shown (full page only).
    static juce::Image render(Bridges& b, int page, Mode mode, bool about, bool trapOpen = false)
    {
        b.quor.values[2089] = mode == Mode::single ? 1.0f : 0.0f;
        b.quor.values[2088] = trapOpen ? 1.0f : 0.0f;
        QuorPanel root(nullptr, &b.instrument, &b.gui, page);
        root.setBounds(0, 0, QuorPanel::kWidth, QuorPanel::kHeight);
        root.setPage(page, false);
        if (about)
            root.showAbout();
        // A few idles: the sections read what the pushes marked, the door settles.
        for (int i = 0; i < 8; ++i)
            root.idle();
        const int height = page == 0 ? 608 : 329;
        COffscreenContext screen(nullptr, QuorPanel::kWidth, height, kBlackCColor);
        // The toolbar band is the background's own top rows (the toolbar itself is not drawn here).
        if (CBitmap* back = root.getBackground())
        {
            CRect band(0, 0, QuorPanel::kWidth, QuorPanel::kBandHeight);
            back->draw(&screen, band, CPoint(0, 0));
        }
        CRect area(0, QuorPanel::kBandHeight, QuorPanel::kWidth, height);
        screen.setClipRect(area);
        root.paint(&screen, 0, QuorPanel::kBandHeight);
        if (about)
            root.hideAbout();
        return screen.getImage().createCopy();
    }
};
} // namespace frontpanel
