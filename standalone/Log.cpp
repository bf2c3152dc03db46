// Diagnostic lines of the standalone application.
#include "Log.h"

namespace standalone
{
// Builds one text line from a level, a context and a message, and passes it to JUCE's debug
// output, adding no filter by level.
juce::String formatLogLine(int level, const juce::String& context, const juce::String& message)
{
    // Stays in place for a level outside the enum.
    const char* prefix = "unknown: ";
    switch (level)
    {
    case kLogInfo: prefix = "info: "; break;
    case kLogWarning: prefix = "warning: "; break;
    case kLogError: prefix = "error: "; break;
    default: break;
    }
    return juce::String(prefix) + "[" + context + "] " + message;
}

void logMessage(int level, const juce::String& context, const juce::String& message)
{
    juce::Logger::outputDebugString(formatLogLine(level, context, message));
}
} // namespace standalone
