// PresetTree: the tree cache "pqtz.dat" (its writer, which also scans the folders into the tree,
// and its reader), the start-up marker check and how the tree is obtained at creation.
//
// Records, each a chunk record: <stem> version, NBBK count, then per bank BANK name, TYPE
// FACTORY|USER, NBSB count, per sub-bank SBNK name, NBPR count, per preset PRST name. Counts are
// decimal with at least two digits.
#include "PresetTree.h"

#include "CPFileIO.h"
#include "Chunk.h"
#include "NumberText.h"
#include "PluginSpecific.h"
#include "PresetFolders.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace
{
// The writer compares a name file's second token with this text and the reader compares the TYPE
// payload with it, so both sides must keep the same spelling.
constexpr const char* kFactoryMark = "FACTORY";
constexpr const char* kUserMark = "USER";
constexpr const char* kDefaultStem = "QUOR";
constexpr const char* kDefaultCacheFile = "pqtz.dat";
constexpr const char* kDefaultSessionFile = "session.dat";
// A count in the cache below this is refused.
constexpr int kCountRefused = -5;

// Writer and reader both take the first record's ID from here, so a changed stem makes an older
// cache fail its first Read. The pointer may lead into specific's own string and lives no longer
// than that.
const char* StemOf(const PluginSpecific* specific)
{
    return specific != nullptr && !specific->chunkStem.empty() ? specific->chunkStem.c_str() : kDefaultStem;
}

// The default covers a null specific alone. An empty configured name comes back empty, and callers
// test for that before they open or delete anything.
std::string CacheFileOf(const PluginSpecific* specific)
{
    return specific != nullptr ? specific->treeCacheFile : std::string(kDefaultCacheFile);
}

std::string SessionFileOf(const PluginSpecific* specific)
{
    return specific != nullptr && !specific->sessionFile.empty() ? specific->sessionFile
                                                                 : std::string(kDefaultSessionFile);
}

using PresetFolders::MakeIO;
} // namespace

//==============================================================================
// Writer

size_t PresetTree::ReadToken(CCPFileIO& file)
{
    // Cleared first so that a scan which stores nothing yields length 0 instead of the previous
    // token.
    mText[0] = '\0';
    file.ScanString(mText.get(), kTextSize + 1);
    return std::strlen(mText.get());
}

// The record writes to the file last given to SetFile, so BuildTreeFile must have set it before
// any of the cache-file steps run.
void PresetTree::WriteRecord(const char* id, const char* data, size_t length)
{
    // Records refused by a cache file that could not be made are ignored: the scan goes on.
    mCacheRecord->SetID(id);
    // The length is clamped before the cast; the cast alone would turn 65537 into 1 with a 16-bit
    // unsigned short.
    mCacheRecord->SetDatas(data, static_cast<unsigned short>(std::min<size_t>(length, CChunk::kMaxPayload)));
    mCacheRecord->Write();
}

void PresetTree::WriteCount(const char* id, int count)
{
    // A count of 3 is stored as "03", length 2. A length that is not positive produces a record
    // with an empty payload.
    char text[24];
    const int length = NumberText::FormatCount(count, text, int(sizeof text));
    WriteRecord(id, text, length > 0 ? size_t(length) : 0);
}

// The result is that of the folder scan, not of the cache file: when the file cannot be opened the
// pass still runs and can fill the tree. Each step below takes the write lock again, which relies
// on the lock being re-entrant on one thread.
int PresetTree::BuildTreeFile(bool build)
{
    WriteLock lock(*this);
    auto io = MakeIO(mSpecific);
    const std::string cacheFile = CacheFileOf(mSpecific);
    const bool opened = !cacheFile.empty() && io->Open(cacheFile.c_str(), "wb") == 0;
    const int result = BuildTreeFile(io.get(), build);
    // Closed before the delete, which some platforms refuse for an open file. The test of opened
    // keeps a file that this call could not open from being deleted.
    io->Close();
    // A scan stopped half-way leaves no partial cache behind.
    if (result != 0 && opened)
        io->Delete(cacheFile.c_str());
    return result;
}

