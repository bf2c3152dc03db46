// Views in an offscreen-only frame (no display): drawing the tree, mouse routing, dirty versus
// invalid, attributes and tooltips, the buttons, the strip display and the text edit.
#include "ViewKitTestSupport.h"

#include <gtest/gtest.h>

using namespace viewkit_test;

namespace
{
// The frame's picture, drawn whole.
std::unique_ptr<COffscreenContext> render(CFrame& frame)
{
    // Starts out black, so whatever the frame leaves undrawn reads as black. Each call makes a new
    // picture, and nothing from an earlier drawing can show through.
    auto context = std::make_unique<COffscreenContext>(&frame, frame.getWidth(), frame.getHeight(), kBlackCColor);
    frame.draw(context.get());
    return context;
}

constexpr CColor kOrange{250, 120, 0, 255};
constexpr CColor kTeal{0, 128, 128, 255};
} // namespace

TEST(Views, AFrameWithoutWindowDrawsItsTreeOffscreen)
{
    CFrame frame(CRect(30, 40, 30 + 60, 40 + 40), nullptr, nullptr);
    EXPECT_FALSE(frame.hasWindow());
    EXPECT_EQ(frame.getWidth(), 60);
    CRect where;
    frame.getSize(where);
    // Only the reported rectangle keeps the offset (30, 40). Drawing counts from the frame's own
    // corner, which is why the pixel checks start at (0, 0).
    EXPECT_EQ(where, CRect(30, 40, 90, 80)) << "the position in the host window stays";
    frame.setBackgroundColor(kTeal);

    // The two probes share the square from (15, 15) to (25, 25); the pixel (20, 20) inside it
    // tells which one was drawn last.
    auto* below = new ProbeView(CRect(5, 5, 25, 25), kOrange);
    auto* above = new ProbeView(CRect(15, 15, 35, 35), kRedCColor);
    auto* box = new CViewContainer(CRect(40, 0, 60, 20), &frame);
    box->setBackgroundColor(kWhiteCColor);
    auto* inner = new ProbeView(CRect(2, 2, 6, 6), kBlueCColor); // box coordinates
    // The child joins the box before the box joins the frame, and getFrame below still has to find
    // the frame.
    box->addView(inner);
    frame.addView(below);
    frame.addView(above);
    frame.addView(box);

    auto picture = render(frame);
    EXPECT_EQ(pixel(*picture, 0, 0), kTeal);
    EXPECT_EQ(pixel(*picture, 6, 6), kOrange);
    EXPECT_EQ(pixel(*picture, 20, 20), kRedCColor) << "the last added lies on top";
    EXPECT_EQ(pixel(*picture, 41, 1), kWhiteCColor);
    EXPECT_EQ(pixel(*picture, 42, 2), kBlueCColor) << "children of a container are placed in its coordinates";
    EXPECT_EQ(pixel(*picture, 46, 6), kWhiteCColor);
    // The box's corner (40, 0) is added to both corners: (2, 2) becomes (42, 2) and (6, 6) becomes
    // (46, 6). Right and bottom are exclusive, so the pixel (46, 6) above still shows the box.
    EXPECT_EQ(inner->getFrameRect(), CRect(42, 2, 46, 6));
    EXPECT_EQ(inner->getFrame(), &frame);

    // A hidden view is not drawn.
    above->setVisible(false);
    picture = render(frame);
    EXPECT_EQ(pixel(*picture, 20, 20), kOrange);
}

