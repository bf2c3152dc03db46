// The instrument's control-map file in the data folder, opened through the file access layer.
#include "CPFileIO.h"
#include "TestQuorx.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{
TEST(DataFolder, ControlMidiFileOpensForWritingAndReading)
{
    quorxtest::FakeHost::get().reset();
    const std::filesystem::path save = quorxtest::TestDataRoot::path() / "Preferences" / "Quorx2" / "save";
    // Removes what an earlier run may have left, so that the first attempt to read finds no file.
    std::filesystem::remove_all(save);
    quorxtest::TestQuorx q;
    EXPECT_EQ(q.OuvrirFichierControlMidiLecture(), nullptr) << "no file yet";

    // The folder has to exist before the file is opened for writing.
    std::filesystem::create_directories(save);
    std::unique_ptr<CCPFileIO> out(q.OuvrirFichierControlMidiEcriture());
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Write("map 7\n", 6, 1), 0);
    // Closed before the file is opened again for reading, so the text has been written out.
    EXPECT_EQ(out->Close(), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(save / "controlMidi"));

    std::unique_ptr<CCPFileIO> in(q.OuvrirFichierControlMidiLecture());
    ASSERT_NE(in, nullptr);
    char token[8];
    // Reading stops at the blank, so "map 7" yields "map".
    ASSERT_EQ(in->ScanString(token, int(sizeof token)), 0);
    EXPECT_STREQ(token, "map");
    in->Close();
    std::filesystem::remove_all(save);
}
} // namespace
