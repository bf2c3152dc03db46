// CBank: the bank exchange file (".qvz2"): a bank, a sub-bank or a preset exported from its folders
// into one file of chunk records, such a file imported back as a new bank folder, and the import
// warning.
//
// Records: <stem> version, BANK name, NBSB count, then per sub-bank SBNK name, NBPR count, per preset
// PRST name, NBPA count, PARA/PARV pairs (the lines of "Parametres"), NBPT count, then per patch file
// PATC file name, NBPA count, PARA/PARV pairs. Counts are decimal with at least two digits; every
// payload is text. The records carry the text files' lines without interpreting them.
#include "PresetModel.h"

#include "CPFileIO.h"
#include "Chunk.h"
#include "NumberText.h"
#include "PluginSpecific.h"
#include "PresetFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include <unistd.h>

using PresetFolders::Join;
using PresetFolders::Numbered;

namespace
{
constexpr const char* kDefaultStem = "QUOR";
constexpr const char* kImportTitle = "Import failed";
constexpr const char* kImportMessage = "Your file seems to be corrupted !";
constexpr int kCountRefused = -5;
// The longest name an import keeps: the editor's name buffers hold 128 bytes with the terminator.
constexpr size_t kNameLimit = 127;
// The fewest file bytes one item of a count takes: its records with empty payloads.
constexpr long kSubBankBytes = 2 * CChunk::kHeaderSize; // SBNK, NBPR
constexpr long kPresetBytes = 3 * CChunk::kHeaderSize;  // PRST, NBPA, NBPT
constexpr long kPairBytes = 2 * CChunk::kHeaderSize;    // PARA, PARV
constexpr long kPatchBytes = 2 * CChunk::kHeaderSize;   // PATC, NBPA

using Pairs = std::vector<std::pair<std::string, std::string>>;

bool IsTokenByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 33 && byte <= 122;
}

const char* StemOf(const PluginSpecific* specific)
{
    return specific != nullptr && !specific->chunkStem.empty() ? specific->chunkStem.c_str() : kDefaultStem;
}

using PresetFolders::MakeIO;

// The first token of a name file (at most capacity - 1 bytes); "" for an empty file.
int ReadNameFile(PluginSpecific* specific, const std::string& path, char* text, int capacity,
                 std::string& name)
{
    auto io = MakeIO(specific);
    const int opened = io->Open(path.c_str(), "rb");
    if (opened != 0)
    {
        io->Close();
        return opened;
    }
    text[0] = '\0';
    if (io->ScanString(text, capacity) != 0)
        text[0] = '\0';
    io->Close();
    name = text;
    return 0;
}

// A name file holds the name's bytes, no terminator, no line end; -1 for any failure.
int WriteNameFile(PluginSpecific* specific, const std::string& path, const std::string& name)
{
    return PresetFolders::WriteNameFile(*MakeIO(specific), path, name.c_str()) == 0 ? 0 : -1;
}

// Keyword and value tokens of a preset text file. Where a keyword is expected, a token "Nom" or one
// that begins with "#" skips the rest of its line (the header lines, comments). A keyword without a
// value at the end of the file is dropped.
void ReadPairs(CCPFileIO& file, Pairs& pairs)
{
    char key[CParam::kMaxText + 1];
    char value[CParam::kMaxText + 1];
    while (file.ScanString(key, int(sizeof key)) == 0)
    {
        if (key[0] == '\0')
            continue; // a zero byte ended an empty token
        if (std::strcmp(key, "Nom") == 0 || key[0] == '#')
        {
            file.Gets(int(sizeof key), key);
            continue;
        }
        if (file.ScanString(value, int(sizeof value)) != 0)
            break;
        if (value[0] != '\0')
            pairs.emplace_back(key, value);
    }
}

// A patch file of a preset folder, as the export counts them: the name begins with "PATCH" in any case.
bool IsPatchFile(const char* name)
{
    static const char kStem[] = "PATCH";
    for (size_t i = 0; i < sizeof kStem - 1; ++i)
        if (name[i] == '\0' || std::toupper(static_cast<unsigned char>(name[i])) != kStem[i])
            return false;
    return true;
}

