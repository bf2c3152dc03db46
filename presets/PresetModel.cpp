// CParam, CAttribut, CPatch, CPreset, CSubBank, CBank: ownership, copies, lists and searches.
#include "PresetModel.h"

#include "Chunk.h"

#include <algorithm>
#include <cstring>

namespace
{
// Length of text when it is at most limit bytes, else -1 (reads no further than limit + 1 bytes).
long BoundedLength(const char* text, size_t limit)
{
    // With a limit of 255, a 255-byte text gives 255 and is accepted. A longer one stops the count
    // at 256 and gives -1, however long it is.
    const size_t length = strnlen(text, limit + 1);
    return length > limit ? -1 : long(length);
}

// Null stays null instead of becoming an empty text, so a CAttribut can tell "no value" from
// "empty value".
std::unique_ptr<char[]> HeapCopy(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

// A negative index and one past the end both give null, so the Get...At methods built on this need
// no range test of their own, but their callers must test for null.
template <class T> T* ElementAt(const std::vector<T*>& list, int index)
{
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : nullptr;
}

// Only the pointer leaves the list: fetch it with the matching Get...At first, or nobody can
// delete the object afterwards. Later elements move down one position, and the index stored in an
// object does not follow.
template <class T> int RemoveAt(std::vector<T*>& list, int index)
{
    if (index < 0 || size_t(index) >= list.size())
        return -1;
    list.erase(list.begin() + index);
    return 0;
}

// For lists that own their elements. Clearing after the deletes leaves no dangling pointers, so
// the list can be filled again.
template <class T> void DeleteAll(std::vector<T*>& list)
{
    for (T* item : list)
        delete item;
    list.clear();
}

// The match is exact and case-sensitive, and with duplicate names the lowest position wins. Each
// element is dereferenced, so the list must hold no null; the Add methods keep nulls out.
template <class T> int SearchName(const std::vector<T*>& list, const char* name)
{
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (std::strcmp(list[i]->GetName(), name) == 0)
            return int(i);
    return -1;
}
} // namespace

//==============================================================================
// CParam

CParam::CParam() : mId{}, mValue{} {}

CParam::CParam(const char* id, const char* value) : mId{}, mValue{}
{
    if (id == nullptr || value == nullptr)
        return;
    // Both texts are measured before either is copied, so an oversized value cannot leave an id
    // standing alone.
    const long idLength = BoundedLength(id, kMaxText);
    const long valueLength = BoundedLength(value, kMaxText);
    if (idLength < 0 || valueLength < 0)
        return;
    // The extra byte is the terminator: at most 255 + 1 bytes, exactly the size of the array.
    std::memcpy(mId, id, size_t(idLength) + 1);
    std::memcpy(mValue, value, size_t(valueLength) + 1);
}

int CParam::SetID(const char* id)
{
    // Null is turned into the same -1 as an oversized text, so one test refuses both before mId is
    // touched.
    const long length = id != nullptr ? BoundedLength(id, kMaxText) : -1;
    if (length < 0)
        return -1;
    std::memcpy(mId, id, size_t(length) + 1);
    return 0;
}

int CParam::SetValue(const char* value)
{
    const long length = value != nullptr ? BoundedLength(value, kMaxText) : -1;
    if (length < 0)
        return -1;
    std::memcpy(mValue, value, size_t(length) + 1);
    return 0;
}

//==============================================================================
// CAttribut

CAttribut::CAttribut(const char* key, const char* value) : mKey(HeapCopy(key)), mValue(HeapCopy(value)) {}

// The texts are held by unique_ptr, which cannot be copied, so the copy gets its own heap texts
// and either attribute can change or go without the other.
CAttribut::CAttribut(const CAttribut& other)
    : mKey(HeapCopy(other.GetAttr())), mValue(HeapCopy(other.GetValue()))
{
}

void CAttribut::SetAttr(const char* key)
{
    // The new copy is complete before the assignment frees the old text, so the argument may even
    // be this attribute's own GetAttr().
    mKey = HeapCopy(key);
}

void CAttribut::SetValue(const char* value)
{
    mValue = HeapCopy(value);
}

//==============================================================================
// CPatch

CPatch::CPatch(const CPatch& other) : mName(other.mName)
{
    mParams.reserve(other.mParams.size());
    for (const CParam* param : other.mParams)
        mParams.push_back(new CParam(*param));
}

CPatch::~CPatch()
{
    ClearParams();
}

// Null is refused and the old name kept, unlike CPreset, CSubBank and CBank, where null empties
// the name.
int CPatch::SetName(const char* name)
{
    if (name == nullptr)
        return -1;
    mName = name;
    return 0;
}

// The patch takes ownership: the parameter must come from new and must not sit in another owning
// list, since ClearParams deletes it.
void CPatch::AddParam(CParam* param)
{
    if (param != nullptr)
        mParams.push_back(param);
}

CParam* CPatch::GetParamAt(int index) const
{
    return ElementAt(mParams, index);
}

int CPatch::RemoveParamAt(int index)
{
    return RemoveAt(mParams, index);
}

void CPatch::ClearParams()
{
    DeleteAll(mParams);
}

//==============================================================================
// CPreset

CPreset::CPreset(const CPreset& other) : mIndex(other.mIndex), mName(other.mName)
{
    // Each element is cloned, because both presets delete their lists on destruction and shared
    // pointers would be deleted twice.
    for (const CParam* param : other.mParams)
        mParams.push_back(new CParam(*param));
    for (const CAttribut* attribut : other.mAttributs)
        mAttributs.push_back(new CAttribut(*attribut));
    for (const CPatch* patch : other.mPatches)
        mPatches.push_back(new CPatch(*patch));
}

CPreset::~CPreset()
{
    DeleteAll(mPatches);
    DeleteAll(mAttributs);
    DeleteAll(mParams);
}

int CPreset::SetName(const char* name)
{
    mName = name != nullptr ? name : "";
    return 0;
}

// Called by PresetTree::FillPresetBankAll with list positions. They describe the order at that
// moment and must be set again once banks, sub-banks or presets change places.
void CPreset::SetOrigin(int bank, int subBank, int preset)
{
    mOriginBank = bank;
    mOriginSubBank = subBank;
    mOriginPreset = preset;
}

void CPreset::AddParam(CParam* param)
{
    if (param != nullptr)
        mParams.push_back(param);
}

void CPreset::AddAttribut(CAttribut* attribut)
{
    if (attribut != nullptr)
        mAttributs.push_back(attribut);
}

void CPreset::AddPatch(CPatch* patch)
{
    if (patch != nullptr)
        mPatches.push_back(patch);
}

CParam* CPreset::GetParamAt(int index) const
{
    return ElementAt(mParams, index);
}

CAttribut* CPreset::GetAttributAt(int index) const
{
    return ElementAt(mAttributs, index);
}

CPatch* CPreset::GetPatchAt(int index) const
{
    return ElementAt(mPatches, index);
}

int CPreset::RemoveParamAt(int index)
{
    return RemoveAt(mParams, index);
}

int CPreset::RemoveAttributAt(int index)
{
    return RemoveAt(mAttributs, index);
}

int CPreset::RemovePatchAt(int index)
{
    return RemoveAt(mPatches, index);
}

void CPreset::CleanAttributs()
{
    DeleteAll(mAttributs);
}

// Attributes with a null key are passed over, since strcmp needs two real texts.
bool CPreset::IsAttrExisting(const char* key) const
{
    if (key == nullptr)
        return false;
    for (const CAttribut* attribut : mAttributs)
        if (attribut->GetAttr() != nullptr && std::strcmp(attribut->GetAttr(), key) == 0)
            return true;
    return false;
}

// The first entry for a key wins: a repeated key is dropped and still returns 0. "gain=a=b" gives
// key "gain" and value "a=b", and "=x" is kept with an empty key.
int CPreset::ConsiderAttribut(const char* text)
{
    if (text == nullptr)
        return -1;
    const char* equals = std::strchr(text, '=');
    if (equals == nullptr)
        return -1;
    // Key and value are each cut to the working buffer.
    char key[kMaxAttributText + 1];
    char value[kMaxAttributText + 1];
    // A 200-byte key is cut to 135 bytes, which leaves room for the terminator. The duplicate test
    // below sees the cut key, so two keys that agree in their first 135 bytes count as one.
    const size_t keyLength = std::min(size_t(equals - text), size_t(kMaxAttributText));
    std::memcpy(key, text, keyLength);
    key[keyLength] = '\0';
    const size_t valueLength = strnlen(equals + 1, size_t(kMaxAttributText));
    std::memcpy(value, equals + 1, valueLength);
    value[valueLength] = '\0';
    if (IsAttrExisting(key))
        return 0;
    mAttributs.push_back(new CAttribut(key, value));
    return 0;
}

// Here the last value wins, the opposite of ConsiderAttribut, and neither text is cut. A null
// value is accepted and stored as null.
int CPreset::SetAttrValue(const char* key, const char* value)
{
    if (key == nullptr)
        return -1;
    for (CAttribut* attribut : mAttributs)
        if (attribut->GetAttr() != nullptr && std::strcmp(attribut->GetAttr(), key) == 0)
        {
            attribut->SetValue(value);
            return 0;
        }
    mAttributs.push_back(new CAttribut(key, value));
    return 0;
}

//==============================================================================
// CSubBank

CSubBank::CSubBank(PluginSpecific* specific) : mSpecific(specific) {}

CSubBank::CSubBank(const char* name, bool ownsPresets, PluginSpecific* specific)
    : mSpecific(specific), mName(name != nullptr ? name : ""), mOwnsPresets(ownsPresets)
{
}

// mOwnsPresets is not taken over and keeps its default of true: the copy holds presets of its own,
// even when the source only referred to them.
CSubBank::CSubBank(const CSubBank& other) : mSpecific(other.mSpecific)
{
    mPresets.reserve(other.mPresets.size());
    // AddPreset replaces the index that the CPreset copy brought along with the position in this
    // list.
    for (const CPreset* preset : other.mPresets)
        AddPreset(new CPreset(*preset));
    mName = other.mName;
    mIndex = other.mIndex;
}

CSubBank::~CSubBank()
{
    // A sub-bank that only refers to its presets leaves them to their owner; the vector then frees
    // just its pointers.
    if (mOwnsPresets)
        ClearPresets();
}

int CSubBank::SetName(const char* name)
{
    mName = name != nullptr ? name : "";
    return 0;
}

CPreset* CSubBank::GetPresetAt(int index) const
{
    return ElementAt(mPresets, index);
}

void CSubBank::AddPreset(CPreset* preset, const char* bankFolder, int subBank, bool createFiles)
{
    if (preset == nullptr)
        return;
    // Taken before the push, the count is the position the preset is about to get: with 3 presets
    // in the list, the new one becomes number 3.
    const int k = GetNbPresets();
    preset->SetIndex(k);
    mPresets.push_back(preset);
    if (createFiles && bankFolder != nullptr)
        CreatePresetFile(preset->GetName(), bankFolder, subBank, k);
}

// The preset still belongs to another sub-bank, whose numbering its own index expresses, so that
// index must not be overwritten here.
void CSubBank::AddPresetAll(CPreset* preset, const char*, int)
{
    if (preset != nullptr)
        mPresets.push_back(preset);
}

void CSubBank::ClearPresets()
{
    if (mOwnsPresets)
        DeleteAll(mPresets);
    else
        mPresets.clear();
}

int CSubBank::SearchPresetName(const char* name) const
{
    return SearchName(mPresets, name);
}

// Byte order puts capitals before small letters: "Zoo" comes before "alpha". Equal names give
// false both ways, as a sort requires.
bool CSubBank::ComparePresets(const CPreset* a, const CPreset* b)
{
    return std::strcmp(a->GetName(), b->GetName()) < 0;
}

//==============================================================================
// CBank

CBank::CBank(PluginSpecific* specific)
    : mChunk(new CChunk()), mText(new char[kTextSize + 1]()), mSpecific(specific)
{
}

CBank::CBank(const char* name, bool writable, PluginSpecific* specific) : CBank(specific)
{
    SetName(name);
    mWritable = writable;
}

CBank::~CBank()
{
    ClearSubBanks();
}

int CBank::SetName(const char* name)
{
    mName = name != nullptr ? name : "";
    return 0;
}

// The result has exactly four characters, filled up with '0': "12" gives "1200", "12345" gives
// "1234" and null gives "0000".
void CBank::SetVersion(const char* version)
{
    size_t i = 0;
    for (; version != nullptr && i < 4 && version[i] != '\0'; ++i)
        mVersion[i] = version[i];
    for (; i < 4; ++i)
        mVersion[i] = '0';
    mVersion[4] = '\0';
}

CSubBank* CBank::GetSubBankAt(int index) const
{
    return ElementAt(mSubBanks, index);
}

// The bank owns the sub-bank from here on and deletes it in ClearSubBanks, unless the pointer is
// taken out of the list first.
void CBank::AddSubBank(CSubBank* subBank, const char* bankFolder, bool createFiles)
{
    if (subBank == nullptr)
        return;
    const int n = GetNbSubBank();
    subBank->SetIndex(n);
    mSubBanks.push_back(subBank);
    if (createFiles && bankFolder != nullptr)
        CreateSubBankFile(subBank->GetName(), bankFolder, n);
}

// The caller must already hold the pointers elsewhere, because the list was the bank's only record
// of them.
int CBank::RemoveAllSubBank()
{
    mSubBanks.clear();
    return 0;
}

void CBank::ClearSubBanks()
{
    // Each sub-bank's destructor decides about its presets, so the same call frees a normal bank
    // completely but leaves the presets behind an All bank alone.
    DeleteAll(mSubBanks);
}

int CBank::SearchSubBankName(const char* name) const
{
    return SearchName(mSubBanks, name);
}

// One zeroed block of 256 * 256 = 65536 bytes serves all rows, and row 2 starts at byte 512. The
// bank keeps the memory: callers must not free it, and later calls return the same table with
// whatever it then holds.
char** CBank::GetFileNameTable()
{
    if (mFileNameTable == nullptr)
    {
        mFileNames.reset(new char[size_t(kFileNameCount) * kFileNameSize]());
        mFileNameTable.reset(new char*[kFileNameCount]);
        for (int i = 0; i < kFileNameCount; ++i)
            mFileNameTable[size_t(i)] = mFileNames.get() + size_t(i) * kFileNameSize;
    }
    return mFileNameTable.get();
}

bool CBank::CompareSubBanks(const CSubBank* a, const CSubBank* b)
{
    return std::strcmp(a->GetName(), b->GetName()) < 0;
}
