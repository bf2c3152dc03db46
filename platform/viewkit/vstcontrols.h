// Host view kit controls: the control base and its listener, the on/off and kick buttons, the
// frame-strip display, the text display and the text edit.
#pragma once

#include "cbitmap.h"
#include "cview.h"

#include <atomic>
#include <memory>
#include <string>

class CControl;

// Style bits of controls and option menus.
enum CControlStyle
{
    kHorizontal = 1 << 0,
    kVertical = 1 << 1,
    kShadowText = 1 << 2,
    kLeft = 1 << 3,
    kRight = 1 << 4,
    kTop = 1 << 5,
    kBottom = 1 << 6,
    k3DIn = 1 << 7,
    k3DOut = 1 << 8,
    kPopupStyle = 1 << 9,        // option menu: pops up at the pointer instead of below the view
    kCheckStyle = 1 << 10,       // option menu: the current entry carries a check mark
    kMultipleCheckStyle = (1 << 10) | 1, // option menu: entries carry their own check marks
    kNoTextStyle = 1 << 11,      // option menu / display: the text is not drawn
    kNoDrawStyle = 1 << 12,      // display: nothing is drawn
    kDoubleClickStyle = 1 << 13,
    kNoFrame = 1 << 14
};

//--------------------------------------------------------------------------------------------------
class CControlListener
{
  public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CControl* control) = 0;
    // A press with Shift, Control, Option or Command on a control: non-zero takes the press.
    virtual long controlModifierClicked(CDrawContext* context, CControl* control, long button) { return 0; }
    virtual void controlBeginEdit(CControl* control) {}
    virtual void controlEndEdit(CControl* control) {}
};

//--------------------------------------------------------------------------------------------------
// A view with a tag, a value in [min, max] (0..1 by default) and a listener.
class CControl : public CView
{
  public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0,
             CBitmap* background = nullptr);
    ~CControl() override;

    // Draws the background bitmap (when set) over the view.
    void draw(CDrawContext* context) override;

    virtual void setValue(float val) { value = val; }
    virtual float getValue() const { return value; }
    virtual void setMin(float val) { vmin = val; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float val) { vmax = val; }
    virtual float getMax() const { return vmax; }
    virtual void setOldValue(float val) { oldValue = val; }
    virtual float getOldValue() const { return oldValue; }
    virtual void setDefaultValue(float val) { defaultValue = val; }
    virtual float getDefaultValue() const { return defaultValue; }
    // Clamps the value into [min, max].
    virtual void bounceValue();
    // Whether the value is the default one after a press that asks for it (Control-click).
    virtual bool checkDefaultValue(long button);
    // The value scaled into 0..1 from [min, max].
    float getValueNormalized() const;

    virtual void setTag(long val) { tag = val; }
    virtual long getTag() const { return tag; }
    virtual void setListener(CControlListener* l) { listener = l; }
    virtual CControlListener* getListener() const { return listener; }

    // Edit brackets: the listener's controlBeginEdit / controlEndEdit and the editor's
    // beginEdit / endEdit of the tag.
    virtual void beginEdit();
    virtual void endEdit();
    bool isEditing() const { return editing > 0; }

    // Dirty also when the value changed since the last draw.
    bool isDirty() const override;
    void setDirty(const bool val = true) override;

    virtual void setBackOffset(const CPoint& offset) { backOffset = offset; }
    virtual const CPoint& getBackOffset() const { return backOffset; }
    virtual void setWheelInc(float val) { wheelInc = val; }
    virtual float getWheelInc() const { return wheelInc; }

  protected:
    CControlListener* listener;
    long tag;
    // Stored from any thread, read by the GUI thread's idle and draw.
    std::atomic<float> value{0.f};
    std::atomic<float> oldValue{1.f};
    float defaultValue = 0.5f;
    float vmin = 0.f;
    float vmax = 1.f;
    float wheelInc = 0.1f;
    int editing = 0;
    CFrame* editFrame = nullptr; // where beginEdit went, for an endEdit after the control left it
    CPoint backOffset;
};

//--------------------------------------------------------------------------------------------------
// Two frames stacked vertically (off at 0, on below it); a left click flips the value and reports
// it to the listener.
class COnOffButton : public CControl
{
  public:
    enum
    {
        kPreListenerUpdate = 0, // the button is redrawn, then the listener hears the new value
        kPostListenerUpdate = 1 // the listener first, then the redraw
    };

    COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                 long style = kPreListenerUpdate);
    ~COnOffButton() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

    long getStyle() const { return style; }
    void setStyle(long val) { style = val; }

  private:
    long style;
};

