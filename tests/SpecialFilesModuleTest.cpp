// The built plug-in started on a data folder whose files were replaced by FIFOs: such a file cannot
// be opened, so the start and the release finish, the instance plays, and the FIFOs stay.
#include "HangGuard.h"
#include "TestDataRoot.h"
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

class SpecialFilesModuleTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        static int counter = 0;
        root = quorxtest::TestDataRoot::path() / ("special-files-" + std::to_string(++counter));
        fs::create_directories(root);
        ::setenv("QUORX_DATA_ROOT", root.c_str(), 1);
        product = root / "Preferences" / "Quorx2";
    }
    void TearDown() override { ::setenv("QUORX_DATA_ROOT", quorxtest::TestDataRoot::path().c_str(), 1); }

    // Loads, renders a little and releases the plug-in, all inside the hang guard.
    void startAndRelease(const std::vector<std::string>& fifos)
    {
        bool loaded = false, finite = false;
        const bool returned = quorxtest::returnsWithin(
            [&]
            {
                VstTestHost host;
                std::string error;
                loaded = host.load(QUORX_VST_PATH, &error);
                if (!loaded)
                    return;
                host.setSampleRate(44100.0f);
                host.setBlockSize(64);
                host.resume();
                host.prepareBuffers(512);
                host.sendMidi({VstTestHost::noteOn(0, 0, 60, 100)});
                for (int i = 0; i < 20; ++i)
                    host.processReplacing(64);
                finite = host.outputsFinite();
            },
            fifos);
        EXPECT_TRUE(returned) << "the start or the release blocked";
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(finite);
    }

    fs::path root, product;
};

// Every parameter and patch file of the library, the tree cache and its start-up marker.
TEST_F(SpecialFilesModuleTest, PresetFilesAndTheTreeCacheAsFifosNeverBlock)
{
    startAndRelease({}); // installs the factory library
    std::vector<fs::path> targets = {product / "pqtz.dat", product / "session.dat"};
    for (const auto& entry : fs::recursive_directory_iterator(product / "save"))
    {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && (name == "Parametres" || name.rfind("Patch", 0) == 0))
            targets.push_back(entry.path());
    }
    ASSERT_GT(targets.size(), 2u) << "the factory library holds preset files";
    std::vector<std::string> fifos;
    for (const fs::path& target : targets)
    {
        fs::remove(target);
        ASSERT_TRUE(quorxtest::makeFifo(target.string())) << target;
        fifos.push_back(target.string());
    }

    startAndRelease(fifos);
    for (const std::string& fifo : fifos)
    {
        if (fifo.find("/save/") == std::string::npos)
            continue; // the cache is written anew from the folders
        EXPECT_TRUE(quorxtest::isFifo(fifo)) << fifo << ": left as it was";
    }
}
} // namespace
