// Product specifics the application framework asks for: the processor factory, the description
// and the toolbar factory.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace standalone
{
class Toolbar;

class AudioProcessorFactory
{
  public:
    virtual ~AudioProcessorFactory() = default;
    // A new processor owned by the caller, or null.
    virtual juce::AudioPluginInstance* createAudioProcessor() = 0;
};

class ProductDescription
{
  public:
    virtual ~ProductDescription() = default;
    virtual juce::String getName() const = 0;
    virtual juce::String getVersionString() const = 0;
    virtual int getVersionNumber() const = 0;
    virtual juce::String getShortName() const = 0; // folder of the settings file
};

class ProductBase
{
  public:
    virtual AudioProcessorFactory* getAudioProcessorFactory() = 0;
    virtual ProductDescription* getProductDescription() = 0;

  protected:
    ~ProductBase() = default;
};

class ToolbarFactory
{
  public:
    virtual ~ToolbarFactory() = default;
    virtual Toolbar* createToolbar() = 0; // owned by the caller
};

class DefaultToolbarFactory : public ToolbarFactory
{
  public:
    Toolbar* createToolbar() override;
};
} // namespace standalone
