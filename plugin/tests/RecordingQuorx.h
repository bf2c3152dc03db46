// An instrument whose engine messages and patch cords are recorded where the engine applies them,
// with the engine's connection table and the instrument's per-position state open to the test.
#pragma once

#include "TestQuorx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace quorxtest
{
struct Sent
{
    long code;
    ParamQuor m;
};

class RecordingQuorx : public TestQuorx
{
  public:
    RecordingQuorx()
    {
        sent.reserve(1 << 16);
        SetEngineObserver(&mRecorder);
    }
    ~RecordingQuorx() override { SetEngineObserver(nullptr); }

    using Quorx::ExchangeCordFlag;
    using Quorx::GetCordFlag;
    using Quorx::ListedPositions;

    float& slot(int block, int n) { return getProgramRecord()->sem[block].slot(n); }
    float& at(int index) { return getProgramRecord()->floatAt(index); }
    // Sets an id to its stored value again, as a program load does; the messages it caused.
    std::vector<Sent> reapply(int id)
    {
        sent.clear();
        setParameter(id, getParameter(id));
        return messages();
    }
    std::vector<Sent> set(int id, float value)
    {
        sent.clear();
        setParameter(id, value);
        return messages();
    }

    // Parameter messages and cords, without notes and sample rates.
    std::vector<Sent> messages() const
    {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.code != kMsgNote && s.code != kMsgSampleRate)
                out.push_back(s);
        return out;
    }
    std::vector<Sent> withCode(long code) const
    {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.code == code)
                out.push_back(s);
        return out;
    }

    // The sources patched into an engine input for a position, as the engine holds them.
    std::vector<int64_t> cords(int64_t input, int64_t position)
    {
        std::vector<int64_t> sources;
        const int64_t* entries = Engine().RetourneConnectionEntree(input, position);
        if (entries == nullptr)
            return sources;
        for (int64_t i = 0; i < CQuor::GetMaxEntree(input); ++i)
            if (entries[i] >= 0)
                sources.push_back(entries[i]);
        return sources;
    }
    int64_t matrixInput(int k, int q) const { return mMatrixInput[k][q].load(); }
    int64_t matrixSource(int k, int q) const { return mMatrixSource[k][q].load(); }
    std::vector<int> positionsOf(int block) const
    {
        int positions[kNbPositions];
        const int n = ListedPositions(block, positions);
        return std::vector<int>(positions, positions + n);
    }

    std::vector<Sent> sent;

  private:
    struct Recorder : Quorx::EngineObserver
    {
        explicit Recorder(RecordingQuorx& owner) : owner(owner) {}
        void EngineMessageApplied(const ParamQuor& message, long code) override
        {
            owner.sent.push_back({code, message});
        }
        RecordingQuorx& owner;
    };
    Recorder mRecorder{*this};
};

// --- Expected messages ------------------------------------------------------------------------------

struct Field
{
    const char* name;
    double (*get)(const ParamQuor&);
    double value;
};
#define QUORX_FIELD(member, expected)                                                                    \
    quorxtest::Field                                                                                     \
    {                                                                                                    \
        #member, [](const ParamQuor& m) { return static_cast<double>(m.member); },                       \
            static_cast<double>(expected)                                                                \
    }

struct Msg
{
    long code;
    std::vector<Field> fields;
};

inline std::string Codes(const std::vector<Sent>& sent)
{
    std::ostringstream text;
    for (const Sent& s : sent)
    {
        text << s.code << "@" << s.m.position;
        if (s.code == Quorx::kCordPatch || s.code == Quorx::kCordFree)
            text << "(" << s.m.selector << "->" << s.m.which << ")";
        text << " ";
    }
    return text.str();
}

constexpr double kFieldTolerance = 1e-6;

// The messages in order, each with its fields (relative tolerance); position -1 checks none.
inline void ExpectMessages(const std::vector<Sent>& sent, const std::vector<Msg>& want, int position,
                           const std::string& what)
{
    ASSERT_EQ(sent.size(), want.size()) << what << ": sent " << Codes(sent);
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_EQ(sent[i].code, want[i].code) << what << ", message " << i << ": " << Codes(sent);
        if (position >= 0)
        {
            EXPECT_EQ(sent[i].m.position, position) << what << ", message " << i;
        }
        for (const Field& f : want[i].fields)
            EXPECT_NEAR(f.get(sent[i].m), f.value, kFieldTolerance * std::max(1.0, std::fabs(f.value)))
                << what << ", message " << i << " (code " << want[i].code << "), " << f.name;
    }
}

// A patch (source into input) and a freed cord (input from source) as the engine road records them.
inline Msg PatchMsg(int64_t source, int64_t input)
{
    return {Quorx::kCordPatch, {QUORX_FIELD(selector, source), QUORX_FIELD(which, input)}};
}
inline Msg FreeMsg(int64_t input, int64_t source)
{
    return {Quorx::kCordFree, {QUORX_FIELD(selector, source), QUORX_FIELD(which, input)}};
}
} // namespace quorxtest
