// AMiniKeyboard and AKeyboardWindow: picking notes and drawing the keys and the range.
#include "AKeyboardWindow.h"

#include "APanel.h"
#include "cdrawcontext.h"

#include <cstdio>

// --- Mini keyboard -------------------------------------------------------------------------------

AMiniKeyboard::AMiniKeyboard(AMiniKeyboardListener* listener) : listener(listener)
{
    // The size is fixed because drawing and picking both count in keys of 9 pixels: 57 x 9 = 513.
    width = kWidth;
    height = kHeight;
}

void AMiniKeyboard::setMinRange(int octave, int step, int sharp)
{
    // The mark is the left edge of the lowest note in the range. Octave 2, step 3 gives 9 x 17 =
    // 153; its sharp gives 159, where paint() starts that black key.
    minMark = whiteWidth * (step + 7 * octave) + sharp * (whiteWidth - 3);
    repaint();
}

void AMiniKeyboard::setMaxRange(int octave, int step, int sharp)
{
    // Here the mark is the right edge of the highest note: octave 2, step 3 gives 9 x 18 = 162,
    // and its sharp 165, the right edge of the black key.
    maxMark = whiteWidth * (step + 7 * octave + 1) + sharp * 3;
    repaint();
}

bool AMiniKeyboard::mousePressed(int px, int py, int buttons)
{
    const int octave = px / 63;
    int step = (px / whiteWidth) % 7;
    int sharp = 0;
    if (py < 20)
    {
        const int k = ((px + 4) / whiteWidth) % 7;
        if (k != 0 && k != 3)
        {
            sharp = 1;
            step = k - 1;
        }
    }
    if (listener != nullptr)
    {
        // Bit 8 or bit 16, which is shift, picks the upper note and a plain press the lower one.
        // The press only reports; the marks move when setMinRange() or setMaxRange() is called.
        if ((buttons & (8 | 16)) != 0)
            listener->noteMaxClicked(octave, step, sharp);
        else
            listener->noteMinClicked(octave, step, sharp);
    }
    return true;
}

void AMiniKeyboard::paint(CDrawContext* context, int atX, int atY)
{
    const int right = atX + width - 1;
    const int bottom = atY + height - 1;
    context->setFillColor(kWhiteCColor);
    context->setFrameColor(kBlackCColor);
    context->drawRect(CRect(atX, atY, right, bottom), kDrawFilledAndStroked);
    context->setFillColor(CColor{127, 127, 127, 255});
    // A mark of -1 is not set yet, and 0 leaves no keys below the range to grey. The grey goes on
    // before the outlines and black keys, which would otherwise be covered.
    if (minMark > 0)
        context->fillRect(CRect(atX, atY, atX + minMark, bottom));
    if (maxMark > 0)
        context->fillRect(CRect(atX + maxMark, atY, right, bottom));
    for (int i = 0; i < 57; ++i)
        context->drawRect(CRect(atX + whiteWidth * i, atY, atX + whiteWidth * (i + 1), bottom), kDrawStroked);
    context->setFillColor(kBlackCColor);
    for (int l = 1; l <= 55; ++l)
        if (l % 7 != 0 && l % 7 != 3)
            context->fillRect(CRect(atX + whiteWidth * l - 3, atY, atX + whiteWidth * l + 3, atY + 20));
}

// --- Keyboard window -----------------------------------------------------------------------------

AKeyboardWindow::AKeyboardWindow(AKeyboardWindowListener* listener) : listener(listener)
{
    keyboard = new AMiniKeyboard(this);
    keyboard->setLocation(4, 16);
    // The margins give 521 x 58: 4 pixels on both sides, 16 above for the title and close box, and
    // 12 below for the octave labels.
    width = keyboard->getWidth() + 8;
    height = keyboard->getHeight() + 28;
    addComponent(keyboard);
    closeBox = new ACloseButton();
    closeBox->setBounds(width - 16, 2, 12, 12);
    closeBox->setListener(this);
    addComponent(closeBox);
}

AKeyboardWindow::~AKeyboardWindow()
{
    removeDeleteAllComponents();
}

void AKeyboardWindow::buttonPressed(AButton*, int)
{
    if (APanel* panel = getContainerPanel())
        panel->hideWindow(nullptr);
}

void AKeyboardWindow::noteMinClicked(int octave, int step, int sharp)
{
    if (listener != nullptr)
        listener->minRangeClicked(octave, step, sharp);
}

void AKeyboardWindow::noteMaxClicked(int octave, int step, int sharp)
{
    if (listener != nullptr)
        listener->maxRangeClicked(octave, step, sharp);
}

void AKeyboardWindow::paint(CDrawContext* context, int atX, int atY)
{
    // A filled body: the black title and labels must read over a dark panel too.
    context->setFillColor(CColor{192, 192, 192, 255});
    context->setFrameColor(kBlackCColor);
    context->drawRect(CRect(atX, atY, atX + width - 1, atY + height - 1), kDrawFilledAndStroked);
    context->setFontColor(kBlackCColor);
    context->setFont(kNormalFontSmall, 12, kBoldFace);
    context->drawString("Keyboard range Setup", CRect(atX + 4, atY, atX + 132, atY + 16), 0, kCenterText);
    context->setFont(kNormalFontSmall, 10, 0);
    // An octave is 7 x 9 = 63 pixels, so each label starts under its C: C2 at 4 + 126 = 130. The
    // last key, C8, gets no label.
    for (int i = 0; i < 8; ++i)
    {
        char label[8];
        std::snprintf(label, sizeof label, "C%d", i);
        context->drawString(label, CRect(atX + 4 + 63 * i, atY + 46, atX + 67 + 63 * i, atY + 57), 0,
                            kLeftText);
    }
    // The children come last, or the filled body would hide them.
    APanel::paint(context, atX, atY);
}
