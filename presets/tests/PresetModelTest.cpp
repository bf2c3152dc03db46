// The preset objects: text limits, attributes, copies, own indices and ownership.
#include "PresetModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Small trees of preset objects are built by hand here and then read back, copied or taken apart.
// Objects made with new are handed to a parent, which from then on deletes them: parameters,
// attributes and patches go to a preset, presets to a sub-bank and sub-banks to a bank. Lists
// created with false as second argument only refer to their entries. Taking an entry out of an
// owning list hands it back to the caller, who must then delete it.
TEST(CParam, TextsLongerThan255BytesAreRefused)
{
    const std::string fits(255, 'a');
    const std::string tooLong(256, 'b');
    struct Case
    {
        const char* what;
        std::string id, value;
        const char* expectedId;
        const char* expectedValue;
    } cases[] = {
        {"both fit", "VCO1", "0.5", "VCO1", "0.5"},
        {"a 256-byte id keeps both empty", tooLong, "0.5", "", ""},
        {"a 256-byte value keeps both empty", "VCO1", tooLong, "", ""},
    };
    // The constructor is all or nothing: when one text is too long, the other is dropped as well,
    // even if it would fit. It has no return value, so two empty texts are the sign of a refusal.
    for (const auto& c : cases)
    {
        const CParam param(c.id.c_str(), c.value.c_str());
        EXPECT_STREQ(param.GetID(), c.expectedId) << c.what;
        EXPECT_STREQ(param.GetValue(), c.expectedValue) << c.what;
    }

    CParam param("VCO1", "0.5");
    // The setters behave differently from the constructor: they report -1 and leave the stored
    // text alone. Null is refused in the same way.
    EXPECT_EQ(param.SetValue(tooLong.c_str()), -1);
    EXPECT_STREQ(param.GetValue(), "0.5") << "a refused text leaves the old one";
    EXPECT_EQ(param.SetValue(nullptr), -1);
    EXPECT_EQ(param.SetID(fits.c_str()), 0);
    EXPECT_EQ(std::string(param.GetID()), fits);
    const CParam copy(param);
    EXPECT_EQ(std::string(copy.GetID()), fits);
    EXPECT_STREQ(copy.GetValue(), "0.5");
}