int PresetTree::BuildTreeFile(CCPFileIO* file, bool build)
{
    WriteLock lock(*this);
    if (file == nullptr)
        return -1;
    // Only a building pass puts folders back; with build false the library folders are just read.
    if (build)
        RecoverLeftoverFolders();
    mCacheRecord->SetFile(file);
    // Four characters go out without the terminator; the reader pads a shorter payload with '0'.
    WriteRecord(StemOf(mSpecific), mVersion, 4);
    const int count = CBank::GetNbBank(mSpecific);
    // The reader expects exactly this many banks, so a bank that cannot be read ends the pass
    // instead of being skipped. The same holds for NBSB and NBPR.
    WriteCount("NBBK", count);
    for (int n = 0; n < count; ++n)
        if (const int result = BuildBankCacheFile(n, build); result != 0)
            return result;
    return 0;
}

// The new bank stays in the unique_ptr until everything beneath it has succeeded, so an early
// return frees it with its sub-banks. Records already written and banks already listed remain for
// the caller to discard.
int PresetTree::BuildBankCacheFile(int n, bool build)
{
    WriteLock lock(*this);
    std::unique_ptr<CBank> bank(build ? new CBank(mSpecific) : nullptr);
    const std::string bankFolder = getBankPath(n);
    auto io = MakeIO(mSpecific);
    const int opened =
        io->Open(PresetFolders::Join(mSpecific, bankFolder, CCPFileIO::PRESET_NAME).c_str(), "rb");
    if (opened != 0)
    {
        io->Close();
        return opened;
    }
    // The name file holds the name, then the kind. Both pass through mText, so the name must be
    // recorded and copied to the bank before the next ReadToken overwrites it.
    const size_t nameLength = ReadToken(*io);
    WriteRecord("BANK ", mText.get(), nameLength);
    if (bank != nullptr)
        bank->SetName(mText.get());
    ReadToken(*io);
    // Only an exact match makes a factory bank; a missing or different second token gives a
    // writable user bank.
    const bool factory = std::strcmp(mText.get(), kFactoryMark) == 0;
    const char* kind = factory ? kFactoryMark : kUserMark;
    WriteRecord("TYPE", kind, std::strlen(kind));
    if (bank != nullptr)
        bank->SetWritable(!factory);
    io->Close();
    io.reset();

    const int subBanks = CBank::GetNbSubBankFile(mSpecific, bankFolder.c_str());
    WriteCount("NBSB", subBanks);
    for (int m = 0; m < subBanks; ++m)
        if (const int result = BuildSubBankCacheFile(bank.get(), n, m); result != 0)
            return result;
    if (bank != nullptr)
    {
        // The size before the push is the new position: with three banks listed, the new one gets
        // index 3.
        bank->SetIndex(static_cast<int>(mBanks.size()));
        mBanks.push_back(bank.release());
    }
    return 0;
}

// A null bank means records only, and the null is passed on as a null subBank to the preset step.
int PresetTree::BuildSubBankCacheFile(CBank* bank, int n, int m)
{
    WriteLock lock(*this);
    std::unique_ptr<CSubBank> subBank(bank != nullptr ? new CSubBank(mSpecific) : nullptr);
    const std::string bankFolder = getBankPath(n);
    const std::string folder = PresetFolders::SubBankFolder(mSpecific, bankFolder, m);
    auto io = MakeIO(mSpecific);
    const int opened = io->Open(PresetFolders::Join(mSpecific, folder, CCPFileIO::BANQUE_NAME).c_str(), "rb");
    if (opened != 0)
    {
        io->Close();
        return opened;
    }
    const size_t nameLength = ReadToken(*io);
    io->Close();
    io.reset();
    // The name is still in mText after the file is closed, but the preset loop reuses that buffer,
    // so both uses come before it.
    if (subBank != nullptr)
        subBank->SetName(mText.get());
    WriteRecord("SBNK", mText.get(), nameLength);

    const int presets = CBank::GetNbPrstFile(mSpecific, bankFolder.c_str(), m);
    WriteCount("NBPR", presets);
    for (int k = 0; k < presets; ++k)
        if (const int result = BuildPresetCacheFile(n, subBank.get(), m, k); result != 0)
            return result;
    if (subBank != nullptr)
        bank->AddSubBank(subBank.release());
    return 0;
}

