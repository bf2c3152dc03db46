// AWindow: a pop-up takes every mouse event that reaches it.
#include "AWindow.h"

bool AWindow::mouseMoved(int px, int py)
{
    APanel::mouseMoved(px, py);
    return true;
}

bool AWindow::mouseDragged(int px, int py)
{
    APanel::mouseDragged(px, py);
    return true;
}

bool AWindow::mousePressed(int px, int py, int buttons)
{
    APanel::mousePressed(px, py, buttons);
    return true;
}

bool AWindow::mouseReleased(int px, int py)
{
    APanel::mouseReleased(px, py);
    return true;
}