// One token of bytes 33..122, 1 to 255 bytes: what a keyword, a value or a file name read from a
// text file can be.
bool IsToken(const char* text, size_t size)
{
    if (size == 0 || size > size_t(CParam::kMaxText))
        return false;
    return std::all_of(text, text + size, IsTokenByte);
}

// A name that stays a file of the preset folder: no separator, not "." or "..".
bool IsPlainFileName(const char* text, size_t size)
{
    if (!IsToken(text, size) || std::memchr(text, '/', size) != nullptr)
        return false;
    return !(size == 1 && text[0] == '.') && !(size == 2 && text[0] == '.' && text[1] == '.');
}

// The only patch file names an import writes: "Patch" and one to nine digits, as the instrument
// names them; nothing else of a preset folder can be replaced from a file.
bool IsPatchName(const char* text, size_t size)
{
    const size_t stem = std::strlen(CCPFileIO::SINGLE_NAME);
    if (size <= stem || size > stem + 9 || std::memcmp(text, CCPFileIO::SINGLE_NAME, stem) != 0)
        return false;
    return std::all_of(text + stem, text + size, [](char c) { return c >= '0' && c <= '9'; });
}

// The first token of a payload, cut to kNameLimit bytes; a payload without one names "Default".
// Names are read back from their files as one token, so this is also what the library will show;
// nothing after the first token (" FACTORY", for one) reaches a name file.
std::string TokenName(const char* text, size_t size)
{
    size_t begin = 0;
    while (begin < size && !IsTokenByte(text[begin]))
        ++begin;
    size_t end = begin;
    while (end < size && IsTokenByte(text[end]) && end - begin < kNameLimit)
        ++end;
    return end > begin ? std::string(text + begin, end - begin) : std::string(CCPFileIO::DEFAULT_NAME);
}

// --- Records made in memory, written in one go once complete --------------------------------------
void AppendRecord(std::string& out, const char* id, const char* data, size_t length)
{
    char header[CChunk::kHeaderSize] = {};
    for (int i = 0; i < CChunk::kIdSize && id[i] != '\0'; ++i)
        header[i] = id[i];
    length = std::min<size_t>(length, CChunk::kMaxPayload);
    header[4] = char((length >> 8) & 0xFF);
    header[5] = char(length & 0xFF);
    out.append(header, sizeof header);
    out.append(data, length);
}

void AppendText(std::string& out, const char* id, const std::string& text)
{
    AppendRecord(out, id, text.data(), text.size());
}

void AppendCount(std::string& out, const char* id, long count)
{
    char text[24];
    const int length = NumberText::FormatCount(count, text, int(sizeof text));
    AppendRecord(out, id, text, length > 0 ? size_t(length) : 0);
}

void AppendPairs(std::string& out, const Pairs& pairs)
{
    for (const auto& [id, value] : pairs)
    {
        AppendText(out, "PARA", id);
        AppendText(out, "PARV", value);
    }
}

std::mutex& HookLock()
{
    static std::mutex lock;
    return lock;
}

CBank::ImportMessageHook& Hook()
{
    static CBank::ImportMessageHook hook;
    return hook;
}

// The toolkit's warning box when a message loop and a display exist (posted to the message thread
// from any other thread, so that no caller waits on it); otherwise standard error.
void ShowImportMessage(const char* title, const char* message)
{
    juce::MessageManager* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    const char* display = std::getenv("DISPLAY");
    if (messageManager == nullptr || display == nullptr || *display == '\0')
    {
        std::fprintf(stderr, "%s: %s\n", title, message);
        return;
    }
    const juce::String heading = juce::String::fromUTF8(title), text = juce::String::fromUTF8(message);
    auto show = [heading, text]
    { juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, heading, text); };
    if (messageManager->isThisTheMessageThread())
        show();
    else
        juce::MessageManager::callAsync(show);
}
} // namespace

//==============================================================================
// One export or import

struct CBank::Exchange
{
    explicit Exchange(PluginSpecific* owner) : specific(owner) {}

    PluginSpecific* specific;
    std::string out; // export: the records made so far

    CCPFileIO* file = nullptr; // import: the exchange file and its length
    long end = LONG_MAX;
    std::string saveFolder; // the hidden folder: saveFolder/hidden
    std::string hidden;
    std::string folder;
    bool made = false;      // the hidden folder exists and is this import's
    bool moved = false;     // it became a bank folder
    bool malformed = false; // the file is not an exchange file the reader can take