//--------------------------------------------------------------------------------------------------
// A push button: shows its second frame while pressed with the pointer over it. At the release it
// reports value max (1) when the pointer is over it, then value min (0) at every release.
class CKickButton : public CControl
{
  public:
    CKickButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                const CPoint& offset = CPoint(0, 0));
    CKickButton(const CRect& size, CControlListener* listener, long tag, CCoord heightOfOneImage,
                CBitmap* background, const CPoint& offset = CPoint(0, 0));
    ~CKickButton() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;

    void setHeightOfOneImage(CCoord height) { heightOfOneImage = height; }
    CCoord getHeightOfOneImage() const { return heightOfOneImage; }

  private:
    CPoint offset;
    CCoord heightOfOneImage;
    float entryState = 0.f;
};

//--------------------------------------------------------------------------------------------------
// Shows one frame of a vertical strip: frame round(normalised value x (frames - 1)).
class CMovieBitmap : public CControl
{
  public:
    CMovieBitmap(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                 const CPoint& offset = CPoint(0, 0));
    CMovieBitmap(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                 CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));
    ~CMovieBitmap() override;

    void draw(CDrawContext* context) override;

    void setNumSubPixmaps(long val) { subPixmaps = val; }
    long getNumSubPixmaps() const { return subPixmaps; }
    void setHeightOfOneImage(CCoord height) { heightOfOneImage = height; }
    CCoord getHeightOfOneImage() const { return heightOfOneImage; }
    // The frame the current value shows.
    long getFrameIndex() const;

  private:
    CPoint offset;
    long subPixmaps;
    CCoord heightOfOneImage;
};

//--------------------------------------------------------------------------------------------------
// A text shown with a font, colours and alignment over an optional background bitmap.
class CParamDisplay : public CControl
{
  public:
    CParamDisplay(const CRect& size, CBitmap* background = nullptr, const long style = 0);
    ~CParamDisplay() override;

    void draw(CDrawContext* context) override;

    virtual void setFont(CFontRef fontID);
    CFontRef getFont() const { return fontID; }
    virtual void setFontColor(CColor color);
    CColor getFontColor() const { return fontColor; }
    virtual void setBackColor(CColor color);
    CColor getBackColor() const { return backColor; }
    virtual void setFrameColor(CColor color);
    CColor getFrameColor() const { return frameColor; }
    virtual void setShadowColor(CColor color);
    CColor getShadowColor() const { return shadowColor; }
    virtual void setHoriAlign(CHoriTxtAlign hAlign);
    CHoriTxtAlign getHoriAlign() const { return horiTxtAlign; }
    virtual void setStyle(long val);
    long getStyle() const { return style; }
    virtual void setTxtFace(long val) { txtFace = val; }
    long getTxtFace() const { return txtFace; }

  protected:
    // Background (bitmap, else the back colour unless transparent) and text in rect.
    void drawText(CDrawContext* context, const char* string, const CRect& rect);

    CFontRef fontID;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CColor shadowColor = kRedCColor;
    CHoriTxtAlign horiTxtAlign = kCenterText;
    long style;
    long txtFace = -1; // -1: the font's own face
};

//--------------------------------------------------------------------------------------------------
// An editable line of text (at most 255 bytes of UTF-8). A left click or takeFocus opens a
// juce::TextEditor over the view inside the frame's component; Return, a click elsewhere or
// looseFocus ends the edit, takes the text and tells the listener (valueChanged). Escape ends it
// keeping the old text. In an offscreen-only frame the edit is kept in the view (setEditorText).
class CTextEdit : public CParamDisplay
{
  public:
    static constexpr int kMaxTextLength = 255;

    CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* txt = nullptr,
              CBitmap* background = nullptr, const long style = 0);
    ~CTextEdit() override;

    virtual void setText(const char* txt);
    // Copies the text (with its terminator, at most kMaxTextLength + 1 bytes) into txt.
    virtual void getText(char* txt) const;
    const char* getText() const { return text.c_str(); }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    long onKeyDown(VstKeyCode& keyCode) override;

    void takeFocus() override;
    void looseFocus() override;
    bool removed(CView* parent) override;

    // While editing: whether an edit is open, and the text being edited (replaces it).
    bool isEditingText() const { return editingText; }
    void setEditorText(const char* txt);
    std::string getEditorText() const;
    // Ends the edit without taking the edited text.
    void cancelEdit();

  private:
    void endEditing(bool takeText);

    class Editor;
    std::string text;
    std::string headlessEdit;
    std::unique_ptr<Editor> editor;
    bool editingText = false;
};
