// The configuration model: entries and their index, the control path, learn requests, and the
// XML file as written and read.
#include "ControlMap.h"
#include "ControlMapSmoothingState.h"
#include "HangGuard.h"
#include "TestDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using T = ControlMap;

// "cc 7:10[0,1] nrpn 258:2040[1,0]": every entry in file order with its key and range.
std::string describe(const ControlMap& map)
{
    // The text follows the iteration order of getEntries(), so a comparison with it checks order
    // as well as content. A key with two parameters shows up twice, as in "cc 7:30[0,1] cc
    // 7:10[0,1]".
    std::string text;
    for (const auto& [key, entry] : map.getEntries())
    {
        // The separator goes in front of the second and later entries, so a map without entries
        // gives "", which several tests compare against.
        if (!text.empty())
            text += ' ';
        // The type is used as an index into kTypeAttributes, so the type constants and that table
        // have to stay in step. Bounds go through formatBound and show nine significant digits: a
        // minimum set to 0.2f reads 0.200000003 here, not 0.2.
        text += std::string(ControlMap::kTypeAttributes[key.type]) + ' ' + std::to_string(key.id) + ':' +
                std::to_string(entry.getParameter()) + '[' +
                ControlMap::formatBound(entry.getMin()).toStdString() + ',' +
                ControlMap::formatBound(entry.getMax()).toStdString() + ']';
    }
    return text;
}

// A parameter the state does not hold gives -1. The targets these tests expect lie in 0 to 1, so a
// missing parameter fails the comparison instead of passing for a real target or throwing as at()
// would.
float targetOf(const ControlMapSmoothingState& state, int parameter)
{
    const auto found = state.entries().find(parameter);
    return found == state.entries().end() ? -1.0f : found->second.target;
}

