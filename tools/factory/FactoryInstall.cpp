// quorx-factory-install: copies a bundle's factory banks into the product data folder when that
// folder holds no preset library yet (never over a user's files).
//   quorx-factory-install <bundle Resources folder> [<product data folder>]
// Without the second argument the data folder is <root>/Preferences/Quorx2, the root being
// $QUORX_DATA_ROOT, else $XDG_DATA_HOME, else ~/.local/share.
#include "FactoryLibrary.h"
#include "JuceFileIO.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: %s <bundle Resources folder> [<product data folder>]\n", argv[0]);
        return 2;
    }
    const juce::File resources = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    const juce::File data = argc == 3 ? juce::File::getCurrentWorkingDirectory().getChildFile(argv[2])
                                      : CJuceFileIO::GetDataRoot().getChildFile("Preferences/Quorx2");
    switch (FactoryLibrary::InstallFactoryLibraryIfEmpty(resources, data))
    {
    case FactoryLibrary::Result::Installed:
        std::printf("factory library installed into %s\n", data.getFullPathName().toRawUTF8());
        return 0;
    case FactoryLibrary::Result::LibraryPresent:
        std::printf("%s already holds a preset library: left as it is\n", data.getFullPathName().toRawUTF8());
        return 0;
    case FactoryLibrary::Result::NoFactoryBanks:
        std::fprintf(stderr, "%s holds no factory banks\n", resources.getFullPathName().toRawUTF8());
        return 1;
    case FactoryLibrary::Result::Failed:
        break;
    }
    std::fprintf(stderr, "the factory library could not be copied into %s\n",
                 data.getFullPathName().toRawUTF8());
    return 1;
}
