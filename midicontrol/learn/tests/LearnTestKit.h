// For the learn tests: a control folder with two configurations under a real repository and
// client, dialogs and menus answered by the test, and an editor whose bridge carries the learn
// operations to the client the way the instrument's bridge does (the range through 2145/2146).
#pragma once

#include "AMidiLearnWindow.h"
#include "BitmapManager.h"
#include "ControlMapClient.h"
#include "ControlMapRepository.h"
#include "LearnDialogs.h"
#include "LearnMenuSupport.h"
#include "cframe.h"
#include "TestDataRoot.h"
#include "WidgetTestKit.h"
#include "coptionmenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace learntest
{
using T = ControlMap;
constexpr int kMinId = 2145;
constexpr int kMaxId = 2146;

// Records every dialog as "kind: title | message" and answers as told.
class ScriptedDialogs : public learn::DialogHook
{
  public:
    ScriptedDialogs() { learn::setDialogHook(this); }
    ~ScriptedDialogs() override { learn::setDialogHook(nullptr); }

    bool askName(const learn::DialogText& text, juce::String& name) override
    {
        shown.push_back("name: " + text.title.toStdString() + " | " + text.message.toStdString() + " | " +
                        name.toStdString());
        if (!nameAnswer)
            return false;
        name = *nameAnswer;
        return true;
    }
    bool askYesNo(const learn::DialogText& text) override
    {
        shown.push_back("yesno: " + text.title.toStdString() + " | " + text.message.toStdString());
        return yes;
    }
    void showMessage(const learn::DialogText& text) override
    {
        shown.push_back("message: " + text.title.toStdString() + " | " + text.message.toStdString());
    }

    std::optional<juce::String> nameAnswer; // none: "Cancel"
    bool yes = false;
    std::vector<std::string> shown;
};

// While it lives, every menu that pops up is answered with entry index of itself.
class MenuAnswer
{
  public:
    explicit MenuAnswer(long index)
    {
        COptionMenu::setPopupHook([index](COptionMenu& menu) { return COptionMenu::Answer{&menu, index}; });
    }
    ~MenuAnswer() { COptionMenu::setPopupHook(nullptr); }
};

// "a" (id 0: cc 7 -> 10 over 0.25..0.75) and "b" (id 1: nrpn 258 -> 20), "a" the default.
class ControlFolder : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(RefCountedSingleton<ControlMapRepository>::exists());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = juce::File(quorxtest::TestDataRoot::path().string())
                     .getChildFile("learn")
                     .getChildFile(juce::String(info->test_suite_name()) + "-" + info->name());
        folder.deleteRecursively();
        ASSERT_TRUE(folder.createDirectory().wasOk());
        folder.getChildFile("a.xml").replaceWithText(
            "<map id=\"0\"><map name=\"map\"><control type=\"cc\" id=\"7\"><entry param=\"10\" min=\"0.25\" "
            "max=\"0.75\"/></control></map></map>");
        folder.getChildFile("b.xml").replaceWithText(
            "<map id=\"1\"><map name=\"map\"><control type=\"nrpn\" id=\"258\"><entry param=\"20\" min=\"0\" "
            "max=\"0.5\"/></control></map></map>");
        repository = RefCountedSingleton<ControlMapRepository>::getInstance();
        repository->init(folder);
        ASSERT_EQ(repository->getConfigCount(), 2);
        client = std::make_unique<ControlMapClient>();
        client->load("a");
    }
    void TearDown() override
    {
        release();
        BitmapManager::forgetAll(); // the pictures the controls cached, as the last editor's close does
    }

    // A fresh folder, repository and client, for each case of a table.
    void fresh()
    {
        release();
        SetUp();
    }
    // The client and the repository go; the last release writes the folder.
    void release()
    {
        client.reset();
        repository.reset();
        EXPECT_FALSE(RefCountedSingleton<ControlMapRepository>::exists());
    }
    std::vector<std::string> filesOnDisk() const
    {
        std::vector<std::string> names;
        for (const juce::File& f : folder.findChildFiles(juce::File::findFiles, false, "*.xml"))
            names.push_back(f.getFileName().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Entries of a configuration file on disk, as "type id -> parameter min..max".
    std::vector<std::string> entriesOnDisk(const char* name) const
    {
        ControlMap map(-1, name);
        map.load(folder.getChildFile(name));
        std::vector<std::string> lines;
        for (const auto& [key, entry] : map.getEntries())
            lines.push_back(std::string(key.type == T::kTypeNRPN ? "nrpn " : "cc ") + std::to_string(key.id) +
                            " -> " + std::to_string(entry.getParameter()) + " " +
                            widgettest::RecordingInstrument::number(entry.getMin()) + ".." +
                            widgettest::RecordingInstrument::number(entry.getMax()));
        return lines;
    }

    juce::File folder;
    ControlMapRepositoryPtr repository;
    std::unique_ptr<ControlMapClient> client;
};

class NamedInstrument : public widgettest::RecordingInstrument
{
  public:
    const char* ParamName(int) override { return "Cutoff"; }
};

// The learn operations over the client, as the instrument's bridge carries them.
class LearnBridge : public InstrumentInterface
{
  public:
    LearnBridge(VstInstInterface* instrument, ControlMapClient& client)
        : InstrumentInterface(instrument), client(client)
    {
    }
    ~LearnBridge() override { closeLearnWindow(); }

    void setParameter(int id, float value) override
    {
        if (id == kMinId)
            setControlMin(value);
        else if (id == kMaxId)
            setControlMax(value);
        else
            InstrumentInterface::setParameter(id, value);
    }
    float getParameter(int id) override
    {
        if (id != kMinId && id != kMaxId)
            return InstrumentInterface::getParameter(id);
        const int p = client.getLearntParameter();
        const Type type = client.getControlType(p);
        const int control = client.getControlId(p);
        return id == kMinId ? getControlMin(type, control, p) : getControlMax(type, control, p);
    }
    void assignControl(Type type, int controlId, int id) override
    {
        assigned.push_back(std::to_string(type) + " " + std::to_string(controlId) + " " + std::to_string(id));
        client.assign(type, controlId, id);
    }
    void clearControl(int id) override { client.clear(id); }
    Type getControlType(int id) override { return client.getControlType(id); }
    int getControlId(int id) override { return client.getControlId(id); }
    void setControlMin(float value) override { client.setMin(value); }
    void setControlMax(float value) override { client.setMax(value); }
    float getControlMin(Type type, int controlId, int id) override
    {
        return client.getMin(type, controlId, id);
    }
    float getControlMax(Type type, int controlId, int id) override
    {
        return client.getMax(type, controlId, id);
    }
    bool isLearningControl() override { return client.learnMode.load(); }
    void startLearningControl(int id) override
    {
        client.setLearntParameter(id);
        client.learnMode.store(true);
    }
    void stopLearningControl(int) override { client.learnMode.store(false); }
    void openLearnWindow(AAssignableComponent* component, int id) override
    {
        closeLearnWindow();
        window.reset(AMidiLearnWindow::open(this, component, id, kMinId, kMaxId));
    }
    void openLearnWindow(APanel* panel, CPoint at, int id) override
    {
        closeLearnWindow();
        window.reset(AMidiLearnWindow::open(this, panel, at, id, kMinId, kMaxId));
    }
    void closeLearnWindow() override
    {
        if (window != nullptr)
            window->close();
    }

    ControlMapClient& client;
    std::unique_ptr<AMidiLearnWindow> window;
    std::vector<std::string> assigned;
};

// A host frame with the frame control at its top-left (host-view and panel coordinates agree).
struct LearnEditor
{
    explicit LearnEditor(ControlMapClient& client) : bridge(&instrument, client)
    {
        bridge.setGuiInterface(&gui);
        gui.setInstrumentInterface(&bridge);
        CRect controlRect(0, 0, 1008, 600);
        CPoint offset(0, 0);
        frame = new AFrame(controlRect, nullptr, 0, nullptr, offset, &host, &bridge, &gui);
        frame->setFrame(&host);
        panel = new widgettest::ColourPanel(CColor{40, 40, 44, 255}, &bridge, &gui);
        panel->setBounds(0, 0, 1008, 600);
        frame->setContentPanel(panel);
        host.addView(frame);
    }
    ~LearnEditor()
    {
        bridge.closeLearnWindow();
        bridge.window.reset();
        host.removeAll();
    }

    void down(int x, int y, long buttons = kLButton)
    {
        CPoint p(x, y);
        frame->onMouseDown(p, buttons);
    }
    void drag(int x, int y)
    {
        CPoint p(x, y);
        frame->onMouseMoved(p, kLButton);
    }
    void up(int x, int y)
    {
        CPoint p(x, y);
        frame->onMouseUp(p, 0);
    }
    void click(int x, int y)
    {
        down(x, y);
        up(x, y);
    }
    // Clicks the middle of c, wherever it is drawn.
    void clickOn(AComponent* c)
    {
        click(c->getAbsolutePosX(true) + c->getWidth() / 2, c->getAbsolutePosY(true) + c->getHeight() / 2);
    }
    void idle() { frame->idle(1000, 590); }
    void draw() { frame->draw(&screen); }

    NamedInstrument instrument;
    GuiInterface gui;
    LearnBridge bridge;
    CFrame host{CRect(0, 0, 1008, 600), nullptr, nullptr};
    COffscreenContext screen{nullptr, 1008, 600, kBlackCColor};
    AFrame* frame = nullptr;
    widgettest::ColourPanel* panel = nullptr;
};
// The toolbar's part: forwards its controls' changes to the support and closes the learn window.
struct Toolbar : CControlListener, LearnMenuSupportListener
{
    explicit Toolbar(ControlMapClient* client) : client(client), support(this) {}
    void valueChanged(CControl* control) override { support.process(control, client); }
    void closeLearnWindow() override { ++closes; }

    void build() { support.create(CRect(10, 4, 110, 20), CRect(120, 4, 140, 20), this, &host, client); }
    // A press through the frame, as the host delivers it.
    void press(const CRect& r)
    {
        CPoint p(r.left + 2, r.top + 2);
        host.onMouseDown(p, kLButton);
        host.onMouseUp(p, 0);
    }
    void pressButton() { press(support.getLearnButton()->getViewSize()); }
    // Pops the menu up through the frame and answers it with entry index.
    void choose(long index)
    {
        const MenuAnswer answer(index);
        press(support.getMenu()->getViewSize());
    }

    ControlMapClient* client;
    LearnMenuSupport support;
    CFrame host{CRect(0, 0, 400, 30), nullptr, nullptr};
    int closes = 0;
};

} // namespace learntest
