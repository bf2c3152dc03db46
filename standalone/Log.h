// Diagnostic lines on standard error: "<level>: [<context>] <message>".
#pragma once

#include <juce_core/juce_core.h>

namespace standalone
{
enum LogLevel
{
    kLogInfo = 0,
    kLogWarning = 1,
    kLogError = 2
};

juce::String formatLogLine(int level, const juce::String& context, const juce::String& message);
void logMessage(int level, const juce::String& context, const juce::String& message);
} // namespace standalone
