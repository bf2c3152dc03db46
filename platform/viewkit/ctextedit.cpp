// Host view kit text edit: the text display that opens a JUCE text editor over itself.
#include "vstcontrols.h"

#include "cframe.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace
{
// At most max bytes, not cutting a UTF-8 sequence.
std::string clipUtf8(const char* txt, size_t max)
{
    if (txt == nullptr)
        return {};
    // Looking one byte past max tells a text that just fits from one that is too long, without
    // scanning the rest.
    size_t n = strnlen(txt, max + 1);
    if (n > max)
    {
        // Byte n is the first one dropped. While it is a continuation byte the cut lies inside a
        // character, so it moves back: with max 4, the 5 bytes of "abcé" give n = 4 (second byte
        // of é), then 3, and the result is "abc".
        n = max;
        while (n > 0 && (static_cast<unsigned char>(txt[n]) & 0xC0) == 0x80)
            --n;
    }
    return std::string(txt, n);
}

juce::Colour toJuce(const CColor& c)
{
    return juce::Colour(c.red, c.green, c.blue, c.alpha);
}
} // namespace

class CTextEdit::Editor : public juce::TextEditor
{
  public:
    explicit Editor(CTextEdit& owner) : juce::TextEditor("CTextEdit")
    {
        setMultiLine(false);
        setReturnKeyStartsNewLine(false);
        setScrollbarsShown(false);
        setPopupMenuEnabled(false);
        setIndents(2, 0);
        setBorder(juce::BorderSize<int>(0));
        // This limit counts characters while clipUtf8 counts bytes, so endEditing clips the result
        // once more.
        setInputRestrictions(kMaxTextLength);
        const CFontRef font = owner.getFont();
        applyFontToAllText(font != nullptr ? font->getJuceFont(0, owner.getTxtFace()) : juce::Font(12.0f));
        setColour(juce::TextEditor::textColourId, toJuce(owner.getFontColor()));
        setColour(juce::TextEditor::backgroundColourId, toJuce(owner.getBackColor()).withAlpha(1.0f));
        setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        setJustification(owner.getHoriAlign() == kLeftText    ? juce::Justification::centredLeft
                         : owner.getHoriAlign() == kRightText ? juce::Justification::centredRight
                                                              : juce::Justification::centred);
        setText(juce::String::fromUTF8(owner.getText()), false);
        // The callbacks run inside the editor's own key and focus handling: end the edit after it.
        juce::Component::SafePointer<Editor> self(this);
        // The raw owner pointer is used only after the check below: the owner's destructor deletes
        // its editor, which nulls self, and an editor taken off earlier has detached set.
        CTextEdit* edit = &owner;
        auto later = [self, edit](bool take) {
            juce::MessageManager::callAsync([self, edit, take] {
                // A detached editor belongs to no view any more (its view may be gone).
                if (self != nullptr && !self->detached)
                    edit->endEditing(take);
            });
        };
        onReturnKey = [later] { later(true); };
        onEscapeKey = [later] { later(false); };
        // Ending by key can also cost the editor its focus and queue a second call. The first call
        // has detached the editor by then, so an Escape is not followed by a take.
        onFocusLost = [later] { later(true); };
    }

    // Needed besides the SafePointer, because discardEditor delays the deletion and the pointer
    // stays non-null until then.
    bool detached = false;
};

namespace
{
// Takes the editor off the frame; deleted later, as this may run inside one of its own callbacks.
template <typename EditorPtr>
void discardEditor(EditorPtr& editor)
{
    if (editor == nullptr)
        return;
    editor->detached = true;
    editor->setVisible(false);
    if (auto* parent = editor->getParentComponent())
        parent->removeChildComponent(editor.get());
    // Releasing empties the caller's pointer at once, so draw and getEditorText stop seeing an
    // editor before it is really deleted.
    juce::Component* going = editor.release();
    juce::MessageManager::callAsync([going] { delete going; });
}
} // namespace

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* txt, CBitmap* background,
                     const long style)
    : CParamDisplay(size, background, style)
{
    this->listener = listener;
    this->tag = tag;
    text = clipUtf8(txt, kMaxTextLength);
    wantsFocusFlag = true;
}

CTextEdit::~CTextEdit()
{
    if (editor != nullptr)
        editor->detached = true;
    editor.reset();
}

