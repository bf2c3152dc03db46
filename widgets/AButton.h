// Bitmap buttons: the style, the button with its hover name pop-up, and the two drawn buttons
// (close box, learn button).
#pragma once

#include "AComponent.h"
#include "AWindow.h"

#include <cstdint>
#include <string>

class AButton;
class CBitmap;
class InstrumentInterface;

// Does not own its bitmaps (they come from BitmapManager).
class AButtonStyle
{
  public:
    // A negative width is the strip's width; a negative height half its height (two frames).
    AButtonStyle(CBitmap* strip, int width, int height, CBitmap* underlay = nullptr,
                 CBitmap* disabled = nullptr);

    // The strip's source offset for a status; look >= 0 picks one of several looks per status.
    int getOffset(int status, int look) const;

    CBitmap* strip;
    CBitmap* underlay;
    CBitmap* disabled;
    int width;
    int height;
};

class AButtonListener
{
  public:
    virtual void buttonPressed(AButton* button, int buttons) = 0;
    virtual void buttonReleased(AButton* button) = 0;

  protected:
    ~AButtonListener() = default;
};

// The hover pop-up of a button: its name in a small box, 100 x 20.
class ANamePopup : public AWindow
{
  public:
    explicit ANamePopup(const std::string& name);
    ~ANamePopup() override;

    using APanel::paint;
    void paint(CDrawContext* context, int x, int y) override;
    const std::string& getText() const { return text; }

  private:
    std::string text;
};

// Shows frame number status of its style's strip. GUI thread only.
class AButton : public AComponent
{
  public:
    static constexpr int kPopupWidth = 100;
    static constexpr int kPopupHeight = 20;
    static constexpr int kPopupLeftAfter = 700; // host-view x beyond which the pop-up goes left
    static constexpr int kPopupAboveFrom = 401; // host-view y from which it goes above
    static constexpr int64_t kHoverDelay = 1000;
    static constexpr int64_t kSweepGap = 49; // a pop-up hidden this recently: the next one at once

    AButton(AButtonStyle* style, InstrumentInterface* instrument);
    ~AButton() override;

    virtual void showControlPopup();
    virtual void hideControlPopup();

    using AComponent::paint;
    void paint(CDrawContext* context, int x, int y) override;
    void idle() override;
    bool mouseMoved(int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    bool mouseExited() override;

    void setAuto(bool state) { autoRelease = state; }
    void setListener(AButtonListener* l) { listener = l; }
    int getStatus() const { return status; }
    void setStatus(int s);
    void setName(const std::string& text) { name = text; }
    const std::string& getName() const { return name; }
    void setLookOption(int look);
    AButtonStyle* getStyle() const { return style; }
    ANamePopup* getNamePopup() const { return namePopup; }

    // The moment the last name pop-up of any button was hidden (0 right after one was shown).
    static int64_t getLastExited() { return lastExited; }
    static void setLastExited(int64_t t) { lastExited = t; }

  protected:
    AButtonStyle* style;
    int status = 0;
    AButtonListener* listener = nullptr;
    std::string name;
    ANamePopup* namePopup = nullptr;
    InstrumentInterface* instrument;
    int64_t hoverStart = 0;
    bool autoRelease = false;
    int lookOption = -1;

    static int64_t lastExited;
};

// A 12 x 12 box with a cross: the close box of pop-up windows.
class ACloseButton : public AButton
{
  public:
    ACloseButton();
    ~ACloseButton() override;
    using AButton::paint;
    void paint(CDrawContext* context, int x, int y) override;
};

// A 128 x 16 labelled box: "Learn", or "Learning..." while status is 1.
class ALearnButton : public AButton
{
  public:
    ALearnButton();
    ~ALearnButton() override;
    // The label of a status (null: none).
    static const char* textFor(int status);
    using AButton::paint;
    void paint(CDrawContext* context, int x, int y) override;
};
