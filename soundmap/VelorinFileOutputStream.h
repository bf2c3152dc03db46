// VelorinFileOutputStream: a JUCE output stream over an open file access object (not owned).
#pragma once

#include <juce_core/juce_core.h>

class CCPFileIO;

class VelorinFileOutputStream : public juce::OutputStream
{
  public:
    explicit VelorinFileOutputStream(CCPFileIO* file) : mFile(file) {}

    void flush() override;
    // The file object has no write position: it answers its read position query, or -1.
    juce::int64 getPosition() override;
    bool setPosition(juce::int64) override { return false; }
    bool write(const void* data, size_t count) override;

  private:
    CCPFileIO* mFile;
};
