// PresetFiles: writing and reading the text preset files "Parametres" and "Patch1".."Patch8".
#include "PresetFiles.h"

#include "CPFileIO.h"
#include "Encoder.h"
#include "KeywordTable.h"
#include "NumberText.h"
#include "ParamIds.h"

#include <cmath>
#include <cstring>

namespace PresetFiles
{
namespace
{
// Turns a program record into preset text and feeds preset text back to a ReadTarget as keyword
// and value pairs. Names and ids come from the keyword table in both directions, and SanitizeValue
// keeps numbers in range, except for scrambled values, which are written as raw bits.
// ReadParametres drives a load: it reports each patch reference, and the first reference to a
// patch opens that file through the target and runs ReadPatch on it before the outer read goes on.
// PatchState carries the set of patches already met, and each file is read under its own byte
// bound.
constexpr long kLastVoiceId = 495;

bool IsNumberNaN(float value)
{
    // NaN is the one value that compares unequal to itself, so this depends on IEEE comparison
    // rules being kept by the build settings.
    return value != value;
}

const ParamProgramme& Defaults()
{
    // Built once, on the first call, and only read afterwards. The language guards the
    // initialisation of a function static, so two threads may make the first call together.
    static const ParamProgramme defaults = []
    {
        ParamProgramme program{};
        program.setToDefaultV1();
        return program;
    }();
    return defaults;
}

// --- Text ----------------------------------------------------------------------------------------

// A name on a header line: the line is skipped by the reader, but a control byte would start a
// line of its own.
void AppendName(std::string& out, const char* name)
{
    if (name == nullptr)
        return;
    // The cast matters: where char is signed, a byte of 128 or more would be negative, fail the
    // test and cut an accented name short.
    for (const char* p = name; *p != '\0' && static_cast<unsigned char>(*p) >= 32; ++p)
        out += *p;
}

// One token as the readers see it: bytes 33..122 only, at most 39 of them.
bool IsToken(const char* text, size_t maximum)
{
    if (text == nullptr || *text == '\0')
        return false;
    size_t length = 0;
    for (const char* p = text; *p != '\0'; ++p, ++length)
    {
        const auto c = static_cast<unsigned char>(*p);
        // The length is tested before the current byte is counted, so with a maximum of 39 the
        // 39th byte passes and the 40th fails. A space fails too, since the reader would split the
        // token there.
        if (c < 33 || c > 122 || length >= maximum)
            return false;
    }
    return true;
}

void AppendExponentLine(std::string& out, const char* keyword, float value)
{
    char number[48];
    // A failed format still yields a number. A keyword without one would make the reader take the
    // next keyword as its value and end the file there.
    if (NumberText::FormatExponent(static_cast<double>(value), number, sizeof number) < 0)
        std::strcpy(number, "0.000000e+00");
    out += keyword;
    out += ' ';
    out += number;
    out += '\n';
}

void AppendIntegerLine(std::string& out, const char* keyword, long value)
{
    out += keyword;
    out += ' ';
    out += std::to_string(value);
    out += '\n';
}

float StoredValue(const ParamProgramme& program, long id)
{
    // Ids without a slot read as 0, so callers need no check of their own before asking for a
    // value.
    const int index = ParamFloatIndex(static_cast<int>(id));
    return index < 0 ? 0.0f : program.floatAt(index);
}

// --- Reading -------------------------------------------------------------------------------------

bool Contains(const char* text, char c)
{
    return std::strchr(text, c) != nullptr;
}

// Owns the file that OpenPatch hands over and releases it on every way out of the scope; null is
// allowed. It must outlive the ReadBound on the same file, whose destructor still touches it. A
// copy would delete the file twice.
struct FileCloser
{
    CCPFileIO* file;
    ~FileCloser()
    {
        if (file != nullptr)
        {
            file->Close();
            delete file;
        }
    }
};

// The readers' bound on one file, for the time of one reader's call.
class ReadBound
{
  public:
    explicit ReadBound(CCPFileIO& file) : mFile(file) { mFile.SetReadBudget(kMaxFileBytes); }
    ~ReadBound() { mFile.SetReadBudget(-1); }
    ReadBound(const ReadBound&) = delete;
    ReadBound& operator=(const ReadBound&) = delete;