    int Refuse(int code)
    {
        malformed = true;
        return code;
    }

    long Remaining() const
    {
        long position = 0;
        if (file == nullptr || file->GetPos(&position) != 0)
            return LONG_MAX;
        return end > position ? end - position : 0;
    }

    // A count the rest of the file can hold, each item taking at least itemBytes.
    bool Fits(long count, long itemBytes) const { return count >= 0 && count <= Remaining() / itemBytes; }
};

void CBank::ExchangeDeleter::operator()(Exchange* exchange) const
{
    if (exchange == nullptr)
        return;
    if (exchange->made && !exchange->moved)
        MakeIO(exchange->specific)->Rmdir(exchange->folder.c_str());
    delete exchange;
}

//==============================================================================
// Export: reading the folders

int CBank::ExportBank(CCPFileIO* file, int kind, const char* saveFolder, int bank, int subBank, int preset)
{
    exportKind = kind;
    const std::string root = saveFolder != nullptr ? saveFolder : PresetFolders::Root(mSpecific);
    const std::string folder = Join(mSpecific, root, Numbered(CCPFileIO::FICHIER_STRING, bank));
    switch (kind)
    {
    case 0:
        return ExportBank(file, folder.c_str(), 0, 0, 0, 0);
    case 1:
        return ExportBank(file, folder.c_str(), 1, subBank, 0, 0);
    case 2:
        return ExportBank(file, folder.c_str(), 1, subBank, 1, preset);
    default:
        return 0;
    }
}

int CBank::ExportBank(CCPFileIO* file, const char* bankFolder, int subSelected, int subBank,
                      int presetSelected, int preset)
{
    if (file == nullptr)
        return -1;
    if (const int bound = mChunk->SetFile(file); bound != 0)
        return bound;
    ClearSubBanks();
    mExchange.reset(new Exchange(mSpecific));
    exportFolder = bankFolder != nullptr ? bankFolder : "";
    exportSubBank = subSelected != 0 ? subBank : -1;
    exportPreset = presetSelected != 0 ? preset : -1;

    std::string name;
    int result = ReadNameFile(mSpecific, Join(mSpecific, exportFolder, CCPFileIO::PRESET_NAME), mText.get(),
                              kTextSize, name);
    if (result == 0)
    {
        SetName(name.c_str());
        const int count = GetNbSubBankFile(mSpecific, exportFolder.c_str());
        const int first = subSelected != 0 ? subBank : 0;
        const int last = subSelected != 0 ? subBank + 1 : count;
        for (int m = first; m < last && result == 0; ++m)
        {
            auto read = std::make_unique<CSubBank>(mSpecific);
            result = FillSubBankFromPresets(read.get(), exportFolder.c_str(), subSelected, m, presetSelected,
                                            preset);
            // A sub-bank without presets is left out: every count the file holds is at least 1.
            if (result == 0 && read->GetNbPresets() > 0)
            {
                AddSubBank(read.release());
                mSubBanks.back()->SetIndex(m);
            }
        }
        if (result == 0 && GetNbSubBank() == 0)
            result = -1; // nothing to export
    }
    if (result == 0)
        result = CreateExportFile();
    if (result == 0)
    {
        const std::string& out = mExchange->out;
        for (size_t done = 0; done < out.size() && result == 0;)
        {
            const size_t piece = std::min<size_t>(out.size() - done, size_t(1) << 30);
            result = file->Write(out.data() + done, int(piece), 1);
            done += piece;
        }
        if (result == 0)
            mChunk->Flush();
    }
    // A refused write marks the file as failed: closing it then keeps what the target held before.
    if (result != 0)
        file->Write(nullptr, 1, 1);
    mExchange.reset();
    return result;
}

