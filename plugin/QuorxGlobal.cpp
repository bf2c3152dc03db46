// Quorx: the engine part of the global parameters 496..548 and the performance parameters
// 2008..2108: global LFO, vibrato and touch amounts, ring modulator, brilliance, portamento,
// keyboard scaling, volume, chorus, delay, pedals, per-position pan, level and tuning, pitch bend,
// modulation wheel and expression; zones, arpeggiator, the matrix and multi trap doors, bend
// range, cards, tuning and the preset selection.
#include "Quorx.h"
#include "StoredValues.h"

#include "ParamConverters.h"
#include "ParamIds.h"
#include "PresetTree.h"
#include "ProgramRecordAccess.h"
#include "QuorxSelection.h"

#include <cmath>
#include <optional>

using namespace quorx::params;
using namespace quorx::stored;

namespace
{
// 1 - x for a knob that runs reversed, within 0..1.
float Reversed(float x)
{
    return 1.0f - Unit(x);
}

// The integer part of a small selector stored as a float, held within lo..hi; a NaN gives
// fallback. No NaN and no value beyond the range reaches the conversion.
int64_t SmallInteger(float x, int64_t lo, int64_t hi, int64_t fallback)
{
    if (std::isnan(x))
        return fallback;
    if (x <= static_cast<float>(lo))
        return lo;
    if (x >= static_cast<float>(hi))
        return hi;
    return static_cast<int64_t>(x); // toward zero
}

// An index from a stored fraction of a count: nearest, within 0..count-1; 0 for an empty list.
int64_t SelectionIndex(float fraction, int64_t count)
{
    const double t = static_cast<double>(count) * static_cast<double>(fraction) + 0.5;
    if (!(t >= 1.0)) // below 1, and a NaN
        return 0;
    if (t >= static_cast<double>(count))
        return count > 0 ? count - 1 : 0;
    return static_cast<int64_t>(t);
}

// Program floats.
constexpr int kVibRate = 1231, kVibAmountVco = 1232, kVibAmountVcf = 1233, kVibAmountVca = 1234;
constexpr int kVibWave = 1235;
constexpr int kRingAttack = 1236, kRingDecay = 1237, kRingDepth = 1238, kRingSpeed = 1239;
constexpr int kRingModulation = 1240, kRingOn = 1345;
constexpr int kBrillance = 1241, kResonance = 1242;
constexpr int kTouchInitial = 1243, kTouchSpeed = 1244, kTouchAmountVco = 1245, kTouchAmountVcf = 1246;
constexpr int kFirstKeyboardScaling = 1247;
constexpr int kVolume = 1251, kPortamento = 1252;
constexpr int kChorusSpeed = 1253, kChorusDepth = 1254, kChorusOn = 1255, kChorusType = 1256;
constexpr int kDelaySpeed = 1257, kDelayDepth = 1258, kDelayDryWet = 1259, kDelayOn = 1260, kDelaySync = 1261;
constexpr int kSustainPedal = 1262, kPortamentoPedal = 1263, kSustainTime = 1264, kModulToVib = 1265;
constexpr int kSustainMode = 1266, kGlissando = 1267, kExpressionPedal = 1268, kWahPedal = 1269;
constexpr int kFirstPan = 1176, kFirstLevel = 1184, kFirstFineTune = 1192, kFirstTranspose = 1200;
constexpr int kPitchBendFloat = 1208, kModWheelFloat = 1209, kExpressionFloat = 1210;
constexpr int kFirstPositionZone = 1144, kFirstPortamentoSwitch = 1152, kFirstRingSend = 1160;
constexpr int kFirstEffectsSend = 1168;
constexpr int kFirstZone = 1211; // five floats per zone: channel, low key, high key, mode, arpeggiator
constexpr int kArpMode = 1270, kArpSpeed = 1271, kArpSync = 1272, kArpHold = 1273, kArpOctave = 1274;
constexpr int kArpPlay = 1275, kArpRepeat = 1276;
constexpr int kMultiFloat = 1278;
constexpr int kBendRangeFloat = 1279, kBendSwitchFloat = 1280;
constexpr int kBankFloat = 1291, kSubBankFloat = 1292, kPresetFloat = 1293;
constexpr int kCardsFloat = 1335, kMasterTuneFloat = 1336, kFirstSpreadFloat = 1337;

constexpr float kCentreTune = 0.5f;      // fine tune and transposition knobs at their centre
constexpr float kFullPositionLevel = 1.0f; // the per-position level knob at full
} // namespace