// Changes the stored text only: the listener is not told, and an edit in progress keeps its own
// text, which replaces this one if the edit is taken.
void CTextEdit::setText(const char* txt)
{
    const std::string newText = clipUtf8(txt, kMaxTextLength);
    if (newText != text)
    {
        text = newText;
        setDirty();
    }
}

void CTextEdit::getText(char* txt) const
{
    if (txt == nullptr)
        return;
    // The caller's buffer needs room for kMaxTextLength bytes plus the terminator.
    std::memcpy(txt, text.c_str(), text.size() + 1);
}

void CTextEdit::draw(CDrawContext* context)
{
    // While a JUCE editor covers the view it shows the text; only the background is drawn.
    drawText(context, editor != nullptr ? "" : text.c_str(), size);
    setDirty(false);
}

CMouseEventResult CTextEdit::onMouseDown(CPoint& where, const long& buttons)
{
    if ((buttons & kLButton) == 0)
        return kMouseEventNotHandled;
    if (getFrame() == nullptr || getFrame()->getFocusView() != this)
        takeFocus();
    // With this result the container does not record the view as mouseDownView, so the drag and
    // release are not routed here.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

long CTextEdit::onKeyDown(VstKeyCode& keyCode)
{
    // Outside an edit the key is left to other views; -1 means not used.
    if (!editingText)
        return -1;
    if (keyCode.virt == VKEY_RETURN || keyCode.virt == VKEY_ENTER)
    {
        endEditing(true);
        return 1;
    }
    if (keyCode.virt == VKEY_ESCAPE)
    {
        endEditing(false);
        return 1;
    }
    return -1;
}

void CTextEdit::takeFocus()
{
    if (editingText)
        return;
    CFrame* frame = getFrame();
    if (frame == nullptr)
        return;
    // Set before setFocusView, so a nested takeFocus returns at the check above. The beginEdit
    // call is matched by endEdit in endEditing or removed.
    editingText = true;
    beginEdit();
    frame->setFocusView(this);
    // Stands in for the editor's content when the frame has no component to put an editor on.
    headlessEdit = text;
    if (juce::Component* parent = frame->getComponent())
    {
        // The editor is a child of the frame's component, so its bounds are in frame coordinates,
        // not those of the enclosing container.
        const CRect r = getFrameRect();
        editor = std::make_unique<Editor>(*this);
        editor->setBounds(r.left, r.top, r.width(), r.height());
        parent->addAndMakeVisible(editor.get());
        editor->selectAll();
        editor->grabKeyboardFocus();
    }
    setDirty();
}

void CTextEdit::looseFocus()
{
    endEditing(true);
}

void CTextEdit::cancelEdit()
{
    endEditing(false);
}

void CTextEdit::setEditorText(const char* txt)
{
    if (!editingText)
        return;
    if (editor != nullptr)
        editor->setText(juce::String::fromUTF8(txt != nullptr ? txt : ""), false);
    else
        headlessEdit = clipUtf8(txt, kMaxTextLength);
}

std::string CTextEdit::getEditorText() const
{
    if (!editingText)
        return {};
    if (editor != nullptr)
        return editor->getText().toStdString();
    return headlessEdit;
}

void CTextEdit::endEditing(bool takeText)
{
    if (!editingText)
        return;
    // The focus change or the listener may release this view; the guard keeps it alive to the last
    // line.
    CBaseObjectGuard guard(this);
    // Read first: getEditorText returns an empty string once editingText is false.
    const std::string edited = getEditorText();
    // Cleared before the focus is given up, so a looseFocus call coming from that returns at once
    // instead of taking a cancelled text.
    editingText = false;
    discardEditor(editor);
    if (CFrame* frame = getFrame())
        if (frame->getFocusView() == this)
            frame->setFocusView(nullptr);
    if (takeText)
    {
        text = clipUtf8(edited.c_str(), kMaxTextLength);
        // Reported even if the text is unchanged, and before endEdit, so the change falls inside
        // the beginEdit/endEdit pair.
        if (listener != nullptr)
            listener->valueChanged(this);
    }
    endEdit();
    setDirty();
}

bool CTextEdit::removed(CView* parent)
{
    // The text stays as it was before the edit and the listener is not called, but endEdit still
    // has to balance beginEdit.
    if (editingText)
    {
        // Leaving the frame ends the edit silently.
        editingText = false;
        discardEditor(editor);
        endEdit();
    }
    return CParamDisplay::removed(parent);
}
