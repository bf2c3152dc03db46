// The artwork generator's pictures written into a temporary folder and made the view kit's
// resource folder, with the picture cache emptied before and after. Needs QUORX_ARTWORK_FONT_DIR.
#pragma once

#include "Artwork.h"
#include "BitmapManager.h"
#include "cbitmap.h"

#include <juce_core/juce_core.h>

#include <string>

namespace widgettest
{
class GeneratedPictures
{
  public:
    // folderPrefix names the temporary folder, so a test's leftovers show whose they are.
    explicit GeneratedPictures(const char* folderPrefix)
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile(folderPrefix, ""))
    {
        folder.createDirectory();
        std::string error;
        loaded = fonts.load(juce::File(QUORX_ARTWORK_FONT_DIR), error);
        for (const Artwork::Picture& p : Artwork::pictures())
        {
            juce::MemoryBlock png;
            if (!Artwork::encode(Artwork::render(p, fonts), png))
                loaded = false;
            folder.getChildFile(Artwork::fileName(p.id)).replaceWithData(png.getData(), png.getSize());
        }
        BitmapManager::forgetAll();
        CBitmap::setResourceFolder(folder.getFullPathName().toRawUTF8());
    }
    ~GeneratedPictures()
    {
        BitmapManager::forgetAll();
        CBitmap::setResourceFolder("");
        folder.deleteRecursively();
    }
    GeneratedPictures(const GeneratedPictures&) = delete;
    GeneratedPictures& operator=(const GeneratedPictures&) = delete;

    bool loaded = false;
    Artwork::Fonts fonts;

  private:
    juce::File folder;
};
} // namespace widgettest
