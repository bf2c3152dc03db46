// The picture cache: lifetime with the editors, the first loader fixing an id's transparency,
// pictures read from a real resources folder.
#include "BitmapManager.h"
#include "ResourceFolder.h"
#include "TestWidgets.h"
#include "cbitmap.h"

#include <gtest/gtest.h>

using namespace widgettest;

namespace
{
const juce::Colour kMagenta(255, 0, 255);
const juce::Colour kRed(200, 0, 0);

class BitmapCache : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The cache is shared by the whole process, so pictures left by an earlier test must go
        // first. This does not reset the editor count, which is why the count is asserted
        // separately.
        BitmapManager::forgetAll();
        ASSERT_EQ(BitmapManager::getEditorCount(), 0);
        resources.write(7, 4, 2, kRed, kRed);
        // The only picture here that contains the key colour.
        resources.write(8, 4, 2, kMagenta, kRed);
    }
    void TearDown() override { BitmapManager::forgetAll(); }

    // GoogleTest builds a new fixture for each test, so every test starts with its own folder
    // object.
    ResourceFolder resources;
};

TEST_F(BitmapCache, SurvivesTwoRegistAndOneUnregistAndIsEmptiedByTheSecond)
{
    BitmapManager::regist();
    BitmapManager::regist();
    CBitmap* seven = BitmapManager::getBitmap(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_TRUE(seven->isLoaded());
    EXPECT_EQ(seven->getWidth(), 4);
    EXPECT_EQ(seven->getHeight(), 2);

    BitmapManager::unregist();
    EXPECT_EQ(BitmapManager::getEditorCount(), 1);
    EXPECT_EQ(BitmapManager::getCachedCount(), 1);
    // The same pointer shows that the picture stayed cached while one editor remained.
    EXPECT_EQ(BitmapManager::getBitmap(7), seven);

    BitmapManager::unregist();
    EXPECT_EQ(BitmapManager::getEditorCount(), 0);
    EXPECT_EQ(BitmapManager::getCachedCount(), 0);
    BitmapManager::unregist(); // one too many changes nothing
    EXPECT_EQ(BitmapManager::getEditorCount(), 0);
}

TEST_F(BitmapCache, TheFirstLoaderOfAnIdFixesItsTransparency)
{
    // Picture 7 is first asked for without a key; the later transparent request must return the
    // same bitmap and leave its key off. Picture 8 checks the opposite order.
    CBitmap* plain = BitmapManager::getBitmap(7);
    EXPECT_EQ(BitmapManager::getTransparentBitmap(7), plain);
    EXPECT_FALSE(plain->isTransparencyEnabled());

    CBitmap* keyed = BitmapManager::getTransparentBitmap(8);
    EXPECT_EQ(BitmapManager::getBitmap(8), keyed);
    EXPECT_TRUE(keyed->isTransparencyEnabled());
    EXPECT_EQ(keyed->getTransparentColor(), (CColor{255, 0, 255, 0}));
    EXPECT_EQ(BitmapManager::getCachedCount(), 2);
}

TEST_F(BitmapCache, TheMagentaKeyLeavesThePanelUnderIt)
{
    // The green fill stands for the panel: it must show through at (0, 0), where the picture is
    // magenta, and be covered by red at (3, 1).
    COffscreenContext offscreen(nullptr, 4, 2, CColor{0, 90, 0, 255});
    CRect where(0, 0, 4, 2);
    BitmapManager::getTransparentBitmap(8)->drawTransparent(&offscreen, where);
    EXPECT_EQ(pixelAt(offscreen, 0, 0), (CColor{0, 90, 0, 255}));
    EXPECT_EQ(pixelAt(offscreen, 3, 1), (CColor{200, 0, 0, 255}));
}

TEST_F(BitmapCache, AMissingPictureIsCachedUnloaded)
{
    CBitmap* missing = BitmapManager::getBitmap(99);
    // A failed load still yields a bitmap object, so callers test isLoaded and not the pointer.
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->isLoaded());
    EXPECT_EQ(BitmapManager::getBitmap(99), missing);
    // A picture written afterwards is not looked for again.
    resources.write(99, 2, 2, kRed, kRed);
    // The unloaded entry is found in the map, so no second load is tried until the cache is
    // emptied.
    EXPECT_FALSE(BitmapManager::getBitmap(99)->isLoaded());
}
} // namespace