    // Running out of budget can look like a normal end of data to the parsers, so a spent budget
    // overrides their result and the cut file is not taken for a complete one.
    ReadResult Result(ReadResult read) const { return mFile.IsReadBudgetSpent() ? kReadStopped : read; }

  private:
    CCPFileIO& mFile;
};

// One keyword and its value from "Parametres".
enum class Step
{
    Next,
    End,
    Stop
};

Step ParametresEntry(CCPFileIO& file, const char* keyword, ReadTarget& target, PatchState& patches)
{
    long id = -1;
    // The position is that of a patch reference when it lies in 0..7; any other value marks an
    // ordinary parameter.
    const long position = PresetKeywords::TypeParametre(keyword, &id, -1);
    float value = 0.0f;
    if (file.ScanFloat(&value) != 0)
        return Step::End;
    // The value is handed over before the reference check, so references are stored as parameters
    // too, and unknown keywords also reach the target.
    target.Store(keyword, value, -1);
    if (position < 0 || position >= kNbPatches)
        return Step::Next;

    const int patch = PatchNumber(value);
    if (patch < 0)
        return Step::Next;
    // Called for each valid reference, even to a patch already loaded: if positions 0 and 3 both
    // name patch 2, there are two calls here but one OpenPatch.
    target.PatchReference(static_cast<int>(position), patch);
    if (patches.loaded[patch])
        return Step::Next;
    // Marked before the file is opened, so a missing file is counted once and not tried again at
    // the next reference.
    patches.loaded[patch] = true;
    ++patches.count;
    FileCloser patchFile{target.OpenPatch(patch)};
    if (patchFile.file == nullptr)
        return Step::Next; // a missing patch file leaves the block at its defaults
    // Only a stopped patch ends the whole load. The normal end of a patch file resumes
    // "Parametres" at the next keyword.
    return ReadPatch(*patchFile.file, patch, target) == kReadStopped ? Step::Stop : Step::Next;
}
} // namespace

// --- Values ---------------------------------------------------------------------------------------

bool ValueRange(long id, float& low, float& high)
{
    using namespace ParamIds;
    // Set before the slot check, so both outputs are defined even when the answer is false. Ids
    // that match no case below keep 0..1.
    low = 0.0f;
    high = 1.0f;
    if (ParamFloatIndex(static_cast<int>(id)) < 0)
        return false;
    if (id >= 0 && id <= kLastVoiceId)
    {
        // The remainder is the entry's place inside its block, so one rule serves all eight
        // blocks.
        if (id % kVoiceBlock >= PresetKeywords::kVoiceModulationFirst)
            low = -1.0f; // modulation amounts are signed
        return true;
    }
    if (id >= kFirstVoiceExtra && id < kFirstVoiceExtra + 8 * kVoiceExtraBlock)
    {
        const long local = (id - kFirstVoiceExtra) % kVoiceExtraBlock;
        // From this entry on, the two kinds of selector alternate: even offsets allow 0..38, odd
        // ones 0..14.
        if (local >= PresetKeywords::kExtraModulationFirst)
            high = (local - PresetKeywords::kExtraModulationFirst) % 2 == 0 ? 38.0f : 14.0f;
        return true;
    }
    if (id >= kFirstPerformance && id <= kLastPerformance)
    {
        const long local = id - kFirstPerformance;
        if (local < 8) // patch references; -1 is none
        {
            low = -1.0f;
            high = 7.0f;
        }
        else if (local < 16) // zone of a position, 4 for none
        {
            high = 4.0f;
        }
        else if (local >= 61 && local <= 80)
        {
            // Entries 61..80 are four groups of five. For local 73, (73 - 61) % 5 is 2, a key
            // limit with range 0..127. The fifth entry of a group keeps 0..1.
            switch ((local - 61) % 5)
            {
            case 0: // channel 0..15, 16 for all
                high = 16.0f;
                break;
            case 1: // key limits
            case 2:
                high = 127.0f;
                break;
            case 3: // assignment mode, 6 for any other
                high = 6.0f;
                break;
            default:
                break;
            }
        }
        else if (local == 89) // "TRAPPE_MULTI": 0 multi mode, n plays block n - 1
        {
            high = 8.0f;
        }
        else if (local == 96) // extra cards
        {
            high = 3.0f;
        }
    }
    return true;
}

float SanitizeValue(long id, float value)
{
    float low = 0.0f, high = 1.0f;
    // Without a range there is nothing to clamp to, so the value passes unchanged and only NaN
    // becomes 0.
    if (!ValueRange(id, low, high))
        return IsNumberNaN(value) ? 0.0f : value;
    // This must come before the clamp: both comparisons below are false for NaN, which would then
    // pass through. Infinities need no such care and end at a limit.
    if (IsNumberNaN(value))
        return StoredValue(Defaults(), id);
    return value < low ? low : (value > high ? high : value);
}

int PatchNumber(float value)
{
    if (!(value > -1.0f)) // NaN and every value that truncates below 0
        return -1;
    // The upper limit is tested before the cast, because converting a float outside the range of
    // int is undefined. 7.0, 9.5 and infinity all give 7, while 3.9 reaches the cast and gives 3.
    if (value >= 7.0f)
        return 7;
    return static_cast<int>(value); // truncation toward zero, -0.99 included
}

// --- Keyword table on a program record ------------------------------------------------------------

long NomParametre(const ParamProgramme& program, char* keyword, float* value, long index, char* attribute,
                  long voice, long kind)
{
    long id = -1;
    // The keyword buffer must hold kKeywordBufferSize bytes, as that size is passed on whatever
    // the caller supplied. Only value and attribute may be null.
    const long result =
        PresetKeywords::NomParametre(index, voice, kind, keyword, PresetKeywords::kKeywordBufferSize, &id);
    if (attribute != nullptr)
        std::strcpy(attribute, "None");
    if (value != nullptr)
        *value = id >= 0 ? StoredValue(program, id) : 0.0f;
    return result;
}

long Assignment(const char* keyword, float value, long voice, float* stored, int* patchVoice)
{
    int position = -1;
    const long id = PresetKeywords::AffecteTarget(keyword, voice, &position);
    // Filled in before the id is checked, so the caller gets the voice position even when the
    // answer is -1. In that case *stored is left untouched.
    if (patchVoice != nullptr)
        *patchVoice = position;
    if (id < 0 || ParamFloatIndex(static_cast<int>(id)) < 0)
        return -1;
    if (stored != nullptr)
        *stored = SanitizeValue(id, value);
    return id;
}

// --- Writing --------------------------------------------------------------------------------------

std::string ParametresText(const ParamProgramme& program, const Header& header,
                           const std::vector<Attribute>& attributes)
{
    std::string out;
    out.reserve(6000);
    // Each of the three labels begins with the word "Nom", by which the reader recognises a header
    // line; a changed label would be parsed as a keyword.
    out += "Nom du fichier      : ";
    AppendName(out, header.bank);
    out += "\nNom de la banque    : ";
    AppendName(out, header.subBank);
    out += "\nNom de l'instrument : ";
    AppendName(out, header.preset);
    out += '\n';
    for (const Attribute& attribute : attributes)
    {
        // An attribute that would not read back as one key=value token is not written.
        if (attribute.key == nullptr || attribute.value == nullptr || Contains(attribute.key, '='))
            continue;
        const std::string token = std::string(attribute.key) + "=" + attribute.value;
        // The limit covers key, "=" and value together: a key of 10 bytes leaves room for a value
        // of 28. A value with a space in it is dropped here as well.
        if (!IsToken(token.c_str(), kTokenSize - 1))
            continue;
        // Attributes must precede the parameter lines, because the reader leaves its header phase
        // at the first keyword and no longer recognises "@ATTR" after it.
        out += "@ATTR ";
        out += token;
        out += '\n';
    }

    char keyword[PresetKeywords::kKeywordBufferSize];
    char attribute[8];
    float value = 0.0f;
    for (long index = 0; index < kNbGlobalEntries; ++index)
    {
        NomParametre(program, keyword, &value, index, attribute, -1, 1);
        if (keyword[0] != '\0')
            AppendExponentLine(out, keyword, SanitizeValue(ParamIds::kFirstGlobal + index, value));
    }
    for (long index = 0; index < kNbPerformanceEntries; ++index)
    {
        const long reference = NomParametre(program, keyword, &value, index, attribute, -1, 0);
        if (keyword[0] == '\0')
            continue;
        const long id = ParamIds::kFirstPerformance + index;
        // References are written as whole numbers, already truncated as the reader would do it: a
        // stored 2.7 gives 2, and -1 stands for none.
        if (reference != 0)
            AppendIntegerLine(out, keyword, PatchNumber(SanitizeValue(id, value)));
        else
            AppendExponentLine(out, keyword, SanitizeValue(id, value));
    }
    return out;
}

std::string PatchText(const ParamProgramme& program, int block)
{
    std::string out;
    // An invalid block gives empty text, for which WriteText answers 0 without touching the file.
    if (block < 0 || block >= kNbPatches)
        return out;
    out.reserve(5000);
    char keyword[PresetKeywords::kKeywordBufferSize];
    char attribute[8];
    float value = 0.0f;
    const Encoder& encoder = *Encoder::getInstance();
    for (long index = 0; index < kNbVoiceEntries; ++index)
    {
        NomParametre(program, keyword, &value, index, attribute, block, 1);
        if (keyword[0] == '\0')
            continue;
        // The reader makes the same test on the id's remainder within the block. Both sides must
        // agree, or it would expect one line where four were written.
        if (Encoder::isScrambledIndex(index))
        {
            // The four integers carry the stored bit pattern exactly, whatever it is.
            int q[4];
            // The raw value is encoded without SanitizeValue, since clamping would change the
            // bits.
            encoder.encodeFloat(value, q[0], q[1], q[2], q[3]);
            // The keyword is repeated on all four lines and the order q[0]..q[3] is fixed: the
            // reader takes the first as the value and the next three as its continuation.
            for (int k = 0; k < 4; ++k)
                AppendIntegerLine(out, keyword, q[k]);
        }
        else
        {
            AppendExponentLine(out, keyword, SanitizeValue(ParamIds::kVoiceBlock * block + index, value));
        }
    }
    for (long index = 0; index < kNbExtraVoiceEntries; ++index)
    {
        NomParametre(program, keyword, &value, index, attribute, block, 0);
        if (keyword[0] != '\0')
            AppendExponentLine(
                out, keyword,
                SanitizeValue(ParamIds::kFirstVoiceExtra + ParamIds::kVoiceExtraBlock * block + index,
                              value));
    }
    return out;
}

std::vector<int> ReferencedPatches(const ParamProgramme& program)
{
    std::vector<int> patches;
    bool seen[kNbPatches] = {};
    for (int position = 0; position < kNbPatches; ++position)
    {
        const long id = ParamIds::kFirstPerformance + position;
        // Sanitised first, so a NaN reference counts as its default. References 2, 2, 0 and -1
        // would give the list 2, 0.
        const int patch = PatchNumber(SanitizeValue(id, StoredValue(program, id)));
        if (patch >= 0 && !seen[patch])
        {
            seen[patch] = true;
            patches.push_back(patch);
        }
    }
    return patches;
}

int WriteText(CCPFileIO& file, const std::string& text)
{
    if (text.empty())
        return 0;
    return file.Write(text.data(), 1, static_cast<int>(text.size()));
}

// --- Reading --------------------------------------------------------------------------------------

namespace
{
ReadResult ReadParametresFrom(CCPFileIO& file, ReadTarget& target, PatchState& patches)
{
    char token[kTokenSize];
    char line[4];
    // Goes false at the first token that is no header line and stays so; a later "Nom" or "#" is
    // then read as a keyword.
    bool header = true;
    bool pending = false; // token holds a keyword still to be handled
    for (;;)
    {
        if (!pending)
        {
            // A zero byte reads as the end, like the end of the data.
            if (file.ScanString(token, kTokenSize) != 0 || token[0] == '\0')
                return kReadComplete;
        }
        pending = false;
        if (header)
        {
            if (std::strcmp(token, "Nom") == 0 || token[0] == '#')
            {
                file.Gets(sizeof line, line);
                continue;
            }
            if (std::strcmp(token, "@ATTR") == 0)
            {
                if (file.ScanString(token, kTokenSize) != 0 || token[0] == '\0')
                    return kReadComplete;
                if (target.Attribute(token))
                    continue;
                // Without "=" the token is taken as a keyword with its value after it.
            }
            // The token in hand is already the first keyword, so it is handled below instead of
            // reading another.
            header = false;
        }
        switch (ParametresEntry(file, token, target, patches))
        {
        case Step::Next:
            break;
        case Step::End:
            return kReadComplete;
        case Step::Stop:
            return kReadStopped;
        }
    }
}

ReadResult ReadPatchFrom(CCPFileIO& file, int block, ReadTarget& target)
{
    const Encoder& encoder = *Encoder::getInstance();
    char keyword[kTokenSize];
    char token[kTokenSize];
    for (;;)
    {
        if (file.ScanString(keyword, kTokenSize) != 0 || keyword[0] == '\0')
            return kReadComplete;
        long id = -1;
        PresetKeywords::TypeParametre(keyword, &id, block);
        float value = 0.0f;
        // Only ids of the main voice blocks can be scrambled; the further voice entries and
        // unknown keywords take the plain path.
        if (id >= 0 && id <= kLastVoiceId && Encoder::isScrambledIndex(id % ParamIds::kVoiceBlock))
        {
            // Read as text first, because the decimal point decides whether one plain number
            // follows or the first of four integers.
            if (file.ScanString(token, kTokenSize) != 0 || token[0] == '\0')
                return kReadComplete;
            if (Contains(token, '.'))
            {
                // Written by hand as a plain number.
                if (!NumberText::ParseLeadingFloat(token, std::strlen(token), &value))
                    value = 0.0f;
            }
            else
            {
                int64_t first = 0;
                // The int32 bounds keep the cast below lossless. Text that is no such integer
                // counts as 0, and the quadruple is still read to its end.
                if (!NumberText::ParseLeadingInteger(token, std::strlen(token), INT32_MIN, INT32_MAX, &first))
                    first = 0;
                int q[4] = {static_cast<int>(first), 0, 0, 0};
                char continuation[kContinuationSize];
                // Each continuation line is a keyword and an integer. The keyword is read past
                // without being compared. A failure here leaves a partial value, so the load
                // stops, whereas a missing first number merely ends the file.
                for (int k = 1; k < 4; ++k)
                    if (file.ScanString(continuation, kContinuationSize) != 0 || file.ScanInt(&q[k]) != 0)
                        return kReadStopped;
                // A quadruple that no value encodes to stores nothing: the block keeps its value.
                if (!encoder.decodeFloat(q[0], q[1], q[2], q[3], value))
                    continue;
            }
        }
        else if (file.ScanFloat(&value) != 0)
        {
            return kReadComplete;
        }
        // Unknown keywords are handed over as well; it is for the target to decide, for instance
        // through Assignment, whether anything is stored.
        target.Store(keyword, value, block);
    }
}
} // namespace

ReadResult ReadParametres(CCPFileIO& file, ReadTarget& target, PatchState& patches)
{
    // Lives until the return value has been computed, and covers this file alone: patch files
    // opened during the call get their own bound in ReadPatch.
    const ReadBound bound(file);
    return bound.Result(ReadParametresFrom(file, target, patches));
}

ReadResult ReadPatch(CCPFileIO& file, int block, ReadTarget& target)
{
    if (block < 0 || block >= kNbPatches)
        return kReadComplete;
    const ReadBound bound(file);
    return bound.Result(ReadPatchFrom(file, block, target));
}
} // namespace PresetFiles
