// A temporary resources folder with small "bmp%05d.png" pictures written by JUCE, made the view
// kit's resource folder for the life of the object.
#pragma once

#include "cbitmap.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace widgettest
{
class ResourceFolder
{
  public:
    ResourceFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("quorx-widgets-resources", ""))
    {
        folder.createDirectory();
        CBitmap::setResourceFolder(folder.getFullPathName().toRawUTF8());
    }
    ~ResourceFolder()
    {
        CBitmap::setResourceFolder("");
        folder.deleteRecursively();
    }
    ResourceFolder(const ResourceFolder&) = delete;
    ResourceFolder& operator=(const ResourceFolder&) = delete;

    // Writes picture id: width x height, its left half in left, its right half in right.
    void write(int id, int width, int height, juce::Colour left, juce::Colour right)
    {
        juce::Image image(juce::Image::ARGB, width, height, true);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt(x, y, x < width / 2 ? left : right);
        char name[32];
        std::snprintf(name, sizeof name, "bmp%05d.png", id);
        juce::File file = folder.getChildFile(name);
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat png;
        png.writeImageToStream(image, out);
    }

    std::string path() const { return folder.getFullPathName().toStdString(); }

  private:
    juce::File folder;
};
} // namespace widgettest
