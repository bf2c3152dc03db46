// CMapLookAndFeel: dark grey scheme with light text.
#include "CMapLookAndFeel.h"

const juce::Colour CMapLookAndFeel::kBackColor(41, 43, 42);
const juce::Colour CMapLookAndFeel::kForeColor(220, 224, 223);

CMapLookAndFeel::CMapLookAndFeel() = default;

CMapLookAndFeel::~CMapLookAndFeel() = default;