int CBank::FillSubBankFromPresets(CSubBank* subBank, const char* bankFolder, int, int m, int presetSelected,
                                  int preset)
{
    if (subBank == nullptr || bankFolder == nullptr)
        return -1;
    const std::string folder = PresetFolders::SubBankFolder(mSpecific, bankFolder, m);
    std::string name;
    if (const int read = ReadNameFile(mSpecific, Join(mSpecific, folder, CCPFileIO::BANQUE_NAME), mText.get(),
                                      kTextSize, name);
        read != 0)
        return read;
    subBank->SetName(name.c_str());
    subBank->SetIndex(m);
    const int count = GetNbPrstFile(mSpecific, bankFolder, m);
    const int first = presetSelected != 0 ? preset : 0;
    const int last = presetSelected != 0 ? preset + 1 : count;
    for (int k = first; k < last; ++k)
    {
        auto read = std::make_unique<CPreset>();
        if (const int result = FillPresetsFromPresets(read.get(), bankFolder, 1, m, presetSelected, k);
            result != 0)
            return result;
        subBank->AddPreset(read.release());
        subBank->GetPresetAt(subBank->GetNbPresets() - 1)->SetIndex(k);
    }
    return 0;
}

int CBank::FillPresetsFromPresets(CPreset* preset, const char* bankFolder, int, int m, int, int k)
{
    if (preset == nullptr || bankFolder == nullptr)
        return -1;
    const std::string folder = PresetFolders::PresetFolder(mSpecific, bankFolder, m, k);
    std::string name;
    if (const int read = ReadNameFile(mSpecific, Join(mSpecific, folder, CCPFileIO::INSTRUMENT_NAME),
                                      mText.get(), kTextSize, name);
        read != 0)
        return read;
    preset->SetName(name.c_str());
    auto io = MakeIO(mSpecific);
    if (const int opened = io->Open(Join(mSpecific, folder, CCPFileIO::PARAMETERS_NAME).c_str(), "rb");
        opened != 0)
    {
        io->Close();
        return opened;
    }
    Pairs pairs;
    ReadPairs(*io, pairs);
    io->Close();
    for (const auto& [id, value] : pairs)
        preset->AddParam(new CParam(id.c_str(), value.c_str()));
    return 0;
}

//==============================================================================
// Export: the records

int CBank::CreateExportFile()
{
    if (mExchange == nullptr)
        return -1;
    std::string& out = mExchange->out;
    out.clear();
    AppendRecord(out, StemOf(mSpecific), mVersion, 4);
    AppendText(out, "BANK ", mName);
    AppendCount(out, "NBSB", GetNbSubBank());
    for (int i = 0; i < GetNbSubBank(); ++i)
        if (ExportSubBanks(i) != 0)
            return -1;
    return 0;
}

int CBank::ExportSubBanks(int i)
{
    const CSubBank* subBank = GetSubBankAt(i);
    if (subBank == nullptr || mExchange == nullptr)
        return -1;
    AppendText(mExchange->out, "SBNK", subBank->GetName());
    AppendCount(mExchange->out, "NBPR", subBank->GetNbPresets());
    for (int k = 0; k < subBank->GetNbPresets(); ++k)
        if (ExportPresets(i, k) != 0)
            return -1;
    return 0;
}

int CBank::ExportPresets(int i, int k)
{
    const CSubBank* subBank = GetSubBankAt(i);
    CPreset* preset = subBank != nullptr ? subBank->GetPresetAt(k) : nullptr;
    if (preset == nullptr || mExchange == nullptr)
        return -1;
    AppendText(mExchange->out, "PRST", preset->GetName());
    AppendCount(mExchange->out, "NBPA", preset->GetNbParams());
    ExportParams(*preset);
    // Written: the preset's lines are not needed again.
    for (int n = preset->GetNbParams(); n-- > 0;)
    {
        CParam* param = preset->GetParamAt(n);
        preset->RemoveParamAt(n);
        delete param;
    }
    return ExportPatch(i, k);
}

int CBank::ExportParams(const CPreset& preset)
{
    if (mExchange == nullptr)
        return -1;
    for (int n = 0; n < preset.GetNbParams(); ++n)
    {
        const CParam* param = preset.GetParamAt(n);
        AppendText(mExchange->out, "PARA", param->GetID());
        AppendText(mExchange->out, "PARV", param->GetValue());
    }
    return 0;
}