// --- Preset selection -------------------------------------------------------------------------------

void Quorx::LoadSelectedPreset()
{
    // Elsewhere than on the audio thread a load is made at once.
    const bool audioThread = mAudioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    if (!audioThread)
    {
        ReadModularParameter();
        return;
    }
    // A program change arrives with the MIDI input, outside the callback and perhaps while another
    // thread holds the engine: the load is made at the start of the next callback, which holds the
    // engine and only tries the selection and the tree, rather than waiting for any lock here. The
    // notes that came with it then play the new program.
    if (!mInCallback.load(std::memory_order_relaxed) || !OwnsEngine())
    {
        DeferSelectionWork(kDeferredRead);
        return;
    }
    // In the callback: first the selection the MIDI input could not apply (another thread held it),
    // then the load, once the selection is the one it asked for.
    const int work = mDeferredWork.exchange(0, std::memory_order_acq_rel);
    const int levels = work & (kDeferredBank | kDeferredSubBank | kDeferredPreset);
    if (levels != 0)
    {
        // A level recounts the levels below it: the highest one waiting is enough.
        const int id = (levels & kDeferredBank) != 0      ? ParamIds::kBankSelection
                       : (levels & kDeferredSubBank) != 0 ? ParamIds::kSubBankSelection
                                                          : ParamIds::kPresetSelection;
        if (!ApplySelectionParameter(id, levels))
        {
            DeferSelectionWork(work & kDeferredRead);
            return;
        }
    }
    if ((work & kDeferredRead) != 0)
        ReadModularParameter();
}

void Quorx::DeferSelectionWork(int work)
{
    // Only the audio thread defers. With the wake-up gone (a chunk came meanwhile and dropped it),
    // what waited went with it.
    const int kept =
        mDeferredLoad.load(std::memory_order_acquire) ? mDeferredWork.load(std::memory_order_relaxed) : 0;
    mDeferredWork.store(kept | work, std::memory_order_relaxed);
    mDeferredLoad.store(true, std::memory_order_release);
}

bool Quorx::ApplySelectionParameter(int id, int kept)
{
    auto g = [this](int n) { return ProgramFloat(n); };
    // The indices and counts are the selection's: its hold first, then the tree (the order every
    // path takes). The audio thread (MIDI bank select and program change, control maps) only tries
    // both: when the selection is busy the stored value is applied by the next callback; when the
    // tree is, the cached counts serve and the load that may follow counts afresh.
    const bool audioThread = mAudioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    std::optional<SelectionHold> hold;
    if (audioThread)
        hold.emplace(*this, std::try_to_lock);
    else
        hold.emplace(*this);
    int level = id - ParamIds::kBankSelection; // 0 bank, 1 sub-bank, 2 preset
    if (!*hold)
    {
        // The value is kept aside: the holder may store its own selection before it lets go.
        if ((kept & (1 << level)) == 0)
            mDeferredSelection[level].store(g(kBankFloat + level), std::memory_order_relaxed);
        DeferSelectionWork(kept | (1 << level));
        return false;
    }
    // Levels still waiting come along, but not this one when its value is newer than theirs.
    constexpr int kLevels = kDeferredBank | kDeferredSubBank | kDeferredPreset;
    if (audioThread && mDeferredLoad.load(std::memory_order_acquire))
    {
        const int work = mDeferredWork.load(std::memory_order_relaxed);
        mDeferredWork.store(work & ~kLevels, std::memory_order_relaxed);
        kept |= work & kLevels & ~(1 << level);
    }
    // What the MIDI input chose while the selection was busy goes over what the holder stored; the
    // highest level is applied, which recounts the levels below it.
    for (int l = 2; l >= 0 && mProgram != nullptr; --l)
        if ((kept & (1 << l)) != 0)
        {
            quorx::record::StoreFloat(mProgram->floatAt(kBankFloat + l),
                                      mDeferredSelection[l].load(std::memory_order_relaxed));
            level = l < level ? l : level;
        }
    id = ParamIds::kBankSelection + level;
    std::optional<PresetTree::ReadLock> tree;
    std::optional<PresetTree::TryReadLock> treeTry;
    bool counted = ptree == nullptr;
    if (ptree != nullptr && audioThread)
    {
        counted = static_cast<bool>(treeTry.emplace(*ptree));
    }
    else if (ptree != nullptr)
    {
        tree.emplace(*ptree);
        counted = true;
    }
    if (id == ParamIds::kBankSelection)
    {
        mBankIndex = SelectionIndex(g(kBankFloat), mNbBanks);
        if (counted)
            mNbSubBanks = ptree != nullptr ? ptree->GetNbrBanque(static_cast<int>(mBankIndex)) : 0;
    }
    if (id != ParamIds::kPresetSelection)
    {
        mSubBankIndex = SelectionIndex(g(kSubBankFloat), mNbSubBanks);
        if (counted)
            mNbPresets = ptree != nullptr ? ptree->GetNbrInstrument(static_cast<int>(mBankIndex),
                                                                    static_cast<int>(mSubBankIndex))
                                          : 0;
    }
    mPresetIndex = SelectionIndex(g(kPresetFloat), mNbPresets);
    if (kept != 0)
        PublishSelection(); // the editor shows what the MIDI input chose
    return true;
}

