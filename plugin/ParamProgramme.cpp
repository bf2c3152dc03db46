// ParamProgramme: slot access and the defaults of the program record.
#include "ParamProgramme.h"

#include <cstring>

namespace
{
// Default of every scalar slot of a voice block.
constexpr float kVoiceDefaults[ParamSem::kNbScalars] = {
    0.8f, 0, 0,    0, 0.5f, 0, 0,    1,    0, 1,    1, 0, 0,    0, 0,    0.5f, 0, 0, 0, 0, 0,
    0,    0, 0,    0, 0,    0, 0,    1,    0, 0,    1, 1, 0,    0, 0,    0,    1, 0, 0.8f, 0, 0.5f,
    0,    0.5f, 0, 0, 1,    0, 1,    1,    0, 0,    0, 0, 0.5f, 0, 0,    0,    0, 0, 0,    0, 0,
    0,    0, 0,    0, 1,    0, 0,    1,    0, 1,    0, 0, 0,    1, 0,    0,    0, 0.5f, 0.5f};

constexpr float kModulationDefault[3] = {38.0f, 12.0f, 0.5f};
} // namespace

// Maps a flat index onto the block: scalars first, then the modulations as triples. An offset of 7
// past the scalars gives k = 2 and remainder 1, so modul[2].selector2. The index is not checked;
// it must lie in 0..kNbFloats - 1.
float& ParamSem::slot(int index)
{
    if (index < kNbScalars)
        return param[index];
    const int k = (index - kNbScalars) / 3;
    switch ((index - kNbScalars) % 3)
    {
    case 0:
        return modul[k].selector1;
    case 1:
        return modul[k].selector2;
    default:
        return modul[k].amount;
    }
}

// The cast only reuses the lookup above; returning by value keeps a const record unwritable.
float ParamSem::slot(int index) const { return const_cast<ParamSem*>(this)->slot(index); }

void ParamSem::ModulationDefaut(ParamModul* modulation)
{
    modulation->selector1 = kModulationDefault[0];
    modulation->selector2 = kModulationDefault[1];
    modulation->amount = kModulationDefault[2];
}

void ParamSem::setToDefault()
{
    // Copies sizeof(param) bytes, so the table must keep one entry per scalar slot, in slot order.
    std::memcpy(param, kVoiceDefaults, sizeof(param));
    for (ParamModul& m : modul)
        ModulationDefaut(&m);
}

// The numbering has a hole between the global and performance floats, where the record keeps its
// names. Check a doubtful index here first, since floatAt does not.
bool ParamProgrammeV1::hasFloat(int index)
{
    return (index >= 0 && index < kFirstGlobalFloat + kNbGlobalFloats) ||
           (index >= kFirstPerformanceFloat && index < kFirstPerformanceFloat + kNbPerformanceFloats);
}

// With 142 floats per voice block, index 1000 lands in sem[7], slot 6. An index in the hole would
// reach before the start of performance.
float& ParamProgrammeV1::floatAt(int index)
{
    if (index < kFirstGlobalFloat)
        return sem[index / ParamSem::kNbFloats].slot(index % ParamSem::kNbFloats);
    if (index < kFirstGlobalFloat + kNbGlobalFloats)
        return global[index - kFirstGlobalFloat];
    return performance[index - kFirstPerformanceFloat];
}

float ParamProgrammeV1::floatAt(int index) const { return const_cast<ParamProgrammeV1*>(this)->floatAt(index); }

// Resets the record in place: the floats noted below as kept, and the path name, survive the call.
void ParamProgrammeV1::setToDefaultV1()
{
    for (ParamSem& voice : sem)
        voice.setToDefault();

    // last is included: fill(1176, 1199, 0.5f) writes 24 values.
    auto fill = [this](int first, int last, float value) {
        for (int i = first; i <= last; ++i)
            floatAt(i) = value;
    };
    for (int i = 1136; i <= 1143; ++i) // voice position i - 1136 plays patch i - 1136
        floatAt(i) = static_cast<float>(i - 1136);
    fill(1144, 1175, 0.0f);
    fill(1176, 1199, 0.5f);
    fill(1200, 1207, 0.5f);
    floatAt(1208) = 0.5f; // pitch bend centre
    floatAt(1209) = 0.0f;
    floatAt(1210) = 0.0f;
    for (int group = 0; group < 4; ++group) // the four keyboard zones
    {
        // Five floats per zone: group 3 starts at 1226 and ends at 1230, just before the next
        // fill.
        const int first = 1211 + 5 * group;
        floatAt(first + 0) = 0.5f;
        floatAt(first + 1) = 24.0f;
        floatAt(first + 2) = 108.0f;
        floatAt(first + 3) = 0.5f;
        floatAt(first + 4) = 0.0f;
    }
    fill(1231, 1234, 0.5f);
    floatAt(1235) = 0.5f;
    fill(1236, 1254, 0.5f);
    fill(1255, 1256, 0.0f);
    floatAt(1257) = 0.5f;
    floatAt(1258) = 0.5f;
    floatAt(1259) = 0.0f;
    floatAt(1260) = 1.0f;
    fill(1261, 1264, 0.0f);
    floatAt(1265) = 0.0f;
    fill(1266, 1269, 0.0f);
    fill(1270, 1278, 0.0f);
    floatAt(1279) = 1.0f; // bend range 24 semitones
    floatAt(1280) = 1.0f;
    fill(1281, 1290, 0.0f);
    // 1291..1293 (the selection) and 1297 keep their values.
    fill(1294, 1296, 0.0f);
    floatAt(1335) = 0.0f;
    // 1336..1344 (tuning) and 1346..1347 (pop-up options) keep their values.
    floatAt(1345) = 0.0f;

    static constexpr char kDefaultName[] = "default";
    // sizeof counts the terminator, so 8 bytes are written and whatever follows them in
    // programName stays.
    std::memcpy(programName, kDefaultName, sizeof(kDefaultName));
}
