// JUCE's GUI toolkit for the headless component tests: the test's main thread is the message
// thread; components are painted into images, no display is opened.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace soundmap_test
{
class JuceGuiEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { mJuce.reset(); }

  private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
};

inline ::testing::Environment* const kJuceGui = ::testing::AddGlobalTestEnvironment(new JuceGuiEnvironment);

// Lets messages posted to the message thread (action messages, modal callbacks) arrive.
inline void dispatchPendingMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

inline juce::Image paintOf(juce::Component& component)
{
    return component.createComponentSnapshot(component.getLocalBounds(), false, 1.0f);
}
} // namespace soundmap_test
