// AContainer: adding, removing and finding children.
#include "AContainer.h"

#include "AComponent.h"

#include <algorithm>

// Keeps the ordered child list and each child's pointer back to its container in step. Removal
// only detaches a child; removeDeleteAllComponents also destroys it.
void AContainer::addComponent(AComponent* c)
{
    c->setContainer(this);
    children.push_back(c);
    // A child painted elsewhere before may still count as up to date, so it is marked for painting
    // here.
    c->setUpToDate(false);
    changed = true;
}

void AContainer::removeComponent(AComponent* c)
{
    if (c != nullptr)
        c->setContainer(nullptr);
    children.erase(std::remove(children.begin(), children.end(), c), children.end());
    changed = true;
}

bool AContainer::containsComponent(AComponent* c) const
{
    return std::find(children.begin(), children.end(), c) != children.end();
}

void AContainer::removeDeleteAllComponents()
{
    // The list is emptied first, so a destructor that reaches back into this container finds
    // nothing half-deleted.
    std::vector<AComponent*> doomed;
    doomed.swap(children);
    changed = true;
    for (AComponent* c : doomed)
    {
        // Cleared before the delete, so the child's destructor finds no panel or frame through it.
        c->setContainer(nullptr);
        delete c;
    }
}

void AContainer::removeAllComponents()
{
    for (AComponent* c : children)
        c->setContainer(nullptr);
    children.clear();
    changed = true;
}

AComponent* AContainer::getSubComponentAt(int x, int y)
{
    // Searches from the end because later children lie on top; where two overlap, the later one is
    // returned.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->contains(x, y))
            return *it;
    return nullptr;
}
