// Test helpers: a preset library laid out on disk in a fresh temporary data root.
#pragma once

#include "TestDataRoot.h"

#include <string>

// Turns bank, sub-bank and preset numbers into relative paths and reads or writes name files there
// through a temporary data root. The path helpers build on one another, so presetPath(0, 1, 2,
// "NomInstrument") gives save/P0/B1/I2/NomInstrument.
class LibraryFixture
{
  public:
    // Name files hold exactly the bytes given.
    void bank(int n, const std::string& nameFile) const
    {
        data.put(bankPath(n, "NomPreset").c_str(), nameFile);
    }
    void subBank(int n, int m, const std::string& name) const
    {
        data.put(subBankPath(n, m, "NomBanque").c_str(), name);
    }
    // A preset also gets an empty Parametres file beside its name file.
    void preset(int n, int m, int k, const std::string& name) const
    {
        data.put(presetPath(n, m, k, "NomInstrument").c_str(), name);
        data.put(presetPath(n, m, k, "Parametres").c_str(), "");
    }

    // Without a file name the result is the folder itself, with no slash at the end: bankPath(3)
    // gives save/P3.
    static std::string bankPath(int n, const char* file = nullptr)
    {
        return "save/P" + std::to_string(n) + (file != nullptr ? std::string("/") + file : std::string());
    }
    static std::string subBankPath(int n, int m, const char* file = nullptr)
    {
        return bankPath(n) + "/B" + std::to_string(m) +
               (file != nullptr ? std::string("/") + file : std::string());
    }
    static std::string presetPath(int n, int m, int k, const char* file = nullptr)
    {
        return subBankPath(n, m) + "/I" + std::to_string(k) +
               (file != nullptr ? std::string("/") + file : std::string());
    }

    bool exists(const std::string& relative) const { return data.exists(relative.c_str()); }
    std::string get(const std::string& relative) const { return data.get(relative.c_str()); }
    bool isFolder(const std::string& relative) const
    {
        return data.product.getChildFile(relative).isDirectory();
    }

    // Declared before specific, so the data root is already set up when MakeProductConstants runs.
    TestDataRoot data;
    PluginSpecific specific = MakeProductConstants();
};
