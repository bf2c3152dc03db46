// AContainer: the ordered children of a panel. The first child is painted first; the last lies on
// top and is asked first by the mouse.
#pragma once

#include <vector>

class AComponent;
class APanel;

class AContainer
{
  public:
    AContainer() = default;
    AContainer(const AContainer&) = delete;
    AContainer& operator=(const AContainer&) = delete;
    // Frees the list only: the owner deletes the children (removeDeleteAllComponents).
    virtual ~AContainer() = default;

    virtual void addComponent(AComponent* c);
    // Does not delete c.
    virtual void removeComponent(AComponent* c);
    virtual void repaintComponent(AComponent* c) = 0;
    // The panel this container is (every container of the library is one).
    virtual APanel* getPanel() { return nullptr; }

    bool containsComponent(AComponent* c) const;
    void removeDeleteAllComponents();
    void removeAllComponents();
    // The last child containing (x, y), or null.
    AComponent* getSubComponentAt(int x, int y);

    const std::vector<AComponent*>& getComponents() const { return children; }
    int getComponentCount() const { return static_cast<int>(children.size()); }

  protected:
    std::vector<AComponent*> children;
    // Set by every change of the list; the idle pass notices a list changed under it.
    bool changed = false;
};