int CBank::ExportPatch(int i, int k)
{
    const CSubBank* subBank = GetSubBankAt(i);
    const CPreset* preset = subBank != nullptr ? subBank->GetPresetAt(k) : nullptr;
    if (preset == nullptr || mExchange == nullptr)
        return -1;
    // Own indices hold the folder numbers the export read.
    const std::string folder =
        PresetFolders::PresetFolder(mSpecific, exportFolder, subBank->GetIndex(), preset->GetIndex());
    auto io = MakeIO(mSpecific);
    char** table = GetFileNameTable();
    const int found = io->GetFileList(folder.c_str(), kFileNameCount, table);
    if (found < 0)
        return found;
    std::vector<std::string> patches;
    for (int n = 0; n < std::min(found, kFileNameCount); ++n)
        if (IsPatchFile(table[n]))
            patches.emplace_back(table[n]);
    std::sort(patches.begin(), patches.end()); // listings come unsorted: one order for every run

    std::string& out = mExchange->out;
    AppendCount(out, "NBPT", long(patches.size()));
    for (const std::string& patch : patches)
    {
        AppendText(out, "PATC", patch);
        if (const int opened = io->Open(Join(mSpecific, folder, patch).c_str(), "rb"); opened != 0)
        {
            io->Close();
            return opened;
        }
        Pairs pairs;
        ReadPairs(*io, pairs);
        io->Close();
        AppendCount(out, "NBPA", long(pairs.size()));
        AppendPairs(out, pairs);
    }
    return 0;
}

//==============================================================================
// Import

int CBank::ImportBank(const char* saveFolder, CCPFileIO* file)
{
    const int result = ReadExchangeFile(file, saveFolder);
    return result != 0 ? result : CreateBankDirectory(saveFolder, -1);
}

int CBank::ReadExchangeFile(CCPFileIO* file, const char* saveFolder)
{
    mExchange.reset(); // whatever an earlier attempt left goes
    ClearSubBanks();
    if (file == nullptr)
        return -1;
    if (const int bound = mChunk->SetFile(file); bound != 0)
        return bound;
    mExchange.reset(new Exchange(mSpecific));
    Exchange& x = *mExchange;
    x.file = file;
    x.saveFolder = saveFolder != nullptr ? saveFolder : PresetFolders::Root(mSpecific);

    int result = 0;
    // The length bounds every count: a count the rest of the file cannot hold is refused before
    // anything is made for it.
    long start = 0;
    if (file->GetPos(&start) == 0)
    {
        char block[4096];
        while (file->Read(block, 1, int(sizeof block)) == int(sizeof block))
        {
        }
        if (file->GetPos(&x.end) != 0 || file->SetPos(start) != 0)
            result = kChunkReadFailed;
    }

    if (result == 0 && (result = mChunk->Read(StemOf(mSpecific))) != 0)
        x.Refuse(result); // any id: the first record only carries the version
    if (result == 0)
    {
        mChunk->GetStringValue(mText.get(), kTextSize + 1);
        char version[5] = {};
        std::memcpy(version, mText.get(), std::min(mChunk->GetSize(), 4));
        SetVersion(version);
        if ((result = mChunk->Read("BANK")) != 0)
            x.Refuse(result);
        else if (!mChunk->IsIdCorrect())
            result = x.Refuse(-1);
    }
    if (result == 0)
    {
        mChunk->GetStringValue(mText.get(), kTextSize + 1);
        SetName(TokenName(mText.get(), size_t(mChunk->GetSize())).c_str());
        if ((result = mChunk->Read("NBSB")) != 0)
            x.Refuse(result);
    }
    if (result == 0)
    {
        int count = 0;
        mChunk->GetIntValue(&count);
        if (count < 1 || !x.Fits(count, kSubBankBytes))
            result = x.Refuse(kCountRefused);
        else
            result = FillBank(count);
    }
    if (result == 0 && GetNbSubBank() == 0)
        result = x.Refuse(kCountRefused); // no preset in the whole file

    if (result != 0)
    {
        if (x.malformed)
            ErrImportMsg();
        mExchange.reset();
        ClearSubBanks();
    }
    return result;
}

