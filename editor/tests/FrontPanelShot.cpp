// Draws the whole front panel (full page, multi mode, the matrix open) into a PNG file, headless,
// with the generator's pictures: the README's picture.
#include "FrontPanelShot.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <picture.png>\n", argv[0]);
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    bool ok = false;
    {
        frontpanel::GeneratedPictures pictures;
        if (pictures.loaded)
        {
            frontpanel::Bridges b;
            const juce::Image shot = frontpanel::Shot::render(b, 0, frontpanel::Shot::Mode::multi, false, true);
            ok = frontpanel::writePng(shot, juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
        }
    }
    if (!ok)
        std::fprintf(stderr, "could not draw %s\n", argv[1]);
    return ok ? 0 : 1;
}
