// AComponent: the default behaviour every widget inherits.
#include "AComponent.h"

#include "AContainer.h"
#include "APanel.h"

// Gives widgets their geometry, their way up to the panel and frame, and deferred painting.
// Positions are relative to the containing panel, so absolute ones are found by asking each panel
// in turn. Setters of state clear the up-to-date flag and update later paints; changing the bounds
// does not clear it.
void AComponent::setBounds(int newX, int newY, int w, int h)
{
    x = newX;
    y = newY;
    width = w;
    height = h;
}

void AComponent::setLocation(int newX, int newY)
{
    x = newX;
    y = newY;
}

bool AComponent::contains(int px, int py)
{
    // Right and bottom edges are exclusive: x 10 with width 20 covers 10 to 29, so adjoining
    // widgets never both claim a point.
    return x <= px && px < x + width && y <= py && py < y + height;
}

APanel* AComponent::getContainerPanel() const
{
    return container != nullptr ? container->getPanel() : nullptr;
}

AFrame* AComponent::getFrame()
{
    APanel* panel = getContainerPanel();
    return panel != nullptr ? panel->getFrame() : nullptr;
}

int AComponent::getAbsolutePosX(bool inWindow)
{
    APanel* panel = getContainerPanel();
    // Without a panel the result is 0, not x.
    return panel != nullptr ? panel->getAbsolutePosX(inWindow) + x : 0;
}

int AComponent::getAbsolutePosY(bool inWindow)
{
    APanel* panel = getContainerPanel();
    return panel != nullptr ? panel->getAbsolutePosY(inWindow) + y : 0;
}

void AComponent::paint(CDrawContext* context, int atX, int atY, CRect& /*clip*/)
{
    paint(context, atX, atY);
}

CRect AComponent::getRectAt(int atX, int atY) const
{
    CRect r(atX, atY, atX + width, atY + height);
    return r.normalize();
}

void AComponent::update(CDrawContext* context, int atX, int atY, CRect& painted)
{
    if (isUpToDate())
    {
        // This empty rectangle tells the caller that nothing was painted.
        painted(-1, -1, -1, -1);
        return;
    }
    // Set before painting: a clear arriving meanwhile from another thread is kept for next time.
    setUpToDate(true);
    paint(context, atX, atY);
    painted = getRectAt(atX, atY);
}

bool AComponent::isUpToDate()
{
    return upToDate.load(std::memory_order_relaxed);
}

void AComponent::setEnabled(bool state)
{
    if (state == enabled)
        return;
    enabled = state;
    repaint();
}

void AComponent::setVisible(bool state)
{
    if (state == visible)
        return;
    visible = state;
    repaint();
}