int CBank::FillBank(int count)
{
    Exchange& x = *mExchange;
    if (!x.made)
    {
        // Written into a hidden folder of the save folder (no name a library scan takes for a bank)
        // and moved into place only when complete.
        static std::atomic<unsigned> serial{0};
        auto io = MakeIO(mSpecific);
        io->Mkdir("", x.saveFolder.c_str());
        for (int attempt = 0; attempt < 16 && !x.made; ++attempt)
        {
            const std::string hidden = ".import-" + std::to_string(long(::getpid())) + "-" +
                                       std::to_string(serial.fetch_add(1) + 1u);
            const std::string folder = Join(mSpecific, x.saveFolder, hidden);
            if (io->FolderExists(x.saveFolder.c_str(), hidden.c_str()) || io->FileExists(folder.c_str()))
                continue;
            if (io->Mkdir(x.saveFolder.c_str(), hidden.c_str()) != 0)
                return -1;
            x.hidden = hidden;
            x.folder = folder;
            x.made = true;
        }
        if (!x.made)
            return -1;
    }

    for (int i = 0; i < count; ++i)
    {
        if (const int read = mChunk->Read("SBNK"); read != 0)
            return x.Refuse(read);
        mChunk->GetStringValue(mText.get(), kTextSize + 1);
        const std::string name = TokenName(mText.get(), size_t(mChunk->GetSize()));
        if (const int read = mChunk->Read("NBPR"); read != 0)
            return x.Refuse(read);
        int presets = 0;
        mChunk->GetIntValue(&presets);
        if (!x.Fits(presets, kPresetBytes))
            return x.Refuse(kCountRefused);
        // A sub-bank without presets (an older writer's) is left out: the library holds none.
        if (presets == 0)
            continue;
        const int n = GetNbSubBank();
        auto io = MakeIO(mSpecific);
        const std::string folderName = Numbered(CCPFileIO::BANQUE_STRING, n);
        const std::string folder = Join(mSpecific, x.folder, folderName);
        if (io->Mkdir(x.folder.c_str(), folderName.c_str()) != 0 ||
            WriteNameFile(mSpecific, Join(mSpecific, folder, CCPFileIO::BANQUE_NAME), name) != 0)
            return -1;
        auto subBank = std::make_unique<CSubBank>(name.c_str(), true, mSpecific);
        if (const int result = FillSubBanks(subBank.get(), presets, folder); result != 0)
            return result;
        AddSubBank(subBank.release());
    }
    return 0;
}

int CBank::FillSubBanks(CSubBank* subBank, int count, const std::string& folder)
{
    Exchange& x = *mExchange;
    for (int k = 0; k < count; ++k)
    {
        if (const int read = mChunk->Read("PRST"); read != 0)
            return x.Refuse(read);
        mChunk->GetStringValue(mText.get(), kTextSize + 1);
        auto preset = std::make_unique<CPreset>(TokenName(mText.get(), size_t(mChunk->GetSize())).c_str());
        auto io = MakeIO(mSpecific);
        const std::string folderName = Numbered(CCPFileIO::INSTRUMENT_STRING, k);
        const std::string presetFolder = Join(mSpecific, folder, folderName);
        if (io->Mkdir(folder.c_str(), folderName.c_str()) != 0 ||
            WriteNameFile(mSpecific, Join(mSpecific, presetFolder, CCPFileIO::INSTRUMENT_NAME),
                          preset->GetName()) != 0)
            return -1;

        if (const int read = mChunk->Read("NBPA"); read != 0)
            return x.Refuse(read);
        int params = 0;
        mChunk->GetIntValue(&params);
        if (!x.Fits(params, kPairBytes))
            return x.Refuse(kCountRefused);
        if (io->Open(Join(mSpecific, presetFolder, CCPFileIO::PARAMETERS_NAME).c_str(), "w") != 0)
        {
            io->Close();
            return -1;
        }
        const int filled = FillPresets(io.get(), params);
        const int closed = io->Close();
        if (filled != 0)
            return filled;
        if (closed != 0)
            return -1;

        if (const int read = mChunk->Read("NBPT"); read != 0)
            return x.Refuse(read);
        int patches = 0;
        mChunk->GetIntValue(&patches);
        if (!x.Fits(patches, kPatchBytes))
            return x.Refuse(kCountRefused);
        if (const int result = FillPresetsPatchs(presetFolder, patches); result != 0)
            return result;
        subBank->AddPreset(preset.release());
    }
    return 0;
}

int CBank::FillPresets(CCPFileIO* parametres, int count)
{
    // One line per pair, without header lines: the attributes travel as "@ATTR key=value" pairs.
    return FillPatchParams(parametres, count);
}