// Only the first equals sign separates, so "a=b=c" gives key "a" and value "b=c". An empty key or
// value is accepted; text without the sign returns -1 and adds nothing.
TEST(CPreset, ConsiderAttributSplitsAtTheFirstEqualsSign)
{
    struct Case
    {
        const char* what;
        const char* text;
        int result;
        const char* key; // null: nothing added
        const char* value;
    } cases[] = {
        {"key and value", "author=Ann", 0, "author", "Ann"},
        {"leading equals: empty key", "=x", 0, "", "x"},
        {"two equals signs: the value keeps the second", "a=b=c", 0, "a", "b=c"},
        {"empty value", "k=", 0, "k", ""},
        {"no equals sign", "plain", -1, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        CPreset preset;
        EXPECT_EQ(preset.ConsiderAttribut(c.text), c.result) << c.what;
        if (c.key == nullptr)
        {
            EXPECT_EQ(preset.GetNbAttributs(), 0) << c.what;
            continue;
        }
        ASSERT_EQ(preset.GetNbAttributs(), 1) << c.what;
        EXPECT_STREQ(preset.GetAttributAt(0)->GetAttr(), c.key) << c.what;
        EXPECT_STREQ(preset.GetAttributAt(0)->GetValue(), c.value) << c.what;
    }
}

// The two ways of adding differ on a known key. ConsiderAttribut reports success but keeps "Ann",
// while SetAttrValue replaces the value in place and appends the key when it is new. Keys are
// compared with regard to case.
TEST(CPreset, AttributesKeepTheFirstValueAndSetAttrValueReplacesIt)
{
    CPreset preset;
    EXPECT_EQ(preset.ConsiderAttribut("author=Ann"), 0);
    EXPECT_EQ(preset.ConsiderAttribut("author=Bob"), 0);
    ASSERT_EQ(preset.GetNbAttributs(), 1);
    EXPECT_STREQ(preset.GetAttributAt(0)->GetValue(), "Ann");
    EXPECT_TRUE(preset.IsAttrExisting("author"));
    EXPECT_FALSE(preset.IsAttrExisting("Author"));

    EXPECT_EQ(preset.SetAttrValue("author", "Cy"), 0);
    EXPECT_EQ(preset.SetAttrValue("style", "pad"), 0);
    ASSERT_EQ(preset.GetNbAttributs(), 2);
    EXPECT_STREQ(preset.GetAttributAt(0)->GetValue(), "Cy");
    EXPECT_STREQ(preset.GetAttributAt(1)->GetAttr(), "style");

    // Over-long keys and values are cut to the working buffer, never beyond it.
    const std::string longKey(400, 'k');
    const std::string text = longKey + "=" + std::string(400, 'v');
    // Long attribute texts are shortened and accepted, whereas CParam refuses them. The 400-byte
    // value also arrives cut to the limit, not empty, so the split is still found behind the
    // overlong key.
    EXPECT_EQ(preset.ConsiderAttribut(text.c_str()), 0);
    ASSERT_EQ(preset.GetNbAttributs(), 3);
    EXPECT_EQ(std::strlen(preset.GetAttributAt(2)->GetAttr()), size_t(CPreset::kMaxAttributText));
    EXPECT_EQ(std::strlen(preset.GetAttributAt(2)->GetValue()), size_t(CPreset::kMaxAttributText));
}

// A preset deletes its lists, so a copy sharing their pointers would free them twice; each entry
// has to be a new object. Name and index are carried over, but the origin is reset to -1 because
// it describes where the source was gathered from, not the copy.
TEST(CPreset, CopyIsDeepAndHasNoOrigin)
{
    CPreset original("Wobble");
    original.SetIndex(4);
    original.SetOrigin(1, 2, 4); // as gathered into the All bank
    original.AddParam(new CParam("VCO1", "0.5"));
    original.AddAttribut(new CAttribut("author", "Ann"));
    auto* patch = new CPatch();
    patch->SetName("Patch1");
    patch->AddParam(new CParam("LFO", "0.1"));
    original.AddPatch(patch);

    const CPreset copy(original);
    EXPECT_STREQ(copy.GetName(), "Wobble");
    EXPECT_EQ(copy.GetIndex(), 4);
    EXPECT_EQ(copy.GetOriginBank(), -1);
    EXPECT_EQ(copy.GetOriginSubBank(), -1);
    EXPECT_EQ(copy.GetOriginPreset(), -1);
    ASSERT_EQ(copy.GetNbParams(), 1);
    ASSERT_EQ(copy.GetNbAttributs(), 1);
    ASSERT_EQ(copy.GetNbPatchs(), 1);
    EXPECT_NE(copy.GetParamAt(0), original.GetParamAt(0));
    EXPECT_NE(copy.GetPatchAt(0), original.GetPatchAt(0));
    EXPECT_STREQ(copy.GetPatchAt(0)->GetName(), "Patch1");
    EXPECT_STREQ(copy.GetPatchAt(0)->GetParamAt(0)->GetValue(), "0.1");
    // Changing the source after copying shows that the texts are separate too, not just the
    // objects that hold them.
    original.GetAttributAt(0)->SetValue("Bob");
    EXPECT_STREQ(copy.GetAttributAt(0)->GetValue(), "Ann");
}

TEST(CPreset, DefaultsAndListBounds)
{
    const CPreset preset;
    EXPECT_STREQ(preset.GetName(), "Preset?");
    EXPECT_EQ(preset.GetIndex(), -1);
    // Reading outside a list gives null, for index 0 of an empty list as well as for a negative
    // one, so callers can probe without checking the count first.
    EXPECT_EQ(preset.GetParamAt(0), nullptr);
    EXPECT_EQ(preset.GetPatchAt(-1), nullptr);

    // An attribute without texts returns null, not an empty string as CParam does. Callers have to
    // test for it before using string functions.
    const CAttribut empty;
    EXPECT_EQ(empty.GetAttr(), nullptr);
    EXPECT_EQ(empty.GetValue(), nullptr);

    // A null name is allowed and leaves the placeholder. The index stays at -1 until the object is
    // put into a parent list or given one.
    const CSubBank subBank(nullptr);
    EXPECT_STREQ(subBank.GetName(), "SubBank?");
    EXPECT_EQ(subBank.GetIndex(), -1);
    const CBank bank(nullptr);
    EXPECT_STREQ(bank.GetName(), "Bank?");
    EXPECT_STREQ(bank.GetVersion(), "0000");
    EXPECT_TRUE(bank.IsWritable());
    EXPECT_EQ(bank.GetIndex(), -1);
    EXPECT_EQ(bank.exportKind, -1);
}

// Adding sets the index of a preset to its place in the list, here 0, 1 and 2; a null preset is
// ignored and does not change the count. A copied sub-bank keeps its own name and index 7, while
// its presets are new objects numbered by their place.
TEST(CSubBank, AddingStampsOwnIndicesAndCopiesRenumber)
{
    CSubBank subBank(nullptr);
    for (const char* name : {"a", "b", "c"})
        subBank.AddPreset(new CPreset(name));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(subBank.GetPresetAt(i)->GetIndex(), i);
    EXPECT_EQ(subBank.GetPresetAt(5), nullptr);
    EXPECT_EQ(subBank.SearchPresetName("b"), 1);
    EXPECT_EQ(subBank.SearchPresetName("B"), -1);
    subBank.AddPreset(nullptr);
    EXPECT_EQ(subBank.GetNbPresets(), 3);

    subBank.SetName("Lead");
    subBank.SetIndex(7);
    const CSubBank copy(subBank);
    EXPECT_STREQ(copy.GetName(), "Lead");
    EXPECT_EQ(copy.GetIndex(), 7);
    ASSERT_EQ(copy.GetNbPresets(), 3);
    EXPECT_NE(copy.GetPresetAt(2), subBank.GetPresetAt(2));
    EXPECT_EQ(copy.GetPresetAt(2)->GetIndex(), 2);
}

// Ownership shows under the sanitizers: a list that deletes what it only borrows, or a removed
// object that is deleted all the same, is a double free or a use after free; one never deleted is
// a leak.
TEST(CBank, OwnershipAndBorrowedLists)
{
    // Both pointers are declared outside the block so that they can be used after the bank is
    // destroyed at its end.
    CPreset* taken = nullptr;
    CSubBank* kept = nullptr;
    {
        CBank bank(nullptr);
        auto* subBank = new CSubBank(nullptr);
        for (const char* name : {"x", "y", "z"})
        {
            auto* preset = new CPreset(name);
            preset->AddParam(new CParam("VCO1", "0.5"));
            preset->AddAttribut(new CAttribut("a", "b"));
            auto* patch = new CPatch();
            patch->AddParam(new CParam("LFO", "0.1"));
            preset->AddPatch(patch);
            subBank->AddPreset(preset);
        }
        bank.AddSubBank(subBank);

        // A borrowing list (the All bank's) never deletes what it refers to.
        {
            CSubBank borrowed("All", false);
            for (int i = 0; i < subBank->GetNbPresets(); ++i)
                borrowed.AddPresetAll(subBank->GetPresetAt(i));
            EXPECT_EQ(borrowed.GetPresetAt(2)->GetIndex(), 2) << "borrowing stamps nothing";
        }
        // The borrowing list has been destroyed by now, so this read would touch freed memory if
        // it had deleted its entries.
        EXPECT_STREQ(subBank->GetPresetAt(2)->GetName(), "z");

        // Taken out of its list (no bank folder given: nothing on disk), a preset survives its bank.
        taken = subBank->RemovePresetAt(nullptr, 0, 0);
        ASSERT_NE(taken, nullptr);
        // Two presets remain, so index 5 is out of range; the call returns null and removes
        // nothing.
        EXPECT_EQ(subBank->RemovePresetAt(nullptr, 0, 5), nullptr);
        EXPECT_EQ(subBank->GetNbPresets(), 2);

        auto* second = new CSubBank(nullptr);
        second->AddPreset(new CPreset("w"));
        bank.AddSubBank(second);
        EXPECT_EQ(second->GetIndex(), 1);
        // The bank gives up the sub-bank together with the preset inside it, so both survive the
        // end of the block.
        kept = bank.RemoveSubBankAt(nullptr, 1);
        EXPECT_EQ(kept, second);
        EXPECT_EQ(bank.GetNbSubBank(), 1);
    }
    // The bank is gone, along with the sub-bank and the two presets it still owned. Reading down
    // to the parameter of the patch shows that the removed preset kept everything below it.
    EXPECT_STREQ(taken->GetName(), "x");
    EXPECT_STREQ(taken->GetPatchAt(0)->GetParamAt(0)->GetValue(), "0.1");
    EXPECT_STREQ(kept->GetPresetAt(0)->GetName(), "w");
    delete taken;
    delete kept;

    CBank all("All", false);
    all.AddSubBank(new CSubBank("Lead", false));
    // The pointer has to be fetched before the list is emptied. The bank only borrows the
    // sub-bank, so afterwards nothing else would refer to it and it could not be deleted.
    CSubBank* borrowedList = all.GetSubBankAt(0);
    // The returned 0 reports success; it is not the number of entries removed, which is one here.
    EXPECT_EQ(all.RemoveAllSubBank(), 0);
    EXPECT_EQ(all.GetNbSubBank(), 0);
    delete borrowedList; // emptied, not deleted
}
} // namespace
