// AControlPopup: name and value texts of a control's parameter.
#include "AControlPopup.h"

#include "AChoice.h"
#include "InstrumentInterface.h"
#include "cdrawcontext.h"

#include <cstdio>
#include <cstring>

namespace
{
// Copies text cut to the buffer; null gives an empty text.
template <std::size_t N> void copyCut(char (&to)[N], const char* text)
{
    if (text == nullptr)
    {
        to[0] = '\0';
        return;
    }
    std::size_t n = std::strlen(text);
    // Leaves room for the terminator: 300 characters going into a 256-character buffer are cut to
    // 255.
    if (n > N - 1)
        n = N - 1;
    std::memcpy(to, text, n);
    to[n] = '\0';
}
} // namespace

AControlPopup::AControlPopup(InstrumentInterface* instrument, long id, long secondId, AChoice* first,
                             AChoice* second)
    : AWindow(instrument, nullptr), instrument(instrument), id(id), secondId(secondId), firstChoice(first),
      secondChoice(second)
{
    // Uses the same test as getLineCount, so the height fits the lines: two end at 2 + 2 * 13 = 28
    // of 30, three at 41 of 43.
    setBounds(0, 0, kWidth, secondId >= 0 ? kHeightTwoIds : kHeight);
}

void AControlPopup::composeTexts()
{
    // Emptied first, so that no text of an earlier call remains when there is no instrument or a
    // line is not used.
    for (auto& line : lines)
        line[0] = '\0';
    if (instrument == nullptr)
        return;
    if (secondId >= 0)
    {
        copyCut(lines[0], instrument->ParamName(id));
        copyCut(lines[1], instrument->ParamToValue(id));
        // The second parameter's name and value share one line, so both are held in fields of
        // their own until they are joined.
        copyCut(secondName, instrument->ParamName(secondId));
        copyCut(secondValue, instrument->ParamToValue(secondId));
        // Two full fields overflow the line: the tail is cut.
        if (std::snprintf(lines[2], kLineSize, "%s : %s (shift + click)", secondName, secondValue) < 0)
            lines[2][0] = '\0';
        return;
    }
    if (firstChoice != nullptr && secondChoice != nullptr)
    {
        char first[kFieldSize];
        // Cut to 255 characters, so even a very long first text leaves part of the line for the
        // second.
        copyCut(first, firstChoice->getStringValue());
        std::snprintf(lines[0], kLineSize, "%s -> %s", first, secondChoice->getStringValue());
    }
    else
        copyCut(lines[0], instrument->ParamName(id));
    copyCut(lines[1], instrument->ParamToValue(id));
}

void AControlPopup::paint(CDrawContext* context, int atX, int atY)
{
    // Read at every paint, which is why valueChanged needs only to ask for a repaint.
    composeTexts();
    const int h = getHeight();
    context->setLineWidth(1);
    context->setLineStyle(kLineSolid);
    context->setFillColor(CColor{224, 208, 160, 255});
    context->setFrameColor(CColor{0, 0, 0, 255});
    context->drawRect(CRect(atX, atY, atX + kWidth - 1, atY + h - 1), kDrawFilledAndStroked);
    context->setFontColor(CColor{0, 0, 0, 255});
    for (int line = 0; line < getLineCount(); ++line)
    {
        context->setFont(kNormalFontSmall, 12, line == 0 ? kBoldFace : kNormalFace);
        // Lines are 13 pixels apart, starting 2 below the top edge: the third begins at atY + 28.
        const int top = atY + 2 + 13 * line;
        context->drawString(lines[line], CRect(atX + 4, top, atX + kWidth - 8, top + 13), false, kLeftText);
    }
}