juce::File scratchFolder(const char* name)
{
    // Each caller needs a folder name of its own: a second call with the same name deletes what
    // the first one's test wrote. Emptying the folder first keeps files from an earlier run out of
    // the results.
    const juce::File folder =
        juce::File(quorxtest::TestDataRoot::path().string()).getChildFile("controlmap").getChildFile(name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// --- Entries and index ----------------------------------------------------------------------------

TEST(ControlMap, EntriesOfOneKeyKeepTheirOrderAndKeysAreOrdered)
{
    // Entries go in out of order on purpose. The expected text sorts by type (none, cc, nrpn),
    // then by id, while parameters under one key keep the order of adding: 30 stays ahead of 10
    // under cc 7 although it is the larger number.
    ControlMap map(1, "m");
    map.addEntry(T::kTypeNRPN, 258, 40);
    map.addEntry(T::kTypeController, 7, 30);
    map.addEntry(T::kTypeController, 7, 10);
    map.addEntry(T::kTypeController, 1, 20);
    map.addEntry(T::kTypeNone, 9, 50);
    EXPECT_EQ(describe(map), "none 9:50[0,1] cc 1:20[0,1] cc 7:30[0,1] cc 7:10[0,1] nrpn 258:40[0,1]");
    EXPECT_TRUE(map.hasEntry(T::kTypeController, 7, 10));
    EXPECT_FALSE(map.hasEntry(T::kTypeNRPN, 7, 10));
    // These look up the other way, from parameter to control. An unmapped parameter reports
    // kTypeNone, but so does one mapped under a key of that type, like parameter 50 above; the id
    // of -1 is what tells the two apart.
    EXPECT_EQ(map.getControlType(40), T::kTypeNRPN);
    EXPECT_EQ(map.getControlId(40), 258);
    EXPECT_EQ(map.getControlType(99), T::kTypeNone);
    EXPECT_EQ(map.getControlId(99), -1);
}

TEST(ControlMap, AParameterFollowsOneControlAndMovingItLosesItsRange)
{
    ControlMap map(1, "m");
    map.addEntry(T::kTypeController, 7, 10);
    // The range is moved off its 0 to 1 default first, so that the next steps can tell an entry
    // that was kept from one that was made anew. Had the repeated add replaced the entry, the text
    // would read [0,1].
    map.setMin(T::kTypeController, 7, 10, 0.2f);
    map.setMax(T::kTypeController, 7, 10, 0.6f);
    map.addEntry(T::kTypeController, 7, 10); // the same control again: nothing changes
    EXPECT_EQ(describe(map), "cc 7:10[0.200000003,0.600000024]");
    map.addEntry(T::kTypeNRPN, 300, 10); // another control: the old entry and its range go
    EXPECT_EQ(describe(map), "nrpn 300:10[0,1]");
    EXPECT_FALSE(map.hasEntry(T::kTypeController, 7, 10));
    // The range getters accept a key and parameter without an entry and fall back on 0 and 1, the
    // same range a new entry starts with. A caller can't learn from them whether the entry exists;
    // hasEntry answers that.
    EXPECT_FLOAT_EQ(map.getMin(T::kTypeController, 7, 10), 0.0f) << "no entry: the default";
    EXPECT_FLOAT_EQ(map.getMax(T::kTypeController, 7, 10), 1.0f);
}

TEST(ControlMap, RemovingEntriesParametersAndEverything)
{
    ControlMap map(4, "m");
    map.addEntry(T::kTypeController, 7, 10);
    map.addEntry(T::kTypeController, 7, 11);
    map.addEntry(T::kTypeController, 8, 12);
    // Naming a parameter removes just that one entry; parameter 10 under the same key has to
    // survive.
    map.removeEntry(T::kTypeController, 7, 11);
    EXPECT_EQ(describe(map), "cc 7:10[0,1] cc 8:12[0,1]");
    map.addEntry(T::kTypeController, 7, 11);
    map.removeEntry(T::kTypeController, 7, -1); // every entry of the key
    EXPECT_EQ(describe(map), "cc 8:12[0,1]");
    // The lookup by parameter has to follow a removal by key. If it still gave 7 here, the index
    // would point at an entry that is gone.
    EXPECT_EQ(map.getControlId(10), -1);
    // No control is named here: the parameter alone is enough, because a parameter sits under at
    // most one control.
    map.removeParameter(12);
    map.removeParameter(77); // not indexed: nothing
    EXPECT_EQ(describe(map), "");

    map.addEntry(T::kTypeController, 1, 5);
    // Clearing empties the entries and the index but leaves the map's id and name, which the
    // checks below confirm. Adding parameter 5 once more then shows that no leftover index record
    // makes it count as already mapped.
    map.clear();
    EXPECT_FALSE(map.hasEntry(T::kTypeController, 1, 5));
    EXPECT_EQ(map.getControlId(5), -1);
    EXPECT_EQ(map.getId(), 4);
    EXPECT_EQ(map.getName(), "m");
    map.addEntry(T::kTypeController, 1, 5); // learning it again adds it again
    EXPECT_TRUE(map.hasEntry(T::kTypeController, 1, 5));
}

// --- Control path and learn requests ---------------------------------------------------------------

TEST(ControlMap, ControlsSetTheTargetsOfTheirEntriesThroughTheirRanges)
{
    ControlMap map(1, "m");
    map.addEntry(T::kTypeController, 7, 10);
    map.addEntry(T::kTypeController, 7, 11);
    // A minimum above the maximum is a valid range and is kept as given, neither swapped nor
    // rejected. It makes the parameter fall as the control rises.
    map.setMin(T::kTypeController, 7, 11, 1.0f);
    map.setMax(T::kTypeController, 7, 11, 0.0f); // inverted
    map.addEntry(T::kTypeNone, 7, 12);
    ControlMapSmoothingState state;
    // Loading gives the state a record for each mapped parameter, with target 0 and inactive until
    // a control arrives. Parameter 12 still shows these starting values at the end.
    state.load(&map);
    // The value is scaled into each entry's range as min + value * (max - min). For 0.25,
    // parameter 10 with [0,1] gets 0.25, and parameter 11 with [1,0] gets 1 + 0.25 * (0 - 1) =
    // 0.75.
    map.processControl(&state, T::kTypeController, 7, 0.25f);
    EXPECT_FLOAT_EQ(targetOf(state, 10), 0.25f);
    EXPECT_FLOAT_EQ(targetOf(state, 11), 0.75f);
    EXPECT_FLOAT_EQ(targetOf(state, 12), 0.0f) << "entries of type none match no control";
    EXPECT_FALSE(state.entries().at(12).active);

    map.processControl(nullptr, T::kTypeController, 7, 1.0f); // no state: nothing recorded
    map.processControl(&state, T::kTypeController, 99, 1.0f); // a key without entries
    // Both calls above carried the value 1, so a target still at 0.25 shows that neither of them
    // reached this state.
    EXPECT_FLOAT_EQ(targetOf(state, 10), 0.25f);
}

TEST(ControlMap, ABusyLockDropsTheControl)
{
    ControlMap map(1, "m");
    map.addEntry(T::kTypeController, 7, 10);
    ControlMapSmoothingState state;
    state.load(&map);
    // The two flags order the threads: held says the lock is taken, release lets the holder give
    // it up.
    std::atomic<bool> held{false}, release{false};
    // The lock has to be held by another thread. A juce::CriticalSection is re-entrant, so if the
    // test thread held it, processControl could take it again and would not find it busy.
    std::thread holder(
        [&]
        {
            const juce::ScopedLock lock(gControlMapMutex);
            held = true;
            while (!release)
                std::this_thread::yield();
        });
    // Without this wait the control could arrive before the holder has the lock, and it would then
    // be processed as usual.
    while (!held)
        std::this_thread::yield();
    // This has to return while the lock is still held, because release is set only afterwards. A
    // processControl that waited for the lock would hang the test here.
    map.processControl(&state, T::kTypeController, 7, 1.0f);
    release = true;
    // The thread must be joined before it goes out of scope, since destroying a joinable
    // std::thread ends the process.
    holder.join();
    EXPECT_FALSE(state.entries().at(10).active) << "dropped, not waited for";
}

TEST(ControlMap, SixteenLearnRequestsWaitForTheGuiAndTheSeventeenthIsDropped)
{
    ControlMap map(1, "m");
    // Request i pairs control i with parameter 100 + i, so the first sixteen end at control 15
    // with parameter 115, and the one too many is control 16 with parameter 116.
    for (int i = 0; i < 17; ++i)
        map.requestForAssignment(T::kTypeController, i, 100 + i, 0.5f);
    ControlMapSmoothingState state;
    // Requests become entries only in this call. The state was not loaded from the map, so the
    // parameters found in it below were put there by the handling itself.
    map.handleAssignmentRequest(&state);
    EXPECT_EQ(map.getEntryCount(), 16u);
    EXPECT_TRUE(map.hasEntry(T::kTypeController, 15, 115));
    EXPECT_FALSE(map.hasEntry(T::kTypeController, 16, 116));
    // Each learnt parameter joined the state and heads for the value it was learnt at.
    EXPECT_FLOAT_EQ(targetOf(state, 100), 0.5f);
    EXPECT_TRUE(state.entries().at(115).active);
    map.handleAssignmentRequest(&state); // handled once
    EXPECT_EQ(map.getEntryCount(), 16u);
}

TEST(ControlMap, ALearntParameterMovesWithTheOthersOfItsControl)
{
    ControlMap map(1, "m");
    map.addEntry(T::kTypeController, 7, 10);
    // Parameter 11 starts under another control with a narrowed range, so the test sees both the
    // move and the loss of that range.
    map.addEntry(T::kTypeController, 3, 11);
    map.setMax(T::kTypeController, 3, 11, 0.5f);
    ControlMapSmoothingState state;
    state.load(&map);
    map.requestForAssignment(T::kTypeController, 7, 11, 0.8f); // 11 leaves control 3
    map.handleAssignmentRequest(&state);
    EXPECT_EQ(describe(map), "cc 7:10[0,1] cc 7:11[0,1]");
    // The learnt value is applied to the whole control, so parameter 10 moves too although it was
    // not the one being learnt. Parameter 11 gets the full 0.8 because its range is back at [0,1];
    // with the old maximum of 0.5 it would have been 0.4.
    EXPECT_FLOAT_EQ(targetOf(state, 10), 0.8f);
    EXPECT_FLOAT_EQ(targetOf(state, 11), 0.8f);
}

TEST(ControlMap, CopiesHoldEverythingThePendingRequestsIncluded)
{
    ControlMap map(6, "orig");
    map.addEntry(T::kTypeController, 7, 10);
    // The request stays unhandled while the copy is made, so it is not yet visible in either map's
    // entries. That is why the two descriptions match at first.
    map.requestForAssignment(T::kTypeController, 8, 11, 0.1f);
    ControlMap copy(map);
    EXPECT_EQ(copy.getId(), 6);
    EXPECT_EQ(copy.getName(), "orig");
    EXPECT_EQ(describe(copy), describe(map));
    // A null state is accepted here: the pending request still becomes an entry, there are just no
    // targets to set.
    copy.handleAssignmentRequest(nullptr);
    EXPECT_EQ(describe(copy), "cc 7:10[0,1] cc 8:11[0,1]");
    EXPECT_EQ(describe(map), "cc 7:10[0,1]") << "the original is not changed by its copy";
}

// --- Numbers in files ---------------------------------------------------------------------------------

TEST(ControlMapFile, BoundsAreWrittenWithNineSignificantDigits)
{
    // Values and expected texts pair up by position, so both arrays must grow together. Nine
    // significant digits are enough to get the same float back, and they show the stored value,
    // not the typed one: floats near 123456789 are 8 apart, so it is held as 123456792. Negative
    // zero keeps its sign.
    const float values[] = {0.0f,        1.0f,  0.25f,     0.3f,  0.1f,
                            1.0f / 3.0f, 1e-7f, 0.999999f, -0.0f, 123456789.0f};
    const char* expected[] = {"0",           "1",           "0.25",           "0.300000012",
                              "0.100000001", "0.333333343", "1.00000001e-07", "0.999998987",
                              "-0",          "123456792"};
    for (size_t i = 0; i < std::size(values); ++i)
    {
        EXPECT_EQ(ControlMap::formatBound(values[i]), expected[i]);
        char printed[32];
        std::snprintf(printed, sizeof printed, "%.9g", static_cast<double>(values[i]));
        // snprintf follows the process locale, so this comparison holds only while the C locale is
        // in force. The locale test below therefore has to restore what it found.
        EXPECT_EQ(ControlMap::formatBound(values[i]), printed) << "as the C format in the C locale";
    }
}

// A host may run with a locale whose decimal mark is a comma; the files must not follow it.
TEST(ControlMapFile, BoundsIgnoreTheProcessLocale)
{
    // The name is copied into a string at once, because a later setlocale call may overwrite the
    // text its result points to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // A null result means the locale is not available and the current one is unchanged, so the
    // same call serves as the probe here and again after the build.
    bool active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (!active)
    {
        // Few machines have one installed: build it into the test's own folder.
        const std::string folder = (quorxtest::TestDataRoot::path() / "locale").string();
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        // A folder that can't be made needs no check of its own: the second setlocale then returns
        // null and the test is skipped.
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        (void)std::system(command.c_str()); // warnings give a non-zero status; the locale may still be made
        // LOCPATH tells the C library where to look for compiled locales. It must be set before
        // the second attempt, or the folder just filled would not be searched.
        setenv("LOCPATH", folder.c_str(), 1);
        active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    if (!active)
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    // This is a control sample: printing the same number through the C library shows later that
    // the comma really was in force. Without it the test could pass under a locale that uses a
    // point.
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.9g", static_cast<double>(0.3f));
    ControlMap map(0, "m");
    map.addEntry(T::kTypeController, 1, 2);
    map.setMax(T::kTypeController, 1, 2, 0.3f);
    // Writing and reading back both have to happen before the locale is restored, since either
    // direction could go wrong with a comma.
    const juce::String text = map.toXmlText();
    ControlMap back(-1, juce::String());
    back.loadFromText(text);
    // The locale belongs to the whole process, so it is put back before the checks and before
    // other tests run.
    std::setlocale(LC_NUMERIC, previous.c_str());
    unsetenv("LOCPATH");
    EXPECT_STREQ(printed, "0,300000012") << "the locale is in force";
    EXPECT_TRUE(text.contains("max=\"0.300000012\"")) << text;
    // The comparison is exact, not within a tolerance: the nine digits in the text must give back
    // the very same float.
    EXPECT_EQ(back.getMax(T::kTypeController, 1, 2), 0.3f) << "and read back the same";
}

TEST(ControlMapFile, IntegersReadAsJuceReadsThemWithoutOverflow)
{
    // Leading spaces and a minus sign are accepted, and reading stops at the first character that
    // is no digit, so "3abc" is 3 and "abc" is 0. A plus sign is not accepted, which makes "+5" a
    // 0. Values outside int stop at its nearest limit instead of wrapping. The lowest int is
    // written as a subtraction because 2147483648 alone does not fit in an int.
    const std::pair<const char*, int> cases[] = {{"12", 12},
                                                 {"  -7", -7},
                                                 {"3abc", 3},
                                                 {"abc", 0},
                                                 {"", 0},
                                                 {"+5", 0},
                                                 {"2147483647", 2147483647},
                                                 {"99999999999999999999", 2147483647},
                                                 {"-2147483648", -2147483647 - 1},
                                                 {"-99999999999", -2147483647 - 1}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ControlMap::parseInt(text), value) << "'" << text << "'";
}

// --- The file as written ---------------------------------------------------------------------------

TEST(ControlMapFile, WrittenInTheFileLayout)
{
    // The nrpn entry is added first and the none entry last, yet the file lists none, cc, nrpn,
    // with ids rising inside a type. Layout therefore depends on the keys, not on the order of
    // adding, except among parameters of one key.
    ControlMap map(3, "Bass");
    map.addEntry(T::kTypeNRPN, 258, 2040);
    map.setMin(T::kTypeNRPN, 258, 2040, 1.0f);
    map.setMax(T::kTypeNRPN, 258, 2040, 0.0f);
    map.addEntry(T::kTypeController, 7, 10);
    map.addEntry(T::kTypeController, 7, 62);
    map.setMin(T::kTypeController, 7, 62, 0.25f);
    map.setMax(T::kTypeController, 7, 62, 0.3f);
    map.addEntry(T::kTypeController, 1, 4);
    map.addEntry(T::kTypeNone, 2, 5);
    const juce::File file = scratchFolder("layout").getChildFile("Bass.xml");
    map.save(file);
    // The text is compared character by character, so line ends (CR LF), the blank line after the
    // declaration, the indentation and the attribute order are all fixed by this test. Parameters
    // 10 and 62 share one control element because they share a key.
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 "\r\n"
                                 "<map name=\"Bass\" id=\"3\">\r\n"
                                 "  <map name=\"map\">\r\n"
                                 "    <control type=\"none\" id=\"2\">\r\n"
                                 "      <entry param=\"5\" min=\"0\" max=\"1\"/>\r\n"
                                 "    </control>\r\n"
                                 "    <control type=\"cc\" id=\"1\">\r\n"
                                 "      <entry param=\"4\" min=\"0\" max=\"1\"/>\r\n"
                                 "    </control>\r\n"
                                 "    <control type=\"cc\" id=\"7\">\r\n"
                                 "      <entry param=\"10\" min=\"0\" max=\"1\"/>\r\n"
                                 "      <entry param=\"62\" min=\"0.25\" max=\"0.300000012\"/>\r\n"
                                 "    </control>\r\n"
                                 "    <control type=\"nrpn\" id=\"258\">\r\n"
                                 "      <entry param=\"2040\" min=\"1\" max=\"0\"/>\r\n"
                                 "    </control>\r\n"
                                 "  </map>\r\n"
                                 "</map>\r\n";
    EXPECT_EQ(file.loadFileAsString().toStdString(), expected);

    // A map without entries still writes its inner map element, as an empty tag.
    ControlMap empty(-1, "Empty");
    const juce::File emptyFile = file.getSiblingFile("Empty.xml");
    empty.save(emptyFile);
    EXPECT_EQ(emptyFile.loadFileAsString().toStdString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                                          "\r\n"
                                                          "<map name=\"Empty\" id=\"-1\">\r\n"
                                                          "  <map name=\"map\"/>\r\n"
                                                          "</map>\r\n");
}

TEST(ControlMapFile, SaveThenLoadRoundTrips)
{
    // The name holds the characters XML must escape (ampersand, quotes, angle brackets) and a
    // letter outside ASCII, so it comes back whole only if writing and reading agree on escapes
    // and encoding.
    ControlMap map(12, juce::String::fromUTF8("Round & \"trip\" <\xc3\xa9>"));
    map.addEntry(T::kTypeNRPN, 16511, 7);
    map.addEntry(T::kTypeController, 127, 2041);
    map.addEntry(T::kTypeController, 127, 3);
    map.addEntry(T::kTypeNone, 0, 0);
    map.setMin(T::kTypeController, 127, 3, 0.1f);
    map.setMax(T::kTypeController, 127, 3, 0.7f);
    // One third and 1e-7 have no exact binary form, so they show whether digits get lost on the
    // way through the file. They also make an inverted range, which has to survive as well.
    map.setMin(T::kTypeNRPN, 16511, 7, 1.0f / 3.0f);
    map.setMax(T::kTypeNRPN, 16511, 7, 1e-7f);
    const juce::File file = scratchFolder("roundtrip").getChildFile("r.xml");
    map.save(file);
    // The id and name differ from those of the saved map, so a match below can only come from the
    // file.
    ControlMap back(-1, juce::String());
    back.load(file);
    EXPECT_EQ(back.getId(), 12);
    EXPECT_EQ(back.getName(), map.getName());
    EXPECT_EQ(describe(back), describe(map));
    for (const auto& [key, entry] : map.getEntries())
    {
        // The descriptions compared above are already rounded to nine digits; this compares the
        // floats themselves.
        EXPECT_EQ(back.getMin(key.type, key.id, entry.getParameter()), entry.getMin()) << "exactly";
        EXPECT_EQ(back.getMax(key.type, key.id, entry.getParameter()), entry.getMax());
    }
}

// --- The file as read -----------------------------------------------------------------------------

struct LoadCase
{
    // Printed when a check fails, as it is the only thing that tells which row was at work.
    const char* what;
    const char* text;
    // The expected return value of loadFromText. It tells whether the text was accepted as a
    // document, not whether entries were found: a row can be true and still expect none.
    bool parsed;
    const char* name; // after loading into ControlMap(5, "before")
    int id;
    // Written in the form describe() gives. The map starts without entries, so "" means the text
    // added none.
    const char* entries;
};

// The macro works by joining adjacent string literals, so its argument must be a literal too. It
// supplies the root with name L and id 9, which is why rows using it expect those two values.
#define INNER(controls) "<map name=\"L\" id=\"9\"><map name=\"map\">" controls "</map></map>"

// Attributes that are missing read as 0, which differs from a fresh entry: without a max the range
// ends at 0, not at the default 1. A type word that is unknown or absent becomes none instead of
// dropping the control. Clamping turns 1e999 into 1, -1e999 into 0 and nan into 0. Rows that
// expect "before" and 5 with parsed false show that refused text leaves the map as it was.
const LoadCase kLoadCases[] = {
    {"a plain configuration",
     INNER("<control type=\"cc\" id=\"7\"><entry param=\"10\" min=\"0.25\" max=\"0.5\"/></control>"), true,
     "L", 9, "cc 7:10[0.25,0.5]"},
    {"type words compare exactly",
     INNER("<control type=\"CC\" id=\"7\"><entry param=\"10\" min=\"0\" max=\"1\"/></control>"
           "<control type=\"Nrpn\" id=\"300\"><entry param=\"11\" min=\"0\" max=\"1\"/></control>"
           "<control id=\"4\"><entry param=\"12\" min=\"0\" max=\"1\"/></control>"),
     true, "L", 9, "none 4:12[0,1] none 7:10[0,1] none 300:11[0,1]"},
    {"missing max is 0, missing min and param are 0",
     INNER("<control type=\"cc\" id=\"7\"><entry param=\"10\" min=\"0.5\"/><entry/></control>"), true, "L", 9,
     "cc 7:10[0.5,0] cc 7:0[0,0]"},
    {"missing or unreadable control id is 0",
     INNER("<control type=\"cc\"><entry param=\"10\" max=\"1\"/></control>"
           "<control type=\"nrpn\" id=\"x1\"><entry param=\"11\" max=\"1\"/></control>"),
     true, "L", 9, "cc 0:10[0,1] nrpn 0:11[0,1]"},
    {"an inner map of another name is ignored",
     "<map name=\"L\" id=\"9\"><map name=\"ccmap\"><control type=\"cc\" id=\"7\">"
     "<entry param=\"10\" max=\"1\"/></control></map><map><control type=\"cc\" id=\"7\">"
     "<entry param=\"11\" max=\"1\"/></control></map></map>",
     true, "L", 9, ""},
    {"every inner map named map is read",
     "<map name=\"L\" id=\"9\"><map name=\"map\"><control type=\"cc\" id=\"1\"><entry param=\"10\" "
     "max=\"1\"/>"
     "</control></map><map name=\"map\"><control type=\"cc\" id=\"2\"><entry param=\"11\" max=\"1\"/>"
     "</control></map></map>",
     true, "L", 9, "cc 1:10[0,1] cc 2:11[0,1]"},
    {"another root tag sets name and id only",
     "<preset name=\"Lead\" id=\"4\"><map name=\"map\"><control type=\"cc\" id=\"1\">"
     "<entry param=\"10\" max=\"1\"/></control></map></preset>",
     true, "Lead", 4, ""},
    {"tags compare exactly",
     "<Map name=\"L\" id=\"9\"><map name=\"map\"><control type=\"cc\" id=\"1\"><entry param=\"10\" "
     "max=\"1\"/>"
     "</control></map></Map>",
     true, "L", 9, ""},
    {"inner tags compare exactly",
     INNER("<Control type=\"cc\" id=\"1\"><entry param=\"10\" max=\"1\"/></Control>"
           "<control type=\"cc\" id=\"2\"><Entry param=\"11\" max=\"1\"/><x/><entry param=\"12\" "
           "max=\"1\"/></control><y/>"),
     true, "L", 9, "cc 2:12[0,1]"},
    {"a parameter under two controls ends under the last",
     INNER("<control type=\"cc\" id=\"1\"><entry param=\"10\" min=\"0.5\" max=\"1\"/></control>"
           "<control type=\"cc\" id=\"2\"><entry param=\"10\" min=\"0.25\" max=\"0.75\"/></control>"),
     true, "L", 9, "cc 2:10[0.25,0.75]"},
    {"a parameter twice under one control keeps the range read last",
     INNER("<control type=\"cc\" id=\"1\"><entry param=\"10\" min=\"0.5\" max=\"1\"/>"
           "<entry param=\"10\" min=\"0.25\" max=\"0.75\"/></control>"),
     true, "L", 9, "cc 1:10[0.25,0.75]"},
    {"bounds are clamped to 0..1",
     INNER("<control type=\"cc\" id=\"1\"><entry param=\"10\" min=\"-0.5\" max=\"1.5\"/>"
           "<entry param=\"11\" min=\"1e999\" max=\"-1e999\"/><entry param=\"12\" min=\"nan\" "
           "max=\"0.5\"/></control>"),
     true, "L", 9, "cc 1:10[0,1] cc 1:11[1,0] cc 1:12[0,0.5]"},
    {"bounds are read as JUCE reads numbers, long exponents included",
     INNER("<control type=\"cc\" id=\"1\"><entry param=\"16\" min=\"1e-99999999999\" max=\"1e99999999999\"/>"
           "<entry param=\"18\" min=\" +0.5\" max=\"0.75abc\"/><entry param=\"20\" min=\"abc\" max=\".25\"/>"
           "<entry param=\"22\" min=\"2.5e-1\" max=\"-0\"/></control>"),
     true, "L", 9, "cc 1:16[0,1] cc 1:18[0.5,0.75] cc 1:20[0,0.25] cc 1:22[0.25,0]"},
    {"parameters the instrument refuses are skipped",
     INNER("<control type=\"cc\" id=\"1\"><entry param=\"-1\" max=\"1\"/>"
           "<entry param=\"13\" max=\"1\"/><entry param=\"14\" max=\"1\"/></control>"),
     true, "L", 9, "cc 1:14[0,1]"},
    {"a root without name or id keeps both", "<map><map name=\"map\"/></map>", true, "before", 5, ""},
    {"not XML", "this is not a configuration", false, "before", 5, ""},
    {"empty", "", false, "before", 5, ""},
    {"a document type declaration is not read",
     "<?xml version=\"1.0\"?><!DOCTYPE map [<!ENTITY a \"x\">]><map name=\"&a;\" id=\"1\"/>", false, "before",
     5, ""},
    {"the XML declaration in front is read",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<map name=\"L\" id=\"9\"/>", true, "L", 9, ""},
    // Texts the parser must not see: it would read past their end or never return.
    {"broken UTF-8 is not read", "<map name=\"L\xF0\" id=\"9\"/>", false, "before", 5, ""},
    {"a stray continuation byte is not read", "<map name=\"L\x80x\" id=\"9\"/>", false, "before", 5, ""},
    {"a sequence cut off by the end is not read", "<map name=\"L\" id=\"9\"/>\xF0", false, "before", 5, ""},
    {"a character reference cut off by the end is not read", "<map name=\"L\" id=\"9\">&#x4", false, "before",
     5, ""},
    {"a processing instruction inside is not read", "<map name=\"L\" id=\"9\"><?pi?>text</map>", false,
     "before", 5, ""},
    {"entities of the document are read", "<map name=\"a&amp;b&#233;\" id=\" 12\"/>", true, "a&b\xc3\xa9", 12,
     ""},
};
#undef INNER

TEST(ControlMapFile, LoadRules)
{
    // This stands in for an instrument's choice of parameters: 13 is odd and not below 13, so it
    // is refused, while 14 passes. The filter would accept -1, so the row that expects it to be
    // skipped shows that the map refuses negative parameters by itself. Other rows must keep to
    // even numbers or numbers below 13.
    const ControlMap::ParameterFilter evenOnly = [](int parameter)
    { return parameter % 2 == 0 || parameter < 13; };
    for (const LoadCase& c : kLoadCases)
    {
        // A new map for each row keeps one text from leaving entries, a name or an id for the
        // next.
        ControlMap map(5, "before");
        // With its length, as a file's text is made: the bytes are taken as they are.
        const juce::String text = juce::String::fromUTF8(c.text, static_cast<int>(std::strlen(c.text)));
        EXPECT_EQ(map.loadFromText(text, evenOnly), c.parsed) << c.what;
        EXPECT_EQ(map.getName(), juce::String::fromUTF8(c.name)) << c.what;
        EXPECT_EQ(map.getId(), c.id) << c.what;
        EXPECT_EQ(describe(map), c.entries) << c.what;
        // The index always holds exactly the entries' parameters.
        EXPECT_EQ(map.getParameters().size(), map.getEntryCount()) << c.what;
    }
}

TEST(ControlMapFile, LoadAddsToWhatIsThereAndMissingFilesChangeNothing)
{
    const juce::File folder = scratchFolder("adds");
    ControlMap map(1, "keep");
    map.addEntry(T::kTypeController, 3, 30);
    // Loading a file that does not exist is no error to the caller here: entries and name simply
    // stay.
    map.load(folder.getChildFile("missing.xml"));
    EXPECT_EQ(describe(map), "cc 3:30[0,1]");
    EXPECT_EQ(map.getName(), "keep");

    const juce::File file = folder.getChildFile("more.xml");
    // The root has an id but no name, so the id changes to 2 while the name stays "keep". The
    // missing min reads as 0.
    file.replaceWithText(
        "<map id=\"2\"><map name=\"map\"><control type=\"cc\" id=\"4\"><entry param=\"40\" max=\"1\"/>"
        "</control></map></map>");
    map.load(file);
    EXPECT_EQ(describe(map), "cc 3:30[0,1] cc 4:40[0,1]");
    EXPECT_EQ(map.getId(), 2);

    const juce::File large = folder.getChildFile("large.xml");
    // The spaces alone reach kMaxFileBytes, so the tags around them push the file over the limit.
    // The content is otherwise well formed and carries another name, so a changed name would
    // reveal that it had been read.
    large.replaceWithText("<map name=\"big\" id=\"8\">" +
                          juce::String::repeatedString(" ", int(ControlMap::kMaxFileBytes)) + "</map>");
    EXPECT_FALSE(map.load(large, {})) << "a file larger than any configuration is not read";
    EXPECT_EQ(map.getName(), "keep");
}
// --- Texts the parser would nest too deeply ---------------------------------------------------------

// The format needs four levels; the reader takes documents nested up to 64 deep.
constexpr int kDepthCap = 64;

std::string repeated(const std::string& piece, int count)
{
    std::string text;
    // Space is reserved up front because some texts are tens of thousands of pieces long. The
    // count must not be negative: converted to size_t it would ask for an enormous size.
    text.reserve(piece.size() * size_t(count));
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// A root "map" named L holding elements nested so that the deepest is at depth levels.
std::string nestedDocument(int levels, bool innermostEmpty)
{
    // The root is level 1, so the elements inside make up the rest: 64 levels are the root and 63
    // nested elements.
    const int inner = levels - 1;
    // The empty element counts as the innermost level, so one pair fewer is opened around it: 62
    // pairs and one empty tag for 64 levels. This form needs at least 2 levels, or the count
    // passed to repeated() would be negative.
    if (innermostEmpty)
        return "<map name=\"L\" id=\"9\">" + repeated("<x>", inner - 1) + "<x/>" +
               repeated("</x>", inner - 1) + "</map>";
    return "<map name=\"L\" id=\"9\">" + repeated("<x>", inner) + repeated("</x>", inner) + "</map>";
}

TEST(ControlMapFile, DocumentsNestedDeeperThanTheCapAreNotRead)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool parsed;
    };
    // Only the opening tag: each row that uses it has to add the closing one itself.
    const std::string root = "<map name=\"L\" id=\"9\">";
    // The rows around the cap pin the limit from both sides, 64 accepted and 65 refused, with the
    // deepest element written either way. The later rows hide a close tag or an empty-tag end
    // where it does not count. In <x a="</x>">, a scan that ignored quotes would see one open and
    // one close and stay level, while 50000 such pieces really nest 50000 deep.
    const Case cases[] = {
        {"a configuration's own four levels",
         root + "<map name=\"map\"><control type=\"cc\" id=\"1\"><entry param=\"2\"/></control></map></map>",
         true},
        {"as deep as the cap", nestedDocument(kDepthCap, false), true},
        {"as deep as the cap, the innermost empty", nestedDocument(kDepthCap, true), true},
        {"one deeper than the cap", nestedDocument(kDepthCap + 1, false), false},
        {"one deeper than the cap, the innermost empty", nestedDocument(kDepthCap + 1, true), false},
        {"many siblings are no depth", root + repeated("<x a=\"1\"></x><y/>", 20000) + "</map>", true},
        {"quoted markup is no markup", root + "<x a=\"</x>\" b='/>'><y c=\"<z>\"/></x></map>", true},
        {"comments and character data hold no markup",
         root + "<x><!-- </x> <y> --><![CDATA[</x><y>]]></x></map>", true},
        {"50 000 open maps", repeated("<map>", 50000), false},
        {"50 000 closed levels", repeated("<x>", 50000) + repeated("</x>", 50000), false},
        // Markup the parser reads otherwise than it looks: each piece nests one level deeper for it.
        {"empty-tag ends in quotes", root + repeated("<x a=\"/>\">", 50000) + "</map>", false},
        {"close tags in quotes", root + repeated("<x a=\"</x>\">", 50000) + "</map>", false},
        {"close tags in comments", root + repeated("<x><!-- </x> -->", 50000) + "</map>", false},
        {"close tags in character data", root + repeated("<x><![CDATA[</x>]]>", 50000) + "</map>", false},
        {"an attribute without its equals sign", root + repeated("<x a\"><x>", 25000) + "</map>", false},
        {"an unquoted attribute value", root + repeated("<x a=b><x>", 25000) + "</map>", false},
        {"a reference that swallows a close tag", root + repeated("<x>&#x</x>", 50000) + "</map>", false},
        {"an entity that holds elements", root + "&" + repeated("<x>", 50000) + ";</map>", false},
        {"an over-long encoding of '<'", root + repeated("\xC0\xBCx>", 50000) + "</map>", false},
    };
    for (const Case& c : cases)
    {
        ControlMap map(5, "before");
        // The length is passed along, as in the load rules above, so the bytes reach the reader
        // just as they were put together.
        const juce::String text = juce::String::fromUTF8(c.text.data(), static_cast<int>(c.text.size()));
        EXPECT_EQ(map.loadFromText(text), c.parsed) << c.what;
        // The accepted texts all carry the root name L, so the name shows independently of the
        // return value whether anything was taken over.
        EXPECT_EQ(map.getName(), c.parsed ? "L" : "before") << c.what;
    }
}

// --- What a file may be ---------------------------------------------------------------------------

TEST(ControlMapFile, OnlyRegularFilesOfValidTextAreRead)
{
    namespace fs = std::filesystem;
    const juce::File folder = scratchFolder("kinds");
    const fs::path dir = folder.getFullPathName().toStdString();
    const std::string config = "<map name=\"L\" id=\"9\"><map name=\"map\"><control type=\"cc\" id=\"7\">"
                               "<entry param=\"10\" max=\"1\"/></control></map></map>";
    // Binary mode keeps the bytes exactly as given. The stream is a temporary that closes at the
    // end of the statement, so the file is complete before anything loads it.
    const auto put = [&](const char* name, const std::string& bytes)
    { std::ofstream(dir / name, std::ios::binary) << bytes; };
    put("plain.xml", config);
    // The pipe is made ahead of the table because two rows need it, one directly and one through a
    // link. Without it those rows would prove nothing, so the test stops here if it can't be made.
    ASSERT_TRUE(quorxtest::makeFifo((dir / "pipe.xml").string()));

    struct Case
    {
        const char* what;
        const char* file;
        // Runs right before the row's load. Rows whose file exists already, the plain file and the
        // pipe, have nothing to do.
        std::function<void()> make;
        bool loaded;
    };
    // Links are judged by what they lead to: one to a regular file loads, one to a FIFO does not.
    // In the last row the string needs its explicit length 4, since it begins with a zero byte;
    // the bytes behind that zero are neither valid UTF-8 nor proper markup, and the load succeeds
    // because the text ends before them.
    const Case cases[] = {
        {"a regular file", "plain.xml", [] {}, true},
        {"a symbolic link to one", "link.xml",
         [&] { fs::create_symlink(dir / "plain.xml", dir / "link.xml"); }, true},
        {"a FIFO", "pipe.xml", [] {}, false},
        {"a symbolic link to a FIFO", "pipe-link.xml",
         [&] { fs::create_symlink(dir / "pipe.xml", dir / "pipe-link.xml"); }, false},
        {"a folder", "folder.xml", [&] { fs::create_directory(dir / "folder.xml"); }, false},
        {"text that is not UTF-8", "latin1.xml",
         [&] { put("latin1.xml", "<map name=\"Basse \xE9l\xE9ment\" id=\"9\"/>"); }, false},
        {"UTF-8 after a byte-order mark", "bom.xml", [&] { put("bom.xml", "\xEF\xBB\xBF" + config); }, true},
        {"UTF-16 after its byte-order mark", "utf16.xml",
         [&]
         {
             // The two bytes FF FE mark little-endian UTF-16. Putting a zero byte after each
             // character is a full conversion only because the configuration is plain ASCII.
             std::string bytes = "\xFF\xFE";
             for (char c : config)
                 bytes += std::string{c, '\0'};
             put("utf16.xml", bytes);
         },
         true},
        {"a zero byte ends the text", "zero.xml",
         [&] { put("zero.xml", config + std::string("\0\xF0<<", 4)); }, true},
    };
    for (const Case& c : cases)
    {
        c.make();
        ControlMap map(5, "before");
        bool loaded = false;
        // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
        // does here. The load therefore runs under a time limit, so a reader that opened the pipe
        // is reported as blocked instead of hanging the whole run.
        ASSERT_TRUE(quorxtest::returnsWithin([&] { loaded = map.load(folder.getChildFile(c.file), {}); },
                                             {(dir / "pipe.xml").string()}))
            << c.what << ": the read blocked";
        EXPECT_EQ(loaded, c.loaded) << c.what;
        // Each row that loads carries the same configuration in some encoding, so a single
        // expected text serves them all.
        EXPECT_EQ(describe(map), c.loaded ? "cc 7:10[0,1]" : "") << c.what;
    }
    // The pipe must still be a pipe afterwards: refusing to read it must not have replaced or
    // removed it.
    EXPECT_TRUE(quorxtest::isFifo((dir / "pipe.xml").string()));
}
} // namespace
