// Test helpers for tests that load the built plug-in: the preset library its first instance finds
// in the test's data folder. A plug-in that finds no library installs its factory banks, so a test
// that means the default program starts from an empty user library instead.
#pragma once

#include "TestDataRoot.h"

#include <filesystem>

namespace quorxtest
{
inline std::filesystem::path ProductFolder()
{
    return TestDataRoot::path() / "Preferences" / "Quorx2";
}

// A library folder holding one bank folder without a name file: a library to the installer, no
// bank to the tree. Every instance then starts on the default program.
inline void UseEmptyUserLibrary()
{
    std::error_code ignored;
    std::filesystem::remove_all(ProductFolder() / "save", ignored);
    for (const char* stale : {"pqtz.dat", "session.dat"}) // a tree cache kept from an earlier instance
        std::filesystem::remove(ProductFolder() / stale, ignored);
    std::filesystem::create_directories(ProductFolder() / "save" / "P0");
}
} // namespace quorxtest
