// A test fixture with a preset library of its own per test in a temporary data folder, laid out
// before the first instance reads it.
#pragma once

#include "Encoder.h"
#include "TestDataRoot.h"
#include "TestQuorx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace quorxtest
{
// The voice blocks RoundTripValue gives the eight positions (ids 2000..2007).
inline constexpr int kRoundTripBlocks[8] = {3, 0, 6, 1, 7, 2, 5, 4};

// A value for preset id `id` in [low, high] that the preset files give back exactly: the voice
// blocks 2000..2007 each referred to once, any float for scrambled values, and for plain lines
// (seven significant digits) at most six decimals, four over wide spans.
inline float RoundTripValue(int id, float low, float high, std::mt19937& random)
{
    if (id >= 2000 && id <= 2007)
        return float(kRoundTripBlocks[id - 2000]);
    if (id < 496 && Encoder::isScrambledIndex(id % 62))
        return std::uniform_real_distribution<float>(low, high)(random);
    const double step = high - low > 2.0f ? 1e-4 : 1e-6;
    return float(std::round(std::uniform_real_distribution<double>(low, high)(random) / step) * step);
}

class InstrumentLibraryTest : public ::testing::Test
{
  protected:
    explicit InstrumentLibraryTest(const char* stem) : mStem(stem) {}

    void SetUp() override
    {
        static int counter = 0;
        FakeHost::get().reset();
        root = TestDataRoot::path() / (mStem + "-" + std::to_string(++counter));
        std::filesystem::create_directories(root);
        ::setenv("QUORX_DATA_ROOT", root.c_str(), 1);
        product = root / "Preferences" / "Quorx2";
    }
    void TearDown() override
    {
        EXPECT_EQ(Quorx::GetInstanceCount(), 0);
        ::setenv("QUORX_DATA_ROOT", TestDataRoot::path().c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Paths are relative to the product's data folder unless absolute.
    void put(const std::filesystem::path& file, const std::string& bytes) const
    {
        const std::filesystem::path target = product / file;
        std::filesystem::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << bytes;
    }
    std::string get(const std::filesystem::path& file) const
    {
        std::ifstream in(product / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::filesystem::path& file) const { return std::filesystem::exists(product / file); }

    // save/P<bank>[/B<subBank>[/I<preset>]], relative to the data folder.
    static std::string folder(int bank, int subBank = -1, int preset = -1)
    {
        std::string path = "save/P" + std::to_string(bank);
        if (subBank >= 0)
            path += "/B" + std::to_string(subBank);
        if (preset >= 0)
            path += "/I" + std::to_string(preset);
        return path;
    }
    // One preset with its name files and its "Parametres".
    void preset(int bank, const char* bankName, int subBank, const char* subBankName, int number,
                const char* name, const std::string& parametres = "") const
    {
        put(folder(bank) + "/NomPreset", bankName);
        put(folder(bank, subBank) + "/NomBanque", subBankName);
        put(folder(bank, subBank, number) + "/NomInstrument", name);
        put(folder(bank, subBank, number) + "/Parametres", parametres);
    }

    std::filesystem::path root, product;

  private:
    std::string mStem;
};
} // namespace quorxtest
