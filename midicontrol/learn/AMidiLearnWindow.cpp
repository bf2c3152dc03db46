// AMidiLearnWindow: placement beside the widget, the title, the close box and closing.
#include "AMidiLearnWindow.h"

#include "AAssignableComponent.h"
#include "AMidiLearnPanel.h"
#include "BitmapManager.h"
#include "InstrumentInterface.h"
#include "cbitmap.h"
#include "cdrawcontext.h"

AMidiLearnWindow::AMidiLearnWindow(InstrumentInterface* instrument, int parameter, int minSliderId,
                                   int maxSliderId)
    : AWindow(instrument, instrument != nullptr ? instrument->getGuiInterface() : nullptr),
      instrumentInterface(instrument)
{
    // The panel is made first because the window takes its size from it: 272 x 94 gives 280 x 114.
    // Placed at (4, 16), it leaves 4 at the left, right and bottom, and 16 on top for the title
    // and close box.
    panel = new AMidiLearnPanel(instrument, parameter, minSliderId, maxSliderId);
    panel->setLocation(kPanelX, kPanelY);
    setBounds(0, 0, panel->getWidth() + 8, panel->getHeight() + 20);
    addComponent(panel);
    background = BitmapManager::getBitmap(kBackgroundPicture);
    closeStyle = new AButtonStyle(BitmapManager::getBitmap(kCloseButtonPicture), 13, 13);
    closeButton = new AButton(closeStyle, instrument);
    // Uses the width set by setBounds above: 280 puts the box at x 264.
    closeButton->setBounds(width - 16, 2, 12, 12);
    closeButton->setListener(this);
    addComponent(closeButton);
}

AMidiLearnWindow::~AMidiLearnWindow()
{
    // The close button goes before the style it was built with. The background is not deleted
    // here.
    removeDeleteAllComponents();
    delete closeStyle;
}

CPoint AMidiLearnWindow::placeBeside(int absX, int absY, int componentX, int componentY, int componentW,
                                     int componentH, int windowW, int windowH)
{
    // The host-view position only picks the side; the result is in the component's own
    // coordinates. For a component at x 400, 20 wide, and a window 280 wide, absX 500 gives 420
    // and absX 501 gives 120.
    const int wx = absX <= kRightUpTo ? componentX + componentW : componentX - windowW;
    const int wy = absY <= kBelowUpTo ? componentY + componentH : componentY - windowH;
    return CPoint(wx, wy);
}

AMidiLearnWindow* AMidiLearnWindow::open(InstrumentInterface* instrument, AAssignableComponent* component,
                                         int parameter, int minSliderId, int maxSliderId)
{
    auto* window = new AMidiLearnWindow(instrument, parameter, minSliderId, maxSliderId);
    // With nothing to stand beside, the window is returned unplaced and not shown.
    if (component == nullptr)
        return window;
    // The window must exist already, because opening to the left or above depends on its size.
    const CPoint at = placeBeside(component->getAbsolutePosX(true), component->getAbsolutePosY(true),
                                  component->getX(), component->getY(), component->getWidth(),
                                  component->getHeight(), window->getWidth(), window->getHeight());
    window->setLocation(static_cast<int>(at.x), static_cast<int>(at.y));
    // Without a container the window is placed but not shown; the caller gets it either way.
    if (APanel* container = component->getContainerPanel())
        container->showWindow(window);
    component->setMoved(true);
    return window;
}

AMidiLearnWindow* AMidiLearnWindow::open(InstrumentInterface* instrument, APanel* panel, CPoint where,
                                         int parameter, int minSliderId, int maxSliderId)
{
    auto* window = new AMidiLearnWindow(instrument, parameter, minSliderId, maxSliderId);
    window->setLocation(static_cast<int>(where.x), static_cast<int>(where.y));
    if (panel != nullptr)
        panel->showWindow(window);
    return window;
}

// Deletes nothing, so the window object stays valid after its own close button has called this.
void AMidiLearnWindow::close()
{
    if (APanel* shower = getContainerPanel())
        shower->hideWindow(this);
    // Runs even when no container shows the window, so learning ends in that case too.
    panel->close();
}

void AMidiLearnWindow::buttonPressed(AButton* button, int)
{
    if (button == closeButton)
        close();
}

void AMidiLearnWindow::paint(CDrawContext* context, int atX, int atY)
{
    CRect area = getRectAt(atX, atY);
    // Without a bitmap only the backdrop is missing; the title and the components are still
    // painted.
    if (background != nullptr)
        background->draw(context, area, CPoint(0, 0));
    context->setFontColor(kWhiteCColor);
    context->setFont(kNormalFontSmall, 12, -1);
    context->drawString(kTitle, CRect(atX, atY, atX + 132, atY + 16), false, kCenterText);
    // Comes last, so that the background cannot cover the panel and the close box.
    APanel::paint(context, atX, atY);
}
