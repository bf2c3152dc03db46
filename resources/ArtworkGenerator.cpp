// quorx-artwork-gen: draws every panel picture of the table into one or more folders.
// Rebuild the pictures with: cmake --build <build dir> --target quorx-artwork
//   quorx-artwork-gen <font folder> <output folder>...
#include "Artwork.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s <font folder> <output folder>...\n", argv[0]);
        return 2;
    }
    int status = 0;
    {
        Artwork::Fonts fonts;
        std::string error;
        std::vector<juce::File> folders;
        for (int i = 2; i < argc; ++i)
            folders.push_back(juce::File::getCurrentWorkingDirectory().getChildFile(argv[i]));
        if (!fonts.load(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]), error) ||
            !Artwork::writeAll(folders, fonts, error))
        {
            std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
            status = 1;
        }
        else
            std::printf("%s: %d pictures into %d folder(s)\n", argv[0], (int)Artwork::pictures().size,
                        argc - 2);
    }
    juce::DeletedAtShutdown::deleteAll(); // the font list JUCE keeps
    return status;
}