// The folder is found from bank n, sub-bank m and preset k; subBank is just the object that
// receives the preset, or null when nothing is built.
int PresetTree::BuildPresetCacheFile(int n, CSubBank* subBank, int m, int k)
{
    WriteLock lock(*this);
    std::unique_ptr<CPreset> preset(subBank != nullptr ? new CPreset() : nullptr);
    const std::string folder = PresetFolders::PresetFolder(mSpecific, getBankPath(n), m, k);
    auto io = MakeIO(mSpecific);
    const int opened =
        io->Open(PresetFolders::Join(mSpecific, folder, CCPFileIO::INSTRUMENT_NAME).c_str(), "rb");
    if (opened != 0)
    {
        io->Close();
        return opened;
    }
    const size_t nameLength = ReadToken(*io);
    io->Close();
    WriteRecord("PRST", mText.get(), nameLength);
    if (preset != nullptr)
    {
        preset->SetName(mText.get());
        subBank->AddPreset(preset.release());
    }
    return 0;
}

void PresetTree::RecoverLeftoverFolders()
{
    // Folders an interrupted renumbering left under bare numbers go back before anything is
    // counted, so that no bank, sub-bank or preset is hidden behind a gap.
    const std::string root = PresetFolders::Root(mSpecific);
    // Recovery works from the top down: each level's count and folder paths depend on the level
    // above being back in place.
    PresetFolders::RecoverLeftovers(mSpecific, root, CCPFileIO::FICHIER_STRING, CCPFileIO::PRESET_NAME);
    const int banks = CBank::GetNbBank(mSpecific);
    for (int n = 0; n < banks; ++n)
    {
        const std::string bankFolder = getBankPath(n);
        PresetFolders::RecoverLeftovers(mSpecific, bankFolder, CCPFileIO::BANQUE_STRING,
                                        CCPFileIO::BANQUE_NAME);
        const int subBanks = CBank::GetNbSubBankFile(mSpecific, bankFolder.c_str());
        for (int m = 0; m < subBanks; ++m)
            PresetFolders::RecoverLeftovers(mSpecific, PresetFolders::SubBankFolder(mSpecific, bankFolder, m),
                                            CCPFileIO::INSTRUMENT_STRING, CCPFileIO::INSTRUMENT_NAME);
    }
}

//==============================================================================
// Reader

int PresetTree::BuildTreeCache(CCPFileIO* file)
{
    // Records are read strictly in the order the writer produced them. Banks join mBanks one at a
    // time, so a failure midway leaves the earlier ones there until ObtainTree clears them.
    WriteLock lock(*this);
    if (file == nullptr)
        return -1;
    mCacheRecord->SetFile(file);
    if (const int result = mCacheRecord->Read(StemOf(mSpecific)); result != 0)
        return result;
    mCacheRecord->GetStringValue(mText.get(), kTextSize + 1);
    // A payload of "12" gives the version "1200": two characters are copied and the rest filled
    // with '0'.
    const size_t versionLength = std::min<size_t>(size_t(mCacheRecord->GetSize()), 4);
    for (size_t i = 0; i < 4; ++i)
        mVersion[i] = i < versionLength ? mText[i] : '0';
    if (const int result = mCacheRecord->Read("NBBK"); result != 0)
        return result;
    // Starting from 0 means a value that GetIntValue leaves unset is refused by the test below.
    int count = 0;
    mCacheRecord->GetIntValue(&count);
    if (count < 1)
        return kCountRefused;
    for (int n = 0; n < count; ++n)
        if (const int result = BuildBankCache(n); result != 0)
            return result;
    return 0;
}

