// A private data root and VST folder for one test process, so that tests never touch the user's
// real folders. Removed when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace quorxtest
{
class TestDataRoot
{
  public:
    static const std::filesystem::path& path()
    {
        static TestDataRoot root;
        return root.mPath;
    }

  private:
    TestDataRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorx-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        mPath = pattern;
        std::filesystem::create_directories(mPath / "vst");
        setenv("QUORX_DATA_ROOT", mPath.c_str(), 1);
        setenv("QUORX_VST_DIR", (mPath / "vst").c_str(), 1);
    }
    ~TestDataRoot()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }

    std::filesystem::path mPath;
};

// Set before main, ahead of any instance: every test binary that includes this header is covered.
inline const bool kTestDataRootReady = !TestDataRoot::path().empty();
} // namespace quorxtest
