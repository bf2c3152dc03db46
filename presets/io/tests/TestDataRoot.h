// Test helpers: a fresh data root in a temporary folder, and raw file access beside the code under test.
#pragma once

#include "PluginSpecific.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <fstream>
#include <string>

// Points QUORX_DATA_ROOT at a new temporary folder for the fixture's life; the user's folder is never used.
class TestDataRoot
{
  public:
    TestDataRoot()
    {
        char pattern[] = "/tmp/quorx-presets-io-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        root = juce::File(juce::String::fromUTF8(made != nullptr ? made : "/tmp/quorx-presets-io-fallback"));
        root.createDirectory();
        if (const char* previous = std::getenv("QUORX_DATA_ROOT"))
            mPrevious = previous, mHadPrevious = true;
        ::setenv("QUORX_DATA_ROOT", root.getFullPathName().toRawUTF8(), 1);
        product = root.getChildFile("Preferences").getChildFile("Quorx2");
        product.createDirectory();
    }

    ~TestDataRoot()
    {
        if (mHadPrevious)
            ::setenv("QUORX_DATA_ROOT", mPrevious.c_str(), 1);
        else
            ::unsetenv("QUORX_DATA_ROOT");
        root.deleteRecursively();
    }

    TestDataRoot(const TestDataRoot&) = delete;
    TestDataRoot& operator=(const TestDataRoot&) = delete;

    // Raw helpers on paths relative to the product folder.
    void put(const char* relative, const std::string& bytes) const
    {
        const juce::File file = product.getChildFile(relative);
        file.getParentDirectory().createDirectory();
        std::ofstream out(file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    std::string get(const char* relative) const
    {
        juce::MemoryBlock block;
        product.getChildFile(relative).loadFileAsData(block);
        return std::string(static_cast<const char*>(block.getData()), block.getSize());
    }

    bool exists(const char* relative) const { return product.getChildFile(relative).exists(); }

    juce::File root;
    juce::File product;

  private:
    std::string mPrevious;
    bool mHadPrevious = false;
};

// The product constants as the first instance sets them.
inline PluginSpecific MakeProductConstants()
{
    PluginSpecific specific("Quorx2", "QUOR");
    specific.registryKey = "Software\\Velorin\\Quorx2";
    specific.bankFileExtension = ".qvz2";
    specific.bankFileFilter = "Quorx2 Preset File (*.qvz2)|*.qvz2||";
    return specific;
}