// The number passed in is unused; a bank's index comes from its place in the record sequence.
int PresetTree::BuildBankCache(int)
{
    WriteLock lock(*this);
    auto bank = std::make_unique<CBank>(mSpecific);
    if (const int result = mCacheRecord->Read("BANK "); result != 0)
        return result;
    mCacheRecord->GetStringValue(mText.get(), kTextSize + 1);
    bank->SetName(mText.get());
    // A failed TYPE read does not end the pass: the bank keeps the writable state its constructor
    // gave it.
    if (mCacheRecord->Read("TYPE") == 0)
    {
        mCacheRecord->GetStringValue(mText.get(), kTextSize + 1);
        bank->SetWritable(std::strcmp(mText.get(), kFactoryMark) != 0);
    }
    if (const int result = mCacheRecord->Read("NBSB"); result != 0)
        return result;
    int count = 0;
    mCacheRecord->GetIntValue(&count);
    if (count < 1)
        return kCountRefused;
    for (int m = 0; m < count; ++m)
        if (const int result = BuildSubBankCache(bank.get()); result != 0)
            return result;
    bank->SetIndex(static_cast<int>(mBanks.size()));
    mBanks.push_back(bank.release());
    return 0;
}

int PresetTree::BuildSubBankCache(CBank* bank)
{
    WriteLock lock(*this);
    if (bank == nullptr)
        return -1;
    auto subBank = std::make_unique<CSubBank>(mSpecific);
    if (const int result = mCacheRecord->Read("SBNK"); result != 0)
        return result;
    mCacheRecord->GetStringValue(mText.get(), kTextSize + 1);
    subBank->SetName(mText.get());
    if (const int result = mCacheRecord->Read("NBPR"); result != 0)
        return result;
    int count = 0;
    mCacheRecord->GetIntValue(&count);
    // The writer stores an empty sub-bank as "00", which is refused here. The code travels up to
    // ObtainTree, which drops the whole cache and scans the folders.
    if (count < 1)
        return kCountRefused;
    for (int k = 0; k < count; ++k)
        if (const int result = BuildPresetCache(subBank.get()); result != 0)
            return result;
    // Attached only once all its presets are read, so a failed read never leaves a partly filled
    // sub-bank in the bank.
    bank->AddSubBank(subBank.release());
    return 0;
}

int PresetTree::BuildPresetCache(CSubBank* subBank)
{
    WriteLock lock(*this);
    if (subBank == nullptr)
        return -1;
    const int result = mCacheRecord->Read("PRST");
    if (result == 0)
    {
        mCacheRecord->GetStringValue(mText.get(), kTextSize + 1);
        auto preset = std::make_unique<CPreset>();
        preset->SetName(mText.get());
        subBank->AddPreset(preset.release());
    }
    return result;
}

//==============================================================================
// Obtaining the tree

int PresetTree::BuildTreeCache()
{
    WriteLock lock(*this);
    const std::string cacheFile = CacheFileOf(mSpecific);
    if (cacheFile.empty())
        return -1;
    auto io = MakeIO(mSpecific);
    // With mRebuild set, even a cache that opens is passed over in favour of the scan.
    if (io->Open(cacheFile.c_str(), "rb") != 0 || mRebuild)
    {
        // The read handle is given up first because BuildTreeFile opens the same name for writing.
        io->Close();
        io.reset();
        return BuildTreeFile(true);
    }
    const int result = BuildTreeCache(io.get());
    io->Close();
    return result;
}

int PresetTree::CheckSessionFileLaunch()
{
    WriteLock lock(*this);
    auto io = MakeIO(mSpecific);
    const std::string sessionFile = SessionFileOf(mSpecific);
    if (io->Open(sessionFile.c_str(), "r") == 0)
    {
        // The marker is used up by this check. Unless it is written again, the next check deletes
        // the cache, and BuildTreeCache then finds nothing to open and scans.
        io->Close();
        io->Delete(sessionFile.c_str());
        return 0;
    }
    const std::string cacheFile = CacheFileOf(mSpecific);
    if (!cacheFile.empty() && io->FileExists(cacheFile.c_str()))
        io->Delete(cacheFile.c_str());
    return 0;
}

void PresetTree::ObtainTree()
{
    // Must come before BuildTreeCache, since it decides whether a cache file is still there to be
    // read.
    CheckSessionFileLaunch();
    if (BuildTreeCache() == 0)
        return;
    // Whatever the failed pass appended goes; the second pass scans the folders and stands.
    DeleteBanks();
    // Without this flag the second pass would open the same refused cache again. It stays set
    // afterwards, and IsRebuildSet reports it.
    mRebuild = true;
    BuildTreeCache();
}