void Quorx::HoldEngineForReapplication(std::optional<EngineAccess>& access)
{
    // From a host or editor thread a change that re-applies many parameters holds the engine for
    // its whole length: the callback skips a buffer rather than render a half-applied program, and
    // the messages apply at once instead of overflowing the queue. The audio thread never waits.
    if (mAudioThread.load(std::memory_order_relaxed) != std::this_thread::get_id())
        access.emplace(*this, false);
}

// --- Global and performance parameters --------------------------------------------------------------

void Quorx::ApplyGlobalParameter(int id, float /*value*/)
{
    auto g = [this](int n) { return ProgramFloat(n); };
    auto reapply = [this](int parameter) { setParameter(parameter, getParameter(parameter)); };
    // Tempo-synchronised times carry the host's tempo; one that is not a tempo counts as 120.
    auto tempo = [this]
    {
        const double t = CurrentTempo();
        return std::isfinite(t) && t > 0.0 ? static_cast<float>(t) : static_cast<float>(kDefaultTempo);
    };
    ParamQuor m{};

    auto globalLfo = [&]
    {
        m.waveform = LfoWaveform(g(kVibWave));
        m.rate = ParamToFreqVib(Reversed(g(kVibRate)));
        m.tempo = 120.0f;
        m.tempoSync = 0;
        SendEngine(m, kMsgLfoGlobal);
    };
    auto portamento = [&](float touchFactor)
    {
        m.option = On(g(kGlissando)) ? 1 : 0;
        m.glideTime = ParamToMilliSecPort(g(kPortamento));
        m.valueA = touchFactor * Reversed(g(kTouchInitial));
        SendEngine(m, kMsgGlide);
    };
    auto tuning = [&](int p)
    {
        m.position = p;
        m.factor = ParamToFineTune(g(kFirstFineTune + p));
        m.semitones = ParamToTransposeMulti(g(kFirstTranspose + p));
        SendEngine(m, kMsgPitchFactorsCD1);
        SendEngine(m, kMsgPitchFactorsCD2);
    };
    auto cards = [&](int64_t count)
    {
        m.count = count;
        SendEngine(m, kMsgCardCount);
    };

    switch (id)
    {
    case 496: // VIB_RATE
    case 2040: // VIB_WAVE
        globalLfo();
        return;

    case 497: // VIB_AMOUNT_VCO, VIB_AMOUNT_VCF, VIB_AMOUNT_VCA, TOUCH_AMOUNT_VCO, TOUCH_AMOUNT_VCF
    case 498:
    case 499:
    case 509:
    case 510:
        m.valueA = ParamToVibAmount(Reversed(g(kVibAmountVco)));
        m.valueB = ParamToVibAmount(Reversed(g(kTouchAmountVco)));
        SendEngine(m, kMsgOscFm1);
        SendEngine(m, kMsgOscFm2);
        m.valueA = Reversed(g(kVibAmountVcf));
        m.valueB = Reversed(g(kTouchAmountVcf));
        SendEngine(m, kMsgFilterFm3);
        SendEngine(m, kMsgFilterFm4);
        SendEngine(m, kMsgFilterFm1);
        SendEngine(m, kMsgFilterFm2);
        m.valueA = Reversed(g(kVibAmountVca)); // bank-wide amounts: any position carries them
        SendEngine(m, kMsgVcaAmount5First);
        SendEngine(m, kMsgVcaAmount5Second);
        return;

    case 500: // RING_ATTACK .. RING_MODULATION, ON_RINGMOD
    case 501:
    case 502:
    case 503:
    case 504:
    case 2106:
        m.option = On(g(kRingOn)) ? 1 : 0;
        m.rate = ParamToFreqRing(Reversed(g(kRingSpeed)));
        m.valueA = Reversed(g(kRingModulation));
        m.envelope[0] = ParamToMilliSecAttRing(Reversed(g(kRingAttack)));
        m.envelope[1] = ParamToMilliSecDecRing(Reversed(g(kRingDecay)));
        m.envelope[4] = Reversed(g(kRingDepth));
        SendEngine(m, kMsgRingMod);
        return;

    case 505: // BRILLANCE, RESONANCE
    case 506:
        m.valueA = 0.5f * ParamToBrillance(g(kBrillance));
        m.valueB = ParamToBrillance(g(kResonance));
        SendEngine(m, kMsgFilterOffset);
        return;

    case 507: // TOUCH_INITIAL, PORTAMENTO
    case 516:
        portamento(1.5f);
        return;
    case 2049: // GLISSENDO
        portamento(1.0f);
        return;

    case 508: // TOUCH_SPEED
        m.valueA = Reversed(g(kTouchSpeed));
        SendEngine(m, kMsgLfoGlobalDepth);
        return;

    case 511: // KEYB_BRILLANCE_LOW, _HIGHT, KEYB_LEVEL_LOW, _HIGHT
    case 512:
    case 513:
    case 514:
        m.valueA = Unit(g(kFirstKeyboardScaling));
        m.valueB = Unit(g(kFirstKeyboardScaling + 1));
        m.valueC = Unit(g(kFirstKeyboardScaling + 2));
        m.valueD = Unit(g(kFirstKeyboardScaling + 3));
        SendEngine(m, kMsgKeyboardScaling);
        return;

    case 515: // VOLUME
        m.amount = ParamToVolGen(g(kVolume));
        SendEngine(m, kMsgMasterVolume);
        return;

    case 517: // SPEED_CHORUS, DEPTH_CHORUS, ON_CHORUS, TYPE_CHORUS
    case 518:
    case 2041:
    case 2042:
        m.option = On(g(kChorusOn)) ? 1 : 0;
        m.waveform = g(kChorusType) < 0.5f ? 1 : 0;
        m.rate = ParamToLowFreq(g(kChorusSpeed));
        m.valueA = Unit(g(kChorusDepth));
        SendEngine(m, kMsgChorus);
        return;

    case 519: // SPEED_DELAI, DEPTH_DELAI, DRY_WET_DELAI, ON_DELAI, SYNC_DELAI
    case 520:
    case 521:
    case 2043:
    case 2044:
        m.option = On(g(kDelayOn)) ? 1 : 0;
        if (On(g(kDelaySync)))
        {
            m.division = ParamToSyncArp(g(kDelaySpeed));
            m.tempo = tempo();
            m.tempoSync = 1;
        }
        else
        {
            m.tempo = 120.0f;
            m.tempoSync = 0;
            m.division = 1;
        }
        m.periodMs = ParamToMilliSecDelaiSte(g(kDelaySpeed));
        m.amount = Unit(g(kDelayDepth));
        m.valueA = Unit(g(kDelayDryWet));
        SendEngine(m, kMsgDelay);
        return;

    case 2045: // PEDALE_SUSTAIN_ON, PEDALE_PORTAMENTO_ON, SUSTAIN_TIME, SUSTAIN_MODE, PEDALE_EXPRESSION, PEDALE_WHA
    case 2046:
    case 2047:
    case 2048:
    case 2050:
    case 2051:
        m.selector = On(g(kPortamentoPedal)) ? 1 : 0;
        m.option = On(g(kSustainPedal)) ? 1 : 0;
        m.mode = On(g(kSustainMode)) ? 1 : 0;
        m.envelope[2] = ParamToMilliSecSustain(g(kSustainTime));
        SendEngine(m, kMsgSustainSettings);
        m.selector = On(g(kExpressionPedal)) ? 1 : 0;
        m.mode = On(g(kWahPedal)) ? 1 : 0;
        SendEngine(m, kMsgExpressionMode);
        return;

    case 546: // pitch bend, -1..1 around the centre
        m.bend = 2.0f * Unit(g(kPitchBendFloat)) - 1.0f;
        SendEngine(m, kMsgPitchBend);
        return;
    case 547: // MODULATION_WHEEL_CONTROL
        m.controller = Unit(g(kModWheelFloat));
        SendEngine(m, kMsgWheel);
        return;
    case 548: // expression
        m.controller = Unit(g(kExpressionFloat));
        SendEngine(m, kMsgExpression);
        return;

    case 2088: // TRAPPE_MODUL: the matrix cords in or out
    {
        std::optional<EngineAccess> access;
        HoldEngineForReapplication(access);
        if (!On(g(1277)))
        {
            for (int q = 0; q < kNbPositions; ++q)
                for (int k = 0; k < kNbMatrixSlots; ++k)
                {
                    const int64_t input = mMatrixInput[k][q].exchange(-1, std::memory_order_relaxed);
                    if (input >= 0)
                        Unpatch(input, 32 + k, q);
                    const int64_t source = mMatrixSource[k][q].exchange(-1, std::memory_order_relaxed);
                    if (source >= 0)
                        Unpatch(102 + k, source, q);
                }
        }
        else
        {
            for (int v = 0; v < kNbBlocks; ++v)
                for (int k = 0; k < kNbMatrixSlots; ++k)
                {
                    const int first = ParamIds::kFirstVoiceExtra + ParamIds::kVoiceExtraBlock * v + 24 + 2 * k;
                    reapply(first);
                    reapply(first + 1);
                }
        }
        return;
    }

    case 2089: // TRAPPE_MULTI: every position plays one block, or each its own
    {
        std::optional<EngineAccess> access;
        HoldEngineForReapplication(access);
        const int64_t block = SmallInteger(g(kMultiFloat), -1, 8, 0);
        if (block != 0)
        {
            // Single-patch mode: one card, block n - 1 everywhere, centred pans, full levels and
            // no tuning offsets (the stored per-position values stay for the multi mode).
            cards(1);
            SetAllPositionsToBlock(block < 1 ? 0 : static_cast<int>(block) - 1);
            setSinglePatch();
            for (int p = 0; p < kNbPositions; ++p)
            {
                m.position = p;
                m.pan = 0.5f;
                SendEngine(m, kMsgPan);
            }
            for (int p = 0; p < kNbPositions; ++p)
            {
                m.position = p;
                m.amount = ParamTodBVolMulti(kFullPositionLevel);
                SendEngine(m, kMsgLevel);
            }
            for (int p = 0; p < kNbPositions; ++p)
            {
                m.position = p;
                m.factor = ParamToFineTune(kCentreTune);
                m.semitones = 0;
                SendEngine(m, kMsgPitchFactorsCD1);
                SendEngine(m, kMsgPitchFactorsCD2);
            }
        }
        else
        {
            cards(SmallInteger(1.0f + g(kCardsFloat), 0, 4, 1));
            const struct
            {
                int first, last;
            } ranges[] = {{2000, 2007}, {522, 545}, {2052, 2059}, {2008, 2015},
                          {2061, 2065}, {2016, 2023}, {2032, 2039}, {2024, 2031}};
            for (const auto& range : ranges)
                for (int parameter = range.first; parameter <= range.last; ++parameter)
                    reapply(parameter);
            setSinglePatch();
        }
        return;
    }

    case 2090: // PITCH_BEND_COARSE, PITCH_BEND_ACTIF, MODUL_TO_VIB
    case 2091:
    case 2092:
        m.selector = On(g(kBendSwitchFloat)) ? 1 : 0;
        m.option = On(g(kModulToVib)) ? 1 : 0;
        m.bend = Unit(g(kBendRangeFloat));
        SendEngine(m, kMsgBendRange);
        return;

    case 2093: // bank, sub-bank and preset selection: index / count
    case 2094:
    case 2095:
    {
        // Only a program change asks for the load, on the audio thread that raised the request; the
        // editor, the host and the control maps move the selection. The load comes after the hold
        // is let go: the engine comes before the selection.
        const bool load = mAudioThread.load(std::memory_order_relaxed) == std::this_thread::get_id() &&
                          mLoadPending.exchange(false);
        ApplySelectionParameter(id, 0); // when the selection is busy, the next callback applies it
        if (load)
        {
            DeferSelectionWork(kDeferredRead);
            LoadSelectedPreset();
        }
        return;
    }

    case 2096: // NBR_POLY_CARTE: extra cards 0..3
        cards(SmallInteger(1.0f + g(kCardsFloat), 0, 4, 1));
        return;

    case 2105: // master tune
        m.factor = ParamToFineTune(g(kMasterTuneFloat));
        SendEngine(m, kMsgMasterTune);
        return;

    default:
        break;
    }

    if (id >= 522 && id <= 529) // PANORAMIQUE_VOIE1..8
    {
        const int p = id - 522;
        m.position = p;
        m.pan = Unit(g(kFirstPan + p));
        SendEngine(m, kMsgPan);
    }
    else if (id >= 530 && id <= 537) // VOLUME_VOIE1..8
    {
        const int p = id - 530;
        m.position = p;
        m.amount = ParamTodBVolMulti(g(kFirstLevel + p));
        SendEngine(m, kMsgLevel);
    }
    else if (id >= 538 && id <= 545) // DETUNE_VOIE1..8
    {
        tuning(id - 538);
    }
    else if (id >= 2052 && id <= 2059) // TRANSPOSE_VOIE1..8
    {
        tuning(id - 2052);
    }
    else if (id >= 2008 && id <= 2015) // AFFECTE_VOIE1..8: the zone of a position, 4 and above none
    {
        const int p = id - 2008;
        m.position = p;
        m.zone = SmallInteger(g(kFirstPositionZone + p), 0, 4, 0);
        SendEngine(m, kMsgZonePosition);
    }
    else if (id >= 2016 && id <= 2039) // portamento, ring-modulator and effects switches per position
    {
        const int group = (id - 2016) / 8;
        const int p = (id - 2016) % 8;
        const int first[3] = {kFirstPortamentoSwitch, kFirstRingSend, kFirstEffectsSend};
        const long codes[3] = {kMsgPortamentoSwitch, kMsgRingSend, kMsgEffectsSend};
        m.position = p;
        m.selector = On(g(first[group] + p)) ? 1 : 0;
        SendEngine(m, codes[group]);
    }
    else if (id >= 2061 && id <= 2080) // ZONE1..4: INPUT, INF, SUP, MODE, ARP
    {
        const int z = (id - 2061) / 5;
        const int base = kFirstZone + 5 * z;
        m.zone = z;
        m.zoneChannel = SmallInteger(g(base), 0, 16, 16);
        m.zoneLowKey = SmallInteger(g(base + 1), 0, 127, 0);
        m.zoneHighKey = SmallInteger(g(base + 2), 0, 127, 127);
        const int64_t mode = SmallInteger(g(base + 3), -1, 6, 6);
        m.zoneMode = mode == 0 ? 7 : (mode >= 1 && mode <= 5) ? mode : 6;
        m.selector = On(g(base + 4)) ? 1 : 0;
        SendEngine(m, kMsgZone);
    }
    else if (id >= 2081 && id <= 2087) // ARP_MODE .. ARP_REPEAT
    {
        m.arpOn = On(g(kArpPlay)) ? 1 : 0;
        m.arpHold = On(g(kArpHold)) ? 2 : 0;
        const double pattern = g(kArpMode);
        m.mode = pattern < 0.2 ? 4 : pattern < 0.4 ? 3 : pattern < 0.6 ? 2 : pattern < 0.8 ? 1 : 0;
        auto quarters = [](float x) -> int64_t { return x < 0.25f ? 1 : x < 0.5f ? 2 : x < 0.75f ? 3 : 4; };
        m.arpRepeats = quarters(g(kArpRepeat));
        m.arpOctaves = quarters(g(kArpOctave));
        // The speed knob runs reversed: 1 is the fastest step.
        const float speed = Reversed(g(kArpSpeed));
        if (On(g(kArpSync)))
        {
            m.division = ParamToSyncArp(speed);
            m.tempo = tempo();
            m.tempoSync = 1;
        }
        else
        {
            m.tempo = 120.0f;
            m.tempoSync = 0;
            m.division = 1;
        }
        m.periodMs = ParamToMilliSecDelaiSte(speed);
        SendEngine(m, kMsgArpeggiator);
    }
    else if (id >= 2097 && id <= 2104) // detune spread of position id - 2097
    {
        const int p = id - 2097;
        m.position = p;
        m.factor = Unit(g(kFirstSpreadFloat + p));
        SendEngine(m, kMsgDetuneSpread);
    }
    // 2107, 2108 (pop-up preferences) and 2060 are stored only.
}