int CBank::FillPresetsPatchs(const std::string& presetFolder, int count)
{
    Exchange& x = *mExchange;
    for (int n = 0; n < count; ++n)
    {
        if (const int read = mChunk->Read("PATC"); read != 0)
            return x.Refuse(read);
        mChunk->GetStringValue(mText.get(), kTextSize + 1);
        const std::string name(mText.get(), size_t(mChunk->GetSize()));
        if (!IsPlainFileName(name.data(), name.size()))
            return x.Refuse(-1); // "../x", "/x", "": never a file of the preset folder
        if (const int read = mChunk->Read("NBPA"); read != 0)
            return x.Refuse(read);
        int lines = 0;
        mChunk->GetIntValue(&lines);
        if (!x.Fits(lines, kPairBytes))
            return x.Refuse(kCountRefused);
        // Other files the export counted ("PATCHnotes") are read past: the instrument reads none.
        if (!IsPatchName(name.data(), name.size()))
        {
            if (const int result = FillPatchParams(nullptr, lines); result != 0)
                return result;
            continue;
        }
        auto io = MakeIO(mSpecific);
        if (io->Open(Join(mSpecific, presetFolder, name).c_str(), "w") != 0)
        {
            io->Close();
            return -1;
        }
        const int filled = FillPatchParams(io.get(), lines);
        const int closed = io->Close();
        if (filled != 0)
            return filled;
        if (closed != 0)
            return -1;
    }
    return 0;
}

int CBank::FillPatchParams(CCPFileIO* patch, int count)
{
    Exchange& x = *mExchange;
    std::string line;
    for (int n = 0; n < count; ++n)
    {
        if (const int read = mChunk->Read("PARA"); read != 0)
            return x.Refuse(read);
        mChunk->GetStringValue(mText.get(), kTextSize + 1);
        line.assign(mText.get(), size_t(mChunk->GetSize()));
        if (const int read = mChunk->Read("PARV"); read != 0)
            return x.Refuse(read);
        mChunk->GetStringValue(mText.get(), kTextSize + 1);
        const size_t valueSize = size_t(mChunk->GetSize());
        // Each of the two is one token, so that the pair stays one line of its file.
        if (!IsToken(line.data(), line.size()) || !IsToken(mText.get(), valueSize))
            return x.Refuse(-1);
        if (patch == nullptr)
            continue;
        line += ' ';
        line.append(mText.get(), valueSize);
        line += '\n';
        if (patch->Write(line.data(), int(line.size()), 1) != 0)
            return -1;
    }
    return 0;
}

int CBank::CreateBankDirectory(const char* saveFolder, int n)
{
    if (mExchange == nullptr || !mExchange->made || mExchange->moved)
        return -1;
    Exchange& x = *mExchange;
    // The hidden folder lies in the save folder it was read for; it moves only within it.
    const std::string root = x.saveFolder;
    if (saveFolder != nullptr && root != saveFolder)
    {
        mExchange.reset();
        return -1;
    }
    auto io = MakeIO(mSpecific);
    int result = WriteNameFile(mSpecific, Join(mSpecific, x.folder, CCPFileIO::PRESET_NAME), mName);
    if (n < 0)
    {
        n = 0;
        while (n < 1000000000 &&
               io->FileExists(Join(mSpecific, Join(mSpecific, root, Numbered(CCPFileIO::FICHIER_STRING, n)),
                                   CCPFileIO::PRESET_NAME)
                                  .c_str()))
            ++n;
    }
    const std::string target = Numbered(CCPFileIO::FICHIER_STRING, n);
    // A file of that name is never replaced, nor a folder that holds anything.
    if (result == 0 && io->FileExists(Join(mSpecific, root, target).c_str()))
        result = -1;
    if (result == 0 && io->Rename(root.c_str(), x.hidden.c_str(), target.c_str()) != 0)
        result = -1;
    if (result == 0)
    {
        x.moved = true;
        SetIndex(n);
    }
    mExchange.reset();
    return result;
}

//==============================================================================
// The warning

void CBank::SetImportMessageHook(ImportMessageHook hook)
{
    std::lock_guard<std::mutex> guard(HookLock());
    Hook() = std::move(hook);
}

void CBank::ErrImportMsg()
{
    ImportMessageHook hook;
    {
        std::lock_guard<std::mutex> guard(HookLock());
        hook = Hook();
    }
    if (hook)
        hook(kImportTitle, kImportMessage);
    else
        ShowImportMessage(kImportTitle, kImportMessage);
}
