// The learn menu's real dialogs in an Xvfb of the test's own: the menu command returns while the
// dialog shows (no nested loop), the answer arrives from the host's idle, and an answer that
// arrives after the toolbar went is dropped.
#include "LearnTestKit.h"
#include "viewkitthreads.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "X11TestSupport.h"
#include "x11atoms.h"
#undef KeyPress // Xlib's event code, not JUCE's class

#include <functional>
#include <memory>

using namespace learntest;

namespace
{
constexpr int kMaxPasses = 200;

class RealDialogs : public ControlFolder
{
  protected:
    void SetUp() override
    {
        server = std::make_unique<viewkit_test::Xvfb>();
        if (!server->running())
            GTEST_SKIP() << "Xvfb is not available";
        ::setenv("DISPLAY", server->display().c_str(), 1);
        internWindowManagerAtoms();
        viewkit::startGui();
        started = true;
        ControlFolder::SetUp();
    }
    void TearDown() override
    {
        ControlFolder::TearDown();
        if (started)
            viewkit::stopGui();
        if (display != nullptr)
            XCloseDisplay(display);
        server.reset();
        ::unsetenv("DISPLAY");
    }

    // A dialog is a top-level window: JUCE sets the hints a window manager announces, and a bare
    // server knows none of their names. The connection stays open, as a desktop's clients do: a
    // server left without clients resets and forgets its atoms.
    void internWindowManagerAtoms()
    {
        display = XOpenDisplay(server->display().c_str());
        ASSERT_NE(display, nullptr);
        viewkit::internWindowManagerAtoms(display);
    }

    static juce::AlertWindow* shownDialog()
    {
        auto* modal = juce::ModalComponentManager::getInstance();
        return modal->getNumModalComponents() == 1
                   ? dynamic_cast<juce::AlertWindow*>(modal->getModalComponent(0))
                   : nullptr;
    }
    // Idles like the host until done() holds, a bounded number of passes.
    static bool idleUntil(viewkit::HostGuiScope& scope, const std::function<bool()>& done)
    {
        for (int i = 0; i < kMaxPasses && !done(); ++i)
            scope.processPendingEvents();
        return done();
    }

    std::unique_ptr<viewkit_test::Xvfb> server;
    ::Display* display = nullptr;
    bool started = false;
};

TEST_F(RealDialogs, TheNamePromptShowsWithoutBlockingAndItsSaveAddsTheConfiguration)
{
    viewkit::HostGuiScope scope;
    ASSERT_TRUE(scope.isActive());
    Toolbar bar(client.get());
    bar.build();
    bar.choose(0); // returns with the prompt showing
    juce::AlertWindow* prompt = shownDialog();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->getName(), "New configuration name");
    EXPECT_EQ(prompt->getTextEditorContents("configName"), "New Config");
    EXPECT_EQ(client->getConfigCount(), 2) << "nothing happens before the answer";

    prompt->getTextEditor("configName")->setText("fresh");
    // "Save" by its key, as the user would; through the base, where it is public.
    static_cast<juce::Component*>(prompt)->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(idleUntil(scope, [&] { return client->getConfigCount() == 3; }));
    EXPECT_EQ(client->getCurrent(), repository->get("fresh"));
    EXPECT_TRUE(idleUntil(
        scope, [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

TEST_F(RealDialogs, AnAnswerAfterTheToolbarWentIsDropped)
{
    viewkit::HostGuiScope scope;
    ASSERT_TRUE(scope.isActive());
    {
        Toolbar bar(client.get());
        bar.build();
        bar.choose(2); // "Remove a?"
        juce::AlertWindow* confirm = shownDialog();
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->getName(), "Remove a?");
    }
    EXPECT_TRUE(idleUntil(
        scope, [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }))
        << "the dialog went with the toolbar";
    for (int i = 0; i < 5; ++i)
        scope.processPendingEvents();
    EXPECT_EQ(client->getConfigCount(), 2);
    EXPECT_EQ(client->getCurrent(), repository->get("a"));
}
} // namespace
