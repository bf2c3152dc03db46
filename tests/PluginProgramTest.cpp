// The program of both plug-in shared objects through their entry, as a host handles it: loading a
// program or a chunk reports every host parameter once, in order; chunks round-trip; program
// indices and names stay within what the host asked for.
#include "TestDataRoot.h"
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Host ids run from 0 to 548, so a load that skips or repeats an id changes the report count or
// breaks the order check.
constexpr size_t kNbHostParameters = 549;

struct Build
{
    const char* name;
    const char* path;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// Build; failure messages then show the build's name instead of raw bytes.
void PrintTo(const Build& build, std::ostream* out)
{
    *out << build.name;
}

const Build kBuilds[] = {{"stereo", QUORX_VST_PATH}, {"multi", QUORX_VST_MULTI_PATH}};

class PluginProgramTest : public ::testing::TestWithParam<Build>
{
  protected:
    // A failed load is recorded with EXPECT_TRUE, since ASSERT macros cannot be used in a function
    // that returns a value; the caller still gets a non-null host.
    std::unique_ptr<VstTestHost> load()
    {
        auto host = std::make_unique<VstTestHost>();
        host->config().maxRecordedCalls = 8192;
        std::string error;
        EXPECT_TRUE(host->load(GetParam().path, &error)) << error;
        return host;
    }

    // The automation reports since the last clear: one per host id 0..548, in order, each with
    // the value the plug-in holds.
    static void expectEveryHostParameterOnceInOrder(VstTestHost& host, const char* what)
    {
        const std::vector<VstTestHost::HostCall> reports = host.callsOf(audioMasterAutomate);
        // A wrong count leaves only this helper, and the calling test goes on.
        ASSERT_EQ(reports.size(), kNbHostParameters) << what;
        for (size_t id = 0; id < reports.size(); ++id)
        {
            ASSERT_EQ(reports[id].index, static_cast<VstInt32>(id)) << what;
            // The comparison is exact, with no rounding allowed, and non-fatal, so one run lists
            // each id whose value differs.
            EXPECT_EQ(reports[id].opt, host.getParameter(static_cast<VstInt32>(id))) << what << ", id " << id;
        }
    }
};

TEST_P(PluginProgramTest, ProgramAndChunkLoadsReportEveryHostParameterOnceInOrder)
{
    auto host = load();
    host->setSampleRate(44100.0f);
    host->resume();
    // Id 128 (62 * 2 + 4) and id 530 get distinct values that must survive both selecting program
    // 0 and the chunk reload below.
    host->setParameter(62 * 2 + 4, 0.3f);
    host->setParameter(530, 0.9f);

    host->clearCalls();
    host->dispatcher(effSetProgram, 0, 0);
    expectEveryHostParameterOnceInOrder(*host, "effSetProgram(0)");

    const std::vector<std::uint8_t> chunk = host->getChunk();
    ASSERT_EQ(chunk.size(), 5396u);
    host->clearCalls();
    host->setChunk(chunk);
    expectEveryHostParameterOnceInOrder(*host, "effSetChunk");
    EXPECT_FLOAT_EQ(host->getParameter(62 * 2 + 4), 0.3f);
    EXPECT_FLOAT_EQ(host->getParameter(530), 0.9f);
    EXPECT_EQ(host->getChunk(), chunk) << "the chunk round-trips byte for byte";

    host->processReplacing(256);
    EXPECT_TRUE(host->outputsFinite());
}

TEST_P(PluginProgramTest, ProgramIndicesOutsideTheOneProgramAreRefused)
{
    auto host = load();
    host->clearCalls();
    host->dispatcher(effSetProgram, 0, -1);
    host->dispatcher(effSetProgram, 0, 1);
    // A refused index shows as silence: accepting one would send the 549 reports that the test
    // above expects.
    EXPECT_EQ(host->callCount(audioMasterAutomate), 0u);
    EXPECT_EQ(host->dispatcher(effCopyProgram, -1), 0);
    EXPECT_EQ(host->dispatcher(effCopyProgram, 1), 0);
    EXPECT_EQ(host->dispatcher(effCopyProgram, 0), 1);
    EXPECT_EQ(host->getString(effGetProgramNameIndexed, -1).result, 0);
    EXPECT_EQ(host->getString(effGetProgramNameIndexed, 1).result, 0);
    const VstTestHost::StringAnswer first = host->getString(effGetProgramNameIndexed, 0);
    EXPECT_EQ(first.result, 1);
    EXPECT_EQ(first.text, "default");
}

TEST_P(PluginProgramTest, ProgramNameStaysWithinTheHostBuffer)
{
    auto host = load();
    // Sixty characters exceed both limits under test: the host's name buffer and the 49 characters
    // kept in the chunk.
    std::string name(60, 'q');
    host->dispatcher(effSetProgramName, 0, 0, name.data());
    const VstTestHost::StringAnswer answer = host->getString(effGetProgramName, 0, kVstMaxProgNameLen);
    EXPECT_TRUE(answer.terminated);
    EXPECT_LE(answer.bytesTouched, static_cast<size_t>(kVstMaxProgNameLen));
    EXPECT_EQ(answer.text, std::string(kVstMaxProgNameLen - 1, 'q'));
    // The record keeps 49 characters of it.
    const std::vector<std::uint8_t> chunk = host->getChunk();
    ASSERT_EQ(chunk.size(), 5396u);
    // The string is read up to the first zero, so equality also requires a terminator at 5290 + 49
    // = 5339.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.data()) + 5290), std::string(49, 'q'));
}

// The returned name becomes the test's suffix, as in "/stereo", so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Builds, PluginProgramTest, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<Build>& info)
                         { return std::string(info.param.name); });
} // namespace
