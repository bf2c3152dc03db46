// The drop-down choice: its style (a text array or a list of items with values) and the widget,
// bound to a parameter or to a listener, that opens the view kit's option menu.
#pragma once

#include "AComponent.h"
#include "AParameterReceptor.h"
#include "vstcontrols.h"

#include <atomic>
#include <string>
#include <vector>

class AChoice;
class CFontDesc;
class COptionMenu;
class InstrumentInterface;

struct ChoiceItem
{
    std::string text;
    int value;
};

// In the text-array form entry i shows texts[i] and has value i; the style owns the array and its
// texts. In the item-list form entries come from addChoice.
class AChoiceStyle
{
  public:
    static constexpr int kTextSize = 64;

    // count buffers of kTextSize characters, empty, for the creator to fill.
    AChoiceStyle(int count, CFontDesc* font, long size, long face, CColor enabled, CColor disabled,
                 CBitmap* background);
    // A ready array of count texts, each allocated with new[]; the style takes them.
    AChoiceStyle(char** texts, int count, CFontDesc* font, long size, long face, CColor enabled,
                 CColor disabled, CBitmap* background);
    // The item-list form.
    AChoiceStyle(CFontDesc* font, long size, long face, CColor enabled, CColor disabled, CBitmap* background);
    ~AChoiceStyle();
    AChoiceStyle(const AChoiceStyle&) = delete;
    AChoiceStyle& operator=(const AChoiceStyle&) = delete;

    // Item-list form only; a negative value stands for the current number of items.
    void addChoice(const char* text, int value);
    int getNbChoice() const;
    const char* getChoice(int i) const;
    int getChoiceValue(int i) const;
    // The entry showing value v: v itself in the text-array form; -1 when no item holds it.
    int lookupChoiceValue(int v) const;
    // Text-array form: the writable buffer of entry i (kTextSize characters), else null.
    char* getText(int i) { return texts != nullptr && i >= 0 && i < count ? texts[i] : nullptr; }

    int count = 0;
    std::vector<ChoiceItem> items;
    char** texts = nullptr;
    CFontDesc* font;
    long fontSize;
    long fontStyle;
    CColor enabledColour;
    CColor disabledColour;
    CBitmap* background;
};

class AChoiceListener
{
  public:
    virtual void choiceChanged(AChoice* choice, int index) = 0;

  protected:
    ~AChoiceListener() = default;
};

// GUI thread, except setParameter (any thread: stores the index and marks for repainting).
class AChoice : public AComponent, public CControlListener, public AParameterReceptor
{
  public:
    static constexpr int kItemsPerColumn = 24;

    AChoice(AChoiceStyle* style, InstrumentInterface* instrument, int id);
    AChoice(AChoiceStyle* style, AChoiceListener* listener);
    ~AChoice() override;

    void valueChanged(CControl* control) override;
    void setParameter(int id, float value) override;
    void setHighlight(float level) override {}

    void paint(CDrawContext* context, int x, int y) override;
    void paint(CDrawContext* context, int x, int y, CRect& clip) override;
    bool mousePressed(int x, int y, int buttons) override;

    int getValue() const { return value.load(std::memory_order_relaxed); }
    void setValue(int v);
    const char* getStringValue() const;
    void setStyle(AChoiceStyle* s);
    void styleChanged();
    void setParameterIndex(int id);
    void changeParameterIndex();
    void refresh();

    int getParameterIndex() const { return parameterId; }
    AChoiceStyle* getStyle() const { return style; }
    COptionMenu* getMenu() const { return menu; }

  private:
    void fillMenu();
    // Applies entry k of a lookup, clamped into the entries; false when nothing changed.
    void select(int k);
    static int truncate(float f);

    InstrumentInterface* instrument = nullptr;
    int parameterId = -1;
    AChoiceListener* listener = nullptr;
    AChoiceStyle* style;
    std::atomic<int> value{0};
    COptionMenu* menu = nullptr;
};