TEST(Views, PressesGoToTheTopmostChildThatTakesThem)
{
    CFrame frame(CRect(0, 0, 100, 100), nullptr, nullptr);
    auto* below = new ProbeView(CRect(0, 0, 50, 50), kOrange);
    // Covers the probe below completely but declines, so the press has to pass through it to get a
    // handled answer.
    auto* declining = new ProbeView(CRect(0, 0, 50, 50), kRedCColor, kMouseEventNotHandled);
    auto* box = new CViewContainer(CRect(60, 60, 100, 100), &frame);
    auto* inner = new ProbeView(CRect(0, 0, 10, 10), kBlueCColor, kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    box->addView(inner);
    frame.addView(below);
    frame.addView(declining);
    frame.addView(box);

    // The mouse methods take a non-const CPoint&, so each call needs a named point rather than a
    // temporary.
    CPoint p(10, 10);
    EXPECT_EQ(frame.onMouseDown(p, kLButton | kShift), kMouseEventHandled);
    ASSERT_EQ(declining->downs.size(), 1u) << "asked first";
    ASSERT_EQ(below->downs.size(), 1u) << "then the one below";
    EXPECT_EQ(below->lastButtons, kLButton | kShift);
    CPoint drag(12, 13);
    // Both probes lie under this point, but only the one that took the press receives the move.
    frame.onMouseMoved(drag, kLButton);
    CPoint up(14, 15);
    frame.onMouseUp(up, kLButton);
    ASSERT_EQ(below->moves.size(), 1u) << "a handled press gets the moves";
    EXPECT_EQ(below->moves[0], CPoint(12, 13));
    ASSERT_EQ(below->ups.size(), 1u) << "and the release";
    EXPECT_TRUE(declining->ups.empty());

    // Inside a container the point is in the container's coordinates.
    CPoint q(65, 66);
    EXPECT_EQ(frame.onMouseDown(q, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    ASSERT_EQ(inner->downs.size(), 1u);
    // The box starts at (60, 60), so (65, 66) arrives as (5, 6).
    EXPECT_EQ(inner->downs[0], CPoint(5, 6));
    CPoint q2(66, 66);
    frame.onMouseUp(q2, kLButton);
    EXPECT_TRUE(inner->ups.empty()) << "result 3: no release follows";

    // Nothing under the pointer, a view that takes no mouse.
    CPoint empty(55, 5);
    // x = 55 is right of the two probes, which end at 50, and left of the box, which starts at 60.
    EXPECT_EQ(frame.onMouseDown(empty, kLButton), kMouseEventNotHandled);
    below->setMouseEnabled(false);
    declining->setMouseEnabled(false);
    CPoint again(10, 10);
    EXPECT_EQ(frame.onMouseDown(again, kLButton), kMouseEventNotHandled);
    // Still the one press from the beginning: a view with the mouse disabled is passed over
    // without being asked.
    EXPECT_EQ(below->downs.size(), 1u);

    // The wheel goes to the view under the pointer.
    below->setMouseEnabled(true);
    // The declining probe on top is still disabled, so the wheel reaches the one below it.
    EXPECT_TRUE(frame.onWheel(CPoint(5, 5), 1.5f, 0));
    EXPECT_FLOAT_EQ(below->wheel, 1.5f);
}

TEST(Views, DirtyWaitsForTheIdleWhileInvalidRedrawsNow)
{
    CFrame frame(CRect(0, 0, 100, 100), nullptr, nullptr);
    auto* view = new ProbeView(CRect(10, 20, 30, 40), kOrange);
    frame.addView(view);
    // Adding the view may itself ask for a redraw. One idle and a clear settle that, so the areas
    // checked below come from the calls under test alone.
    frame.idle();
    frame.clearInvalidArea();

    view->invalid();
    EXPECT_EQ(frame.getInvalidArea(), CRect(10, 20, 30, 40)) << "invalid asks for the redraw at once";
    frame.clearInvalidArea();

    view->setDirty(true);
    EXPECT_TRUE(frame.getInvalidArea().isEmpty()) << "dirty asks for nothing yet";
    EXPECT_TRUE(frame.isDirty());
    frame.idle();
    EXPECT_EQ(frame.getInvalidArea(), CRect(10, 20, 30, 40)) << "the idle redraws the dirty view";
    // The idle turns the dirty mark into an invalid area and clears it, before anything has been
    // drawn.
    EXPECT_FALSE(view->isDirty());
    EXPECT_FALSE(frame.isDirty());

    COffscreenContext context(&frame, 100, 100, kBlackCColor);
    frame.drawInvalidArea(&context);
    EXPECT_EQ(pixel(context, 10, 20), kOrange);
    EXPECT_TRUE(frame.getInvalidArea().isEmpty());
    // invalid, setDirty and idle only note what has to be redrawn; the single draw comes from
    // drawInvalidArea.
    EXPECT_EQ(view->draws, 1);

    // Moving a view redraws where it was.
    view->setViewSize(CRect(50, 50, 60, 60), true);
    // Only the old rectangle is invalid at once. The new place is merely dirty and joins the area
    // at the next idle, while the mouseable area has moved already.
    EXPECT_EQ(frame.getInvalidArea(), CRect(10, 20, 30, 40));
    EXPECT_EQ(view->getMouseableArea(), CRect(50, 50, 60, 60));
    EXPECT_TRUE(view->isDirty());
}

TEST(Views, ARemovedViewIsReleasedOnlyWithForget)
{
    CFrame frame(CRect(0, 0, 50, 50), nullptr, nullptr);
    auto* view = new ProbeView(CRect(0, 0, 10, 10), kOrange);
    view->remember(); // the test's own reference
    frame.addView(view);
    // One reference from new and one from remember: addView adds none but takes over the one from
    // new.
    EXPECT_EQ(view->getNbReference(), 2);
    EXPECT_TRUE(frame.isChild(view));
    // With false the frame gives its reference back to the test instead of dropping it, so the
    // count stays at 2 and the view can be added again.
    frame.removeView(view, false);
    EXPECT_EQ(view->getNbReference(), 2);
    EXPECT_FALSE(frame.isChild(view));
    EXPECT_EQ(view->getFrame(), nullptr);
    frame.addView(view);
    // With true the frame drops the reference it took over, and only the test's own is left.
    frame.removeView(view, true);
    EXPECT_EQ(view->getNbReference(), 1);
    view->forget();
}

TEST(Views, TooltipAttributeAndSupport)
{
    CFrame frame(CRect(0, 0, 100, 50), nullptr, nullptr);
    auto* view = new ProbeView(CRect(10, 10, 40, 40), kOrange);
    const char tip[] = "Delay On/Off";
    // sizeof counts the terminating zero: 12 characters and the zero make 13 bytes. Without the
    // zero the text read back below would not be a C string.
    EXPECT_TRUE(view->setAttribute(kCViewTooltipAttribute, sizeof(tip), tip));
    long size = 0;
    EXPECT_TRUE(view->getAttributeSize(kCViewTooltipAttribute, size));
    EXPECT_EQ(size, static_cast<long>(sizeof(tip)));
    char out[64];
    long got = 0;
    // Three bytes cannot hold the 13, and the call fails rather than giving a cut text.
    EXPECT_FALSE(view->getAttribute(kCViewTooltipAttribute, 3, out, got)) << "too small a buffer";
    EXPECT_TRUE(view->getAttribute(kCViewTooltipAttribute, sizeof(out), out, got));
    EXPECT_STREQ(out, tip);
    frame.addView(view);
    auto* plain = new ProbeView(CRect(60, 10, 90, 40), kRedCColor);
    frame.addView(plain);

    // The constructor registers the object with the frame and the destructor takes it out again.
    // The test owns it and deletes it while the frame still exists.
    CTooltipSupport* tips = new CTooltipSupport(&frame, nullptr, 0);
    EXPECT_EQ(frame.getTooltipSupport(), tips);
    CPoint p(20, 20);
    // The move only tells which view lies under the pointer; the text appears at the next idle.
    frame.onMouseMoved(p, 0);
    EXPECT_FALSE(tips->isShowing()) << "shown from the idle";
    frame.idle();
    EXPECT_EQ(tips->getShownText(), "Delay On/Off");
    frame.onMouseDown(p, kLButton);
    EXPECT_FALSE(tips->isShowing()) << "a press hides it";
    frame.idle();
    EXPECT_FALSE(tips->isShowing()) << "and it stays hidden on that view";
    CPoint q(70, 20);
    frame.onMouseMoved(q, 0);
    frame.idle();
    EXPECT_FALSE(tips->isShowing()) << "a view without a text shows none";
    // Having been over another view ends the suppression left by the press, so coming back shows
    // the text again.
    frame.onMouseMoved(p, 0);
    frame.idle();
    EXPECT_TRUE(tips->isShowing());
    frame.removeView(view);
    EXPECT_FALSE(tips->isShowing()) << "its view left";
    delete tips;
    EXPECT_EQ(frame.getTooltipSupport(), nullptr);
}

TEST(Views, OnOffButtonFlipsAndReports)
{
    CFrame frame(CRect(0, 0, 40, 40), nullptr, nullptr);
    RecordingListener listener;
    // Two pictures of 10 by 10 stacked in one strip: the upper, red one for value 0 and the lower,
    // lime one for value 1.
    juce::Image strip = solidImage(10, 20, juce::Colours::red);
    strip.clear({0, 10, 10, 10}, juce::Colours::lime); // "on" frame
    auto* bitmap = new CBitmap(strip);
    auto* button = new COnOffButton(CRect(5, 5, 15, 15), &listener, 2043, bitmap);
    // The button holds its own reference to the bitmap, so the test can drop the one from new.
    bitmap->forget();
    frame.addView(button);
    EXPECT_EQ(pixel(*render(frame), 6, 6), kRedCColor);
    CPoint p(6, 6);
    EXPECT_EQ(frame.onMouseDown(p, kRButton), kMouseEventNotHandled) << "left button only";
    EXPECT_EQ(frame.onMouseDown(p, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    // One call in all, from the left press: the declined right press before it reported nothing.
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].tag, 2043);
    EXPECT_EQ(listener.calls[0].value, 1.f);
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.ends, 1);
    EXPECT_EQ(pixel(*render(frame), 6, 6), kGreenCColor);
    frame.onMouseDown(p, kLButton);
    EXPECT_EQ(listener.calls.back().value, 0.f);
}

TEST(Views, KickButtonReportsOneOnlyWhenReleasedOverIt)
{
    struct Case
    {
        const char* what;
        CPoint release;
        std::vector<float> values;
    };
    // The lists hold only what the listener is told. The press itself sets the value to 1 without
    // a report, so a release outside reports just the return to 0.
    const Case cases[] = {
        {"released over the button", CPoint(8, 8), {1.f, 0.f}},
        {"released outside", CPoint(30, 30), {0.f}},
    };
    for (const Case& c : cases)
    {
        CFrame frame(CRect(0, 0, 40, 40), nullptr, nullptr);
        RecordingListener listener;
        // Two pictures of 22 rows each, which matches the height passed to the button.
        auto* bitmap = new CBitmap(solidImage(10, 44, juce::Colours::red));
        auto* button = new CKickButton(CRect(5, 5, 15, 27), &listener, 5000, 22, bitmap);
        bitmap->forget();
        frame.addView(button);
        CPoint down(6, 6);
        EXPECT_EQ(frame.onMouseDown(down, kLButton), kMouseEventHandled) << c.what;
        EXPECT_EQ(button->getValue(), 1.f) << c.what << ": pressed";
        // Copied because the frame's mouse methods need a non-const point and the case is const.
        CPoint move = c.release;
        frame.onMouseMoved(move, kLButton);
        CPoint up = c.release;
        frame.onMouseUp(up, kLButton);
        std::vector<float> got;
        for (const auto& call : listener.calls)
            got.push_back(call.value);
        EXPECT_EQ(got, c.values) << c.what;
        EXPECT_EQ(button->getValue(), 0.f) << c.what;
        // One bracket spans the press and the release, even when two values are reported in
        // between.
        EXPECT_EQ(listener.begins, 1) << c.what;
        EXPECT_EQ(listener.ends, 1) << c.what;
    }
}

TEST(Views, MovieBitmapShowsTheFrameOfItsValue)
{
    struct Case
    {
        float value;
        long frame;
        CColor colour;
    };
    // Two pictures share the range 0 to 1. The cases fix only that the change lies somewhere
    // between 0.4 and 0.6, not the exact value at which it happens.
    const Case cases[] = {{0.f, 0, kRedCColor}, {1.f, 1, kGreenCColor}, {0.4f, 0, kRedCColor}, {0.6f, 1, kGreenCColor}};
    juce::Image strip = solidImage(10, 22, juce::Colours::red);
    strip.clear({0, 11, 10, 11}, juce::Colours::lime);
    // One bitmap serves all cases. Every frame takes its lamp with it at the end of a pass, so the
    // test keeps its own reference until after the loop.
    auto* bitmap = new CBitmap(strip);
    for (const Case& c : cases)
    {
        CFrame frame(CRect(0, 0, 20, 20), nullptr, nullptr);
        auto* lamp = new CMovieBitmap(CRect(2, 2, 12, 13), nullptr, 2089, 2, 11, bitmap);
        frame.addView(lamp);
        lamp->setValue(c.value);
        EXPECT_EQ(lamp->getFrameIndex(), c.frame) << c.value;
        EXPECT_EQ(pixel(*render(frame), 3, 3), c.colour) << c.value;
    }
    bitmap->forget();
}

TEST(Views, TextEditInAFrameWithoutWindow)
{
    CFrame frame(CRect(0, 0, 120, 40), nullptr, nullptr);
    RecordingListener listener;
    auto* edit = new CTextEdit(CRect(5, 5, 100, 22), &listener, 5001, "Bank");
    auto* other = new ProbeView(CRect(0, 30, 120, 40), kOrange);
    frame.addView(edit);
    frame.addView(other);
    // The extra byte is for the terminating zero. getText is not told the buffer's size, so the
    // buffer must fit the longest text.
    char text[CTextEdit::kMaxTextLength + 1];
    edit->getText(text);
    EXPECT_STREQ(text, "Bank");

    // Return takes the edited text.
    CPoint p(10, 10);
    EXPECT_EQ(frame.onMouseDown(p, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(edit->isEditingText());
    EXPECT_EQ(frame.getFocusView(), edit);
    EXPECT_EQ(edit->getEditorText(), "Bank");
    // Changes the text in the editor only; the control's own text follows when the edit is taken.
    edit->setEditorText("Pads");
    VstKeyCode enter{0, VKEY_RETURN, 0};
    // The answer 1 means that the key was used.
    EXPECT_EQ(frame.onKeyDown(enter), 1);
    EXPECT_FALSE(edit->isEditingText());
    EXPECT_STREQ(edit->getText(), "Pads");
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].tag, 5001);
    EXPECT_EQ(frame.getFocusView(), nullptr);

    // Escape keeps the old text and tells nobody.
    edit->takeFocus();
    edit->setEditorText("Leads");
    VstKeyCode escape{0, VKEY_ESCAPE, 0};
    frame.onKeyDown(escape);
    EXPECT_STREQ(edit->getText(), "Pads");
    // Still the one report from the Return above.
    EXPECT_EQ(listener.calls.size(), 1u);

    // A press elsewhere ends the edit and takes the text.
    edit->takeFocus();
    edit->setEditorText("Strings");
    // Lies in the other probe, which starts at y = 30. The edit has to end although another view
    // takes the press.
    CPoint elsewhere(10, 35);
    frame.onMouseDown(elsewhere, kLButton);
    EXPECT_FALSE(edit->isEditingText());
    EXPECT_STREQ(edit->getText(), "Strings");
    EXPECT_EQ(listener.calls.size(), 2u);
    // Compares the two counts only, so each edit so far, the one cancelled with Escape included,
    // must have left its brackets balanced.
    EXPECT_EQ(listener.begins, listener.ends);

    // Long texts are cut at 255 bytes.
    const std::string longText(300, 'x');
    edit->setText(longText.c_str());
    EXPECT_EQ(std::string(edit->getText()).size(), 255u);

    // Removed while editing: the edit ends without a report.
    edit->takeFocus();
    frame.removeView(edit);
    EXPECT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(frame.getFocusView(), nullptr);
}

namespace
{
// Logs a begin as the tag and an end as its negative, which keeps the order of the two visible in
// one list.
class EditRecorder : public AEffGUIEditor
{
  public:
    EditRecorder() : AEffGUIEditor(nullptr) {}
    void beginEdit(VstInt32 index) override { log.push_back(index); }
    void endEdit(VstInt32 index) override { log.push_back(-index); }
    std::vector<VstInt32> log;
};
} // namespace

TEST(Views, EditBracketsReachTheEditorAndTheFrameSizeItsRectangle)
{
    EditRecorder editor;
    // The frame keeps using the editor, so the editor is declared first and outlives the frame,
    // which is released by forget at the end.
    auto* frame = new CFrame(CRect(0, 0, 1008, 608), nullptr, &editor);
    RecordingListener listener;
    auto* bitmap = new CBitmap(solidImage(10, 20, juce::Colours::red));
    frame->addView(new COnOffButton(CRect(0, 0, 10, 10), &listener, 2041, bitmap));
    bitmap->forget();
    CPoint p(1, 1);
    frame->onMouseDown(p, kLButton);
    // The frame's editor gets the brackets under the control's tag, although the control has a
    // listener of its own.
    EXPECT_EQ(editor.log, (std::vector<VstInt32>{2041, -2041}));

    EXPECT_TRUE(frame->setSize(1008, 329));
    ERect* r = nullptr;
    // Hands out a pointer to a rectangle that the test must not free. With its origin at 0, right
    // and bottom equal the width and height just set.
    editor.getRect(&r);
    EXPECT_EQ(r->right, 1008);
    EXPECT_EQ(r->bottom, 329);
    EXPECT_EQ(frame->getViewSize(), CRect(0, 0, 1008, 329));
    EXPECT_TRUE(frame->isDirty());
    frame->forget();
}

TEST(Views, AContainerDrawsTheRightPartOfItsBackgroundUnderAnyRedraw)
{
    CFrame frame(CRect(0, 0, 60, 40), nullptr, nullptr);
    // Each column of the picture has its own red value.
    juce::Image picture = solidImage(40, 20, juce::Colours::black);
    // Column x gets red 100 + x, from 100 to 139, so a pixel's red value tells which column of the
    // picture was drawn there.
    for (int x = 0; x < 40; ++x)
        picture.clear({x, 0, 1, 20}, juce::Colour(static_cast<juce::uint8>(100 + x), 0, 0));
    auto* bitmap = new CBitmap(picture);
    auto* bar = new CViewContainer(CRect(10, 10, 50, 30), &frame, bitmap);
    bitmap->forget();
    // Placed in the bar's coordinates: with the bar at (10, 10) it covers (30, 15) to (35, 20) in
    // the frame.
    auto* view = new ProbeView(CRect(20, 5, 25, 10), kBlueCColor);
    bar->addView(view);
    frame.addView(bar);
    auto picture1 = render(frame);
    EXPECT_EQ(pixel(*picture1, 10, 10).red, 100);
    // Frame column 29 is column 19 of the bar, hence 100 + 19 = 119.
    EXPECT_EQ(pixel(*picture1, 29, 12).red, 119);
    EXPECT_EQ(pixel(*picture1, 30, 15), kBlueCColor);

    // A redraw of the child's area alone repaints the background under it from the same place.
    frame.idle();
    // Drops what building and rendering the tree left behind, so that the area found below stems
    // from hiding the child alone.
    frame.clearInvalidArea();
    COffscreenContext context(&frame, 60, 40, kBlackCColor);
    view->setVisible(false);
    frame.idle();
    EXPECT_EQ(frame.getInvalidArea(), CRect(30, 15, 35, 20));
    frame.drawInvalidArea(&context);
    // Column 30 - 10 = 20 gives 120. A background started afresh at the corner of the redrawn area
    // would give 100 here.
    EXPECT_EQ(pixel(context, 30, 15).red, 120);
    EXPECT_EQ(pixel(context, 34, 19).red, 124);
    // The context is new and black, so this pixel just left of the area would show red 119 if the
    // drawing were not clipped.
    EXPECT_EQ(pixel(context, 29, 15), kBlackCColor) << "nothing outside the area was drawn";
}
