// FactoryLibrary: the read-only factory banks shipped in the bundle's Resources/factory folder, and
// their installation into a data folder that holds no preset library yet.
#pragma once

#include <juce_core/juce_core.h>

namespace FactoryLibrary
{
// Inside the bundle's resources folder: the factory banks as bank folders P0, P1, ... laid out as
// under the data folder's "save".
inline constexpr const char* kFactoryFolder = "factory";
inline constexpr const char* kPresetRoot = "save";

enum class Result
{
    Installed,      // the factory banks were copied in
    LibraryPresent, // the data folder already holds banks (or something under a bank's name): untouched
    NoFactoryBanks, // the resources hold no factory banks: nothing to copy
    Failed          // a copy failed; nothing half-copied is left under a bank's name
};

// The bundle's Resources folder: beside the shared object this code is linked into
// (<bundle>/<stem>.so -> <bundle>/Resources).
juce::File BundleResourcesFolder();

// Whether <dataFolder>/save holds any entry named P followed by digits: a library, or the remains
// of one, that an installation must never write over.
bool HoldsLibrary(const juce::File& dataFolder);

// Copies <resourcesFolder>/factory/P<n> to <dataFolder>/save/P<n> when the data folder holds no
// library. The banks are copied under a hidden temporary name first and renamed into place once
// complete, so an interrupted or failed copy never looks like a library. Processes starting
// together see the library whole or not at all: one installs at a time (a lock file in the data
// folder), the others wait and look again, and the library appears in one rename (the whole
// preset root when there is none yet, else the first bank last).
Result InstallFactoryLibraryIfEmpty(const juce::File& resourcesFolder, const juce::File& dataFolder);
} // namespace FactoryLibrary
