// ACheckBox: the box, its cross and the toggle.
#include "ACheckBox.h"

#include "cdrawcontext.h"

void ACheckBox::paint(CDrawContext* context, int atX, int atY)
{
    context->setFillColor(kWhiteCColor);
    context->setFrameColor(kBlackCColor);
    context->drawRect(CRect(atX, atY, atX + width - 1, atY + height - 1), kDrawFilledAndStroked);
    if (!value)
        return;
    // Three parallel lines per diagonal, 2 to 3 pixels inside the frame.
    const int r = atX + width - 1;
    const int b = atY + height - 1;
    for (int d = 0; d < 3; ++d)
    {
        context->drawLine(CPoint(atX + 2 + d, atY + 3), CPoint(r - 3 + d, b - 2));
        context->drawLine(CPoint(r - 2 - d, atY + 3), CPoint(atX + 3 - d, b - 2));
    }
}

bool ACheckBox::mousePressed(int, int, int)
{
    value = !value;
    if (listener != nullptr)
        listener->checkBoxChanged(this, value);
    repaint();
    return true;
}

void ACheckBox::setValue(bool v)
{
    if (v == value)
        return;
    value = v;
    repaint();
}
