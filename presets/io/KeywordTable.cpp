// The preset keyword table: lookups over the fixed texts and the modulation forms.
#include "KeywordTable.h"

#include <array>
#include <cstring>

namespace PresetKeywords
{
namespace
{
// Exact size of the sorted table. buildSorted has to fill every slot: a slot left over would carry
// a null text into the sort, and compilation would stop there.
inline constexpr int kFixedRecognised = kFixedWritten + kLookupOnly; // 224

// Usable at compile time, unlike strcmp, but with the same order by unsigned byte. FindKeyword
// searches with strcmp, so the two orders must agree.
constexpr int compareText(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b)
        ++a, ++b;
    return int(static_cast<unsigned char>(*a)) - int(static_cast<unsigned char>(*b));
}

struct Entry
{
    // Borrowed from the group tables, not owned.
    const char* text;
    Group group;
    // Position in the group's own table, not in the sorted one.
    int index;
    bool lookupOnly;
};

// Null slots are skipped but still advance i, so each entry keeps its true table position.
// KeywordOf composes the modulation texts for such slots.
template <int N>
constexpr void appendGroup(std::array<Entry, kFixedRecognised>& entries, int& count,
                           const char* const (&texts)[N], Group group)
{
    for (int i = 0; i < N; ++i)
        if (texts[i] != nullptr)
            entries[size_t(count++)] = Entry{texts[i], group, i, false};
}

// Every fixed text, sorted byte-wise once at compile time, for a binary search at run time.
constexpr std::array<Entry, kFixedRecognised> buildSorted()
{
    std::array<Entry, kFixedRecognised> entries{};
    int count = 0;
    appendGroup(entries, count, kVoiceFixed, Group::Voice);
    appendGroup(entries, count, kExtraVoiceFixed, Group::ExtraVoice);
    appendGroup(entries, count, kGlobalFixed, Group::Global);
    appendGroup(entries, count, kPerformanceFixed, Group::Performance);
    // These texts share the Performance group but are numbered from kLookupOnlyFirstIndex; the
    // true flag lets TypeParametre and AffecteTarget tell them from written keywords.
    for (int i = 0; i < kLookupOnly; ++i)
        entries[size_t(count++)] =
            Entry{kLookupOnlyFixed[i], Group::Performance, kLookupOnlyFirstIndex + i, true};
    // Insertion sort: each entry moves down past the larger texts before it. The quadratic cost is
    // paid by the compiler only.
    for (size_t i = 1; i < entries.size(); ++i)
        for (size_t j = i; j > 0 && compareText(entries[j - 1].text, entries[j].text) > 0; --j)
        {
            const Entry swapped = entries[j];
            entries[j] = entries[j - 1];
            entries[j - 1] = swapped;
        }
    return entries;
}

constexpr std::array<Entry, kFixedRecognised> kSorted = buildSorted();

constexpr int countFixed(const char* const* texts, int n)
{
    int count = 0;
    for (int i = 0; i < n; ++i)
        count += texts[i] != nullptr ? 1 : 0;
    return count;
}

// Strictly rising neighbours prove both that the sort worked and that no text occurs twice, so a
// binary search hit is unambiguous.
constexpr bool allDistinctAndValid()
{
    for (size_t i = 0; i < kSorted.size(); ++i)
    {
        if (i > 0 && compareText(kSorted[i - 1].text, kSorted[i].text) >= 0)
            return false;
        int length = 0;
        for (const char* p = kSorted[i].text; *p != '\0'; ++p, ++length)
            if (!((*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_'))
                return false;
        if (length < 4 || length > kMaxKeywordLength)
            return false;
    }
    return true;
}

// Counts the non-null slots, so adding or removing a text without adjusting kFixedWritten fails to
// compile.
static_assert(countFixed(kVoiceFixed, kVoiceCount) + countFixed(kExtraVoiceFixed, kExtraVoiceCount) +
                      countFixed(kGlobalFixed, kGlobalCount) +
                      countFixed(kPerformanceFixed, kPerformanceCount) ==
                  kFixedWritten,
              "the table holds 221 written fixed keywords");
static_assert(allDistinctAndValid(), "fixed keywords are distinct upper-case texts of 4 to 24 characters");

enum class ModulationKind
{
    Output,
    Input,
    Amount
};

// "MODULATION" nn "_" ("OUTPUT" | "INPUT" | "AMOUNT"), nn from 01 to 10; k = nn - 1.
bool parseModulation(const char* keyword, size_t length, ModulationKind& kind, int& k)
{
    static constexpr char kStem[] = "MODULATION";
    constexpr size_t stemLength = sizeof kStem - 1;
    // The three extra characters are two digits and the underscore, so the reads below stay inside
    // the text.
    if (length < stemLength + 3 || std::memcmp(keyword, kStem, stemLength) != 0)
        return false;
    const char tens = keyword[stemLength], units = keyword[stemLength + 1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9' || keyword[stemLength + 2] != '_')
        return false;
    const int number = (tens - '0') * 10 + (units - '0');
    // Two digits are required: "01" and "10" pass, "00" and "11" fail here, and "1_" has already
    // failed the digit test.
    if (number < 1 || number > kModulationCount)
        return false;
    const char* suffix = keyword + stemLength + 3;
    if (std::strcmp(suffix, "OUTPUT") == 0)
        kind = ModulationKind::Output;
    else if (std::strcmp(suffix, "INPUT") == 0)
        kind = ModulationKind::Input;
    else if (std::strcmp(suffix, "AMOUNT") == 0)
        kind = ModulationKind::Amount;
    else
        return false;
    k = number - 1;
    return true;
}

// The index must already be within the group. A null result marks a slot without a fixed text.
const char* fixedText(Group group, int index)
{
    switch (group)
    {
    case Group::Voice:
        return kVoiceFixed[index];
    case Group::ExtraVoice:
        return kExtraVoiceFixed[index];
    case Group::Global:
        return kGlobalFixed[index];
    case Group::Performance:
        break;
    }
    return kPerformanceFixed[index];
}

// Needs a capacity of at least 1. Returns the bytes kept, not the full length: with capacity 5,
// "MODULATION" becomes "MODU" and the result is 4.
int copyCut(const char* text, char* out, int capacity)
{
    const size_t length = std::strlen(text);
    const size_t kept = length < size_t(capacity - 1) ? length : size_t(capacity - 1);
    std::memcpy(out, text, kept);
    out[kept] = '\0';
    return int(kept);
}

bool isVoiceGroup(Group group)
{
    return group == Group::Voice || group == Group::ExtraVoice;
}
} // namespace

// Returns the length written, or 0 with an empty out when the index is outside the group or its
// slot has no text.
int KeywordOf(Group group, int index, char* out, int capacity)
{
    if (out == nullptr || capacity <= 0)
        return 0;
    out[0] = '\0';
    if (index < 0 || index >= GroupSize(group))
        return 0;
    if (const char* text = fixedText(group, index))
        return copyCut(text, out, capacity);

    // The modulation forms: amounts in the voice group, output and input selectors in the extra group.
    int number = 0;
    const char* suffix = nullptr;
    if (group == Group::Voice && index >= kVoiceModulationFirst)
    {
        number = index - kVoiceModulationFirst + 1;
        suffix = "AMOUNT";
    }
    else if (group == Group::ExtraVoice && index >= kExtraModulationFirst)
    {
        // Outputs and inputs alternate. Offset 5 gives number 5 / 2 + 1 = 3 and an odd remainder,
        // hence MODULATION03_INPUT; FindKeyword reverses this with k = 2, as 2 * 2 + 1 = 5.
        const int offset = index - kExtraModulationFirst;
        number = offset / 2 + 1;
        suffix = offset % 2 == 0 ? "OUTPUT" : "INPUT";
    }
    if (suffix == nullptr)
        return 0;
    char text[kKeywordBufferSize] = "MODULATION";
    const size_t stem = std::strlen(text);
    text[stem] = char('0' + number / 10);
    text[stem + 1] = char('0' + number % 10);
    text[stem + 2] = '_';
    // The extra byte copies the terminator, which copyCut relies on.
    std::memcpy(text + stem + 3, suffix, std::strlen(suffix) + 1);
    return copyCut(text, out, capacity);
}

// A null out just asks whether the keyword exists. On failure out is left untouched.
bool FindKeyword(const char* keyword, KeywordRef* out)
{
    if (keyword == nullptr)
        return false;
    // The bounded scan refuses an overlong text without walking to its end.
    const size_t length = strnlen(keyword, kKeywordBufferSize);
    if (length > size_t(kMaxKeywordLength) || length == 0)
        return false;

    // Modulation forms are parsed because the sorted table doesn't hold them.
    ModulationKind kind;
    int k = 0;
    if (parseModulation(keyword, length, kind, k))
    {
        KeywordRef ref{};
        if (kind == ModulationKind::Amount)
            ref = KeywordRef{Group::Voice, kVoiceModulationFirst + k, false};
        else
            ref = KeywordRef{Group::ExtraVoice,
                             kExtraModulationFirst + 2 * k + (kind == ModulationKind::Input ? 1 : 0), false};
        if (out != nullptr)
            *out = ref;
        return true;
    }

    // The candidates are those from low up to but excluding high. middle is always below high, so
    // both branches shrink the range and the loop ends.
    size_t low = 0, high = kSorted.size();
    while (low < high)
    {
        const size_t middle = (low + high) / 2;
        const int order = std::strcmp(kSorted[middle].text, keyword);
        if (order == 0)
        {
            if (out != nullptr)
                *out = KeywordRef{kSorted[middle].group, kSorted[middle].index, kSorted[middle].lookupOnly};
            return true;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return false;
}

// The result is the patch reference index, or -1 for any other keyword, even a known one. Only a
// recognised keyword sets id, so a caller should preset it to detect an unknown one.
long TypeParametre(const char* keyword, long* id, long voice)
{
    KeywordRef ref{};
    if (!FindKeyword(keyword, &ref))
        return -1;
    if (id != nullptr)
        *id = ParameterId(ref.group, ref.index, voice);
    if (ref.group == Group::Performance && !ref.lookupOnly && ref.index < kPatchReferenceCount)
        return ref.index;
    return -1;
}

// Returns 1 for a patch reference and 0 otherwise, failures included; an empty out tells a failure
// apart. A negative voice selects the Global or Performance group.
long NomParametre(long index, long voice, long kind, char* out, int capacity, long* id)
{
    if (out != nullptr && capacity > 0)
        out[0] = '\0';
    if (id != nullptr)
        *id = -1;
    const bool global = voice < 0;
    const Group group = global ? (kind != 0 ? Group::Global : Group::Performance)
                               : (kind != 0 ? Group::Voice : Group::ExtraVoice);
    const bool patchReference = group == Group::Performance && index >= 0 && index < kPatchReferenceCount;
    // The range is tested on the long value, before index is narrowed to int below.
    if (voice >= kVoiceBlocks || index < 0 || index >= GroupSize(group))
        return 0;
    // Composed in a local buffer so that id is still delivered when out is null or too small.
    char text[kKeywordBufferSize];
    if (KeywordOf(group, int(index), text, kKeywordBufferSize) == 0)
        return 0;
    if (out != nullptr && capacity > 0)
        copyCut(text, out, capacity);
    if (id != nullptr)
        *id = ParameterId(group, int(index), voice);
    return patchReference ? 1 : 0;
}

// Accepts a keyword only where it belongs: voice groups need a voice from 0 to kVoiceBlocks - 1,
// the other groups a negative one. A mismatch gives -1.
long AffecteTarget(const char* keyword, long voice, int* patchVoice)
{
    // Reset before any test, so each early return leaves -1 here.
    if (patchVoice != nullptr)
        *patchVoice = -1;
    KeywordRef ref{};
    if (!FindKeyword(keyword, &ref) || ref.lookupOnly || voice >= kVoiceBlocks)
        return -1;
    if (voice < 0)
    {
        if (isVoiceGroup(ref.group))
            return -1;
        if (patchVoice != nullptr && ref.group == Group::Performance && ref.index < kPatchReferenceCount)
            *patchVoice = ref.index;
        return ParameterId(ref.group, ref.index, voice);
    }
    if (!isVoiceGroup(ref.group))
        return -1;
    return ParameterId(ref.group, ref.index, voice);
}
} // namespace PresetKeywords
