#include "SliderExt.h"

#include <iomanip>
#include <locale>
#include <sstream>

juce::String SliderExt::getTextFromValue(double v)
{
    // "%1.2f" in the C locale: a host may have switched the process to a comma-decimal one, and
    // the slider's text reading takes a point.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(2) << v;
    return juce::String(text.str());
}
