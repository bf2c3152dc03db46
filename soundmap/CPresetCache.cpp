// CPresetCache: the entries of the map, their feature vectors, the cache file and the background.
#include "CPresetCache.h"

#include "CPFileIO.h"
#include "ISoundMapSupport.h"
#include "NumberText.h"
#include "ParamProgramme.h"
#include "SoundMapSupportImpl.h"
#include "VelorinFileOutputStream.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

// Shared by all instances and not const: appendFeatureVector uses the values in force when it
// runs, so vectors built under different weights are not comparable. The three arrays here are
// indexed alike.
float CPresetCache::sWeights[kNbWeights] = {1.0f, 10.0f, 7.0f, 2.0f};
const char* const CPresetCache::kWeightKeys[kNbWeights] = {"Inst", "Att", "Par", "Matx"};
const float CPresetCache::kDefaultWeights[kNbWeights] = {1.0f, 10.0f, 7.0f, 2.0f};

// Red, green and blue as fractions of 1, indexed by instrument. They are multiplied by the glow,
// so sums pass 1 easily: 50/255 at full glow 40 gives about 7.8, which createBackground scales
// down later.
const float CPresetCache::sInstColors[kNbInstruments][3] = {
    {50 / 255.0f, 50 / 255.0f, 50 / 255.0f},   {9 / 255.0f, 88 / 255.0f, 9 / 255.0f},
    {23 / 255.0f, 23 / 255.0f, 106 / 255.0f},  {122 / 255.0f, 21 / 255.0f, 21 / 255.0f},
    {25 / 255.0f, 126 / 255.0f, 126 / 255.0f}, {46 / 255.0f, 122 / 255.0f, 84 / 255.0f},
    {45 / 255.0f, 84 / 255.0f, 122 / 255.0f},  {144 / 255.0f, 144 / 255.0f, 46 / 255.0f},
    {156 / 255.0f, 95 / 255.0f, 34 / 255.0f},  {120 / 255.0f, 160 / 255.0f, 80 / 255.0f},
    {72 / 255.0f, 66 / 255.0f, 132 / 255.0f},  {143 / 255.0f, 54 / 255.0f, 121 / 255.0f}};

namespace
{
// One byte is kept for the terminating zero.
constexpr int kMaxText = CPresetCacheEntry::kTextSize - 1;
constexpr float kMaxCoordinate = float(CPresetCache::kMapSize - 1);

// --- Cache-file fields --------------------------------------------------------------------------

// [sign] digits, saturating into int.
bool ScanIntField(const char*& p, int& out)
{
    // Works on a copy of the pointer, so p moves only when a number was read.
    const char* q = p;
    bool negative = false;
    if (*q == '+' || *q == '-')
        negative = *q++ == '-';
    if (*q < '0' || *q > '9')
        return false;
    // Digits beyond 2^40 are consumed but no longer added, which keeps value from overflowing
    // while the field is still read to its end. Such a value is far outside int, so the clamp
    // gives the limit: 99999999999999 becomes 2147483647.
    long long value = 0;
    for (; *q >= '0' && *q <= '9'; ++q)
        if (value <= 1LL << 40)
            value = value * 10 + (*q - '0');
    if (negative)
        value = -value;
    out = int(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    p = q;
    return true;
}

// A decimal number up to the next comma or the end: [sign] (digits [. digits] | . digits)
// [(e|E) [sign] digits]. Written files hold "%e" forms only.
bool ScanFloatField(const char*& p, float& out)
{
    // The shape is checked first, so that only a plain decimal span reaches the parser; "nan" and
    // "inf" fail for want of digits. What follows the number is left to the caller: in "1.5x" the
    // scan stops at x, and the Expect for a comma then fails.
    const char* q = p;
    if (*q == '+' || *q == '-')
        ++q;
    int digits = 0;
    for (; *q >= '0' && *q <= '9'; ++q)
        ++digits;
    if (*q == '.')
        for (++q; *q >= '0' && *q <= '9'; ++q)
            ++digits;
    if (digits == 0)
        return false;
    if (*q == 'e' || *q == 'E')
    {
        ++q;
        if (*q == '+' || *q == '-')
            ++q;
        // An exponent mark needs digits after it, so "1e" is refused, not read as 1.
        if (*q < '0' || *q > '9')
            return false;
        while (*q >= '0' && *q <= '9')
            ++q;
    }
    if (!NumberText::ParseLeadingFloat(p, size_t(q - p), &out))
        return false;
    p = q;
    return true;
}

bool Expect(const char*& p, char c)
{
    // At the end of the text *p is zero and differs from the comma, so the pointer cannot step
    // past the terminator.
    if (*p != c)
        return false;
    ++p;
    return true;
}

void CopyCut(char (&to)[CPresetCacheEntry::kTextSize], const char* from, size_t length)
{
    // from[n] is the first byte left out. If it continues a character, n walks back to that
    // character's lead byte, which is then left out too: a three-byte character starting two bytes
    // before the limit is dropped whole.
    size_t n = std::min(length, size_t(kMaxText));
    // A cut never splits a UTF-8 sequence.
    if (n < length)
        while (n > 0 && (static_cast<unsigned char>(from[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

bool Placeable(const CPresetCacheEntry& e)
{
    // The instrument is used as an index without a further check, and a NaN place would spread
    // through the sums of the direct loop. A finite place outside the map passes, as its glow may
    // still reach it.
    return SoundMapSupportImpl::isInstrumentIndex(e.instrument) && std::isfinite(e.x) && std::isfinite(e.y);
}

// --- Background -----------------------------------------------------------------------------------

constexpr int kSize = CPresetCache::kMapSize;
// The starting value of each pixel, to which the glows are added.
constexpr float kBackground[3] = {0.1f, 0.2f, 0.1f};
// Beyond this squared distance the glow is below 0 (it reaches 0 near 71569, about 267.5 pixels).
constexpr float kGlowCut = 72000.0f;

// The glow of one entry at squared distance d2: 40 - d2^0.33 (the power in double, the exponent
// as stored in single precision), never below 0.
inline float Glow(float d2)
{
    // At the centre the glow is 40, at d2 = 1 it is 39, and at d2 = 100 about 35.4, so it drops
    // steeply at first and then flattens out.
    const float g = float(40.0 - std::pow(double(d2), double(0.33f)));
    return std::max(0.0f, g);
}

inline void AddGlow(float* pixel, const float* colour, float g)
{
    pixel[0] += colour[0] * g;
    pixel[1] += colour[1] * g;
    pixel[2] += colour[2] * g;
}

// A column index from a place that may lie far off the map.
inline int Column(double place)
{
    // The limits are applied while the value is still a double, because converting one outside the
    // range of int is undefined.
    return place <= 0.0 ? 0 : place >= double(kSize - 1) ? kSize - 1 : int(place);
}

// One row of the fast form: entries in list order, so each pixel sums as in the direct loop.
void FastRow(const std::vector<CPresetCacheEntry>& entries, int j, float* row)
{
    for (const CPresetCacheEntry& e : entries)
    {
        const float dy = e.y - float(j);
        const float dy2 = dy * dy;
        // Written as a negated comparison so that a NaN is skipped as well.
        if (!(dy2 < kGlowCut))
            continue;
        // Columns whose distance may lie inside the cut; a pixel or two of margin each side.
        const double half = std::sqrt(double(kGlowCut - dy2));
        // For e.x = 300 on its own row, half is about 268.3, so the scan starts at column 30 and
        // would end at 570 if the map is that wide.
        const int first = Column(std::floor(double(e.x) - half) - 1.0);
        const int last = Column(std::ceil(double(e.x) + half) + 1.0);
        const float* colour = CPresetCache::sInstColors[e.instrument];
        for (int i = first; i <= last; ++i)
        {
            const float dx = e.x - float(i);
            const float d2 = dx * dx + dy2;
            // The exact test behind the rough column range. Pixels beyond the cut would get a glow
            // of 0, so leaving them out gives the same sums as the direct loop.
            if (d2 < kGlowCut)
                AddGlow(row + 3 * i, colour, Glow(d2));
        }
    }
}
} // namespace

void CPresetCacheEntry::copyText(char (&to)[kTextSize], const char* from)
{
    if (from == nullptr)
    {
        to[0] = '\0';
        return;
    }
    CopyCut(to, from, std::strlen(from));
}

CPresetCache::CPresetCache() = default;
CPresetCache::~CPresetCache() = default;

// --- Cache file -------------------------------------------------------------------------------------

int CPresetCache::formatLine(const CPresetCacheEntry& entry, char (&line)[kLineSize])
{
    // One line holds id, instrument, x, y, two flags, name and author, in the order parseLine
    // expects. A negative result from either number means no line at all.
    char x[32], y[32];
    if (NumberText::FormatExponent(double(entry.x), x, int(sizeof x)) < 0 ||
        NumberText::FormatExponent(double(entry.y), y, int(sizeof y)) < 0)
        return -1;
    char name[CPresetCacheEntry::kTextSize], author[CPresetCacheEntry::kTextSize];
    CPresetCacheEntry::copyText(name, entry.name);
    CPresetCacheEntry::copyText(author, entry.author);
    const int length =
        std::snprintf(line, sizeof line, "%d,%d,%s,%s,%d,%d,%s,%s\n", entry.id, entry.instrument, x, y,
                      int(entry.flag1), int(entry.flag2), name, author);
    // snprintf returns the length it wanted, so kLineSize or more means the text was cut. That
    // gives -1, and saveCache then leaves the entry out instead of writing half a line.
    return length > 0 && length < kLineSize ? length : -1;
}

bool CPresetCache::parseLine(const char* token, CPresetCacheEntry& out)
{
    if (token == nullptr)
        return false;
    const char* p = token;
    // Fields are gathered in a local entry, so out stays untouched when the line is refused.
    CPresetCacheEntry e;
    int flag1 = 0, flag2 = 0;
    // The && chain runs left to right and stops at the first failure; each step starts where the
    // one before left p.
    if (!(ScanIntField(p, e.id) && Expect(p, ',') && ScanIntField(p, e.instrument) && Expect(p, ',') &&
          ScanFloatField(p, e.x) && Expect(p, ',') && ScanFloatField(p, e.y) && Expect(p, ',') &&
          ScanIntField(p, flag1) && Expect(p, ',') && ScanIntField(p, flag2) && Expect(p, ',')))
        return false;
    if (*p == '\0')
        return false; // the seventh field needs at least one byte
    // The instrument indexes twelve-entry tables and x, y become pixel places.
    if (!SoundMapSupportImpl::isInstrumentIndex(e.instrument))
        return false;
    if (!(std::isfinite(e.x) && std::isfinite(e.y) && e.x >= 0.0f && e.x <= kMaxCoordinate && e.y >= 0.0f &&
          e.y <= kMaxCoordinate))
        return false;
    // Any value other than 0 counts as set, so 7 is read as 1.
    e.flag1 = flag1 != 0 ? 1 : 0;
    e.flag2 = flag2 != 0 ? 1 : 0;
    // The name ends at the first comma and the author takes the rest, further commas included:
    // "A,B,C" gives name A and author "B,C". Without a comma the author is empty.
    const char* comma = std::strchr(p, ',');
    if (comma == nullptr)
    {
        CopyCut(e.name, p, std::strlen(p));
        e.author[0] = '\0';
    }
    else
    {
        CopyCut(e.name, p, size_t(comma - p));
        CopyCut(e.author, comma + 1, std::strlen(comma + 1));
    }
    out = e;
    return true;
}

void CPresetCache::loadCache(const char* path, PluginSpecific* ps)
{
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(ps));
    // When the file cannot be opened the entries in memory stay as they were, since clearing them
    // is left to readCache.
    if (file == nullptr || path == nullptr || file->Open(path, "r") != 0)
        return;
    readCache(*file);
    file->Close();
}

void CPresetCache::readCache(CCPFileIO& file)
{
    mEntries.clear();
    char token[kLineSize]; // a longer token keeps its first 255 bytes
    // No position yet, so the first token cannot be mistaken for a standstill. If GetPos fails,
    // the standstill test is skipped and only the end of the file or a failed scan stops the loop.
    long before = -1;
    while (!file.IsEof())
    {
        if (file.ScanString(token, kLineSize) != 0)
            break;
        long after = -1;
        if (file.GetPos(&after) == 0 && after == before)
            break; // nothing consumed: the reading would not end
        before = after;
        CPresetCacheEntry entry;
        // A line that does not parse is skipped and the reading goes on with the next one.
        if (parseLine(token, entry))
            mEntries.push_back(entry);
    }
}

void CPresetCache::saveCache(const char* path, PluginSpecific* ps) const
{
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(ps));
    if (file == nullptr || path == nullptr || file->Open(path, "w") != 0)
        return;
    char line[kLineSize];
    for (const CPresetCacheEntry& entry : mEntries)
    {
        const int length = formatLine(entry, line);
        if (length > 0)
            file->Write(line, length, 1);
    }
    file->Close();
}

const CPresetCacheEntry* CPresetCache::lookupEntry(int id) const
{
    // A linear search: with duplicate ids the first entry wins, and an unknown id gives nullptr.
    // The pointer refers into mEntries and is invalid once entries are added or cleared.
    for (const CPresetCacheEntry& entry : mEntries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

CPresetCacheEntry* CPresetCache::lookupEntry(int id)
{
    // Casting const away is allowed here because this overload runs on a non-const object.
    return const_cast<CPresetCacheEntry*>(static_cast<const CPresetCache*>(this)->lookupEntry(id));
}

// --- Building -----------------------------------------------------------------------------------------

CPresetCacheEntry CPresetCache::makeEntry(ISoundMapSupport* s, int id, int instrument)
{
    CPresetCacheEntry entry;
    entry.id = id;
    entry.instrument = instrument;
    if (s != nullptr)
    {
        // The pointer belongs to a temporary string that lives until the end of the statement, so
        // the text must be copied within it.
        CPresetCacheEntry::copyText(entry.name, s->getPresetName(id).toRawUTF8());
        CPresetCacheEntry::copyText(entry.author, s->getPresetAuthor(id).toRawUTF8());
    }
    return entry;
}

void CPresetCache::appendFeatureVector(ISoundMapSupport* s, const ParamProgramme& record, int instrument,
                                       std::vector<float>& out)
{
    // The vector starts with one value per instrument, all 0 but its own: instrument 2 fills the
    // third place. Matrix values and then preset values follow, and this order must be the same
    // for all vectors that are compared.
    for (int k = 0; k < kNbInstruments; ++k)
        out.push_back(k == instrument ? kInstrumentFeature * sWeights[kWeightInst] : 0.0f);
    std::vector<float> part;
    s->getMatrixCellVector(part, &record);
    for (float v : part)
        out.push_back(v * sWeights[kWeightMatx]);
    // Emptied before reuse, so that matrix values cannot be weighted a second time as preset
    // values.
    part.clear();
    s->getPresetVector(part, &record);
    for (float v : part)
        out.push_back(v * sWeights[kWeightPar]);
}

void CPresetCache::buildCache(ISoundMapSupport* s, FeatureList& features)
{
    if (s == nullptr)
        return;
    // Held until the method returns, so it covers the whole walk over the presets.
    ISoundMapSupport::ScopedProcessLock lock(s);
    mEntries.clear();
    for (int id = s->getNextPresetID(-1); id >= 0;)
    {
        s->loadPreset(id);
        int instrument = s->getPresetInstrument(id);
        if (!SoundMapSupportImpl::isInstrumentIndex(instrument))
            instrument = 0;
        // Taken after loadPreset, and normalised as a local object.
        ParamProgramme record = s->getCurrentChunk();
        s->normalizeChunk(&record);
        std::vector<float> vector;
        appendFeatureVector(s, record, instrument, vector);
        // A vector and an entry are added together, so both lists share an index, provided that
        // features was empty on entry: it is not cleared here.
        features.push_back(std::move(vector));
        mEntries.push_back(makeEntry(s, id, instrument));
        const int next = s->getNextPresetID(id);
        if (next >= 0 && next <= id)
            break; // the walk only climbs; anything else would never end
        id = next;
    }
}

void CPresetCache::updateCache(ISoundMapSupport* s, const std::vector<MapPoint>& points)
{
    if (s == nullptr)
        return;
    // Pairs by position, not by id: the k-th preset of the walk gets the k-th point. The walk must
    // therefore visit the same presets as when the entries were built. The shortest of the three
    // lists ends the loop.
    size_t k = 0;
    for (int id = s->getNextPresetID(-1); id >= 0 && k < mEntries.size() && k < points.size();
         id = s->getNextPresetID(id), ++k)
    {
        // A place that is not finite within the map would be skipped when read back: keep it on the map.
        const auto place = [](float v)
        { return std::isfinite(v) ? std::clamp(v, 0.0f, kMaxCoordinate) : 0.0f; };
        mEntries[k].x = place(points[k].x);
        mEntries[k].y = place(points[k].y);
    }
    saveCache(s->getDefPresetCacheFName().toRawUTF8(), s->getPluginSpecific());
}

// --- Background ---------------------------------------------------------------------------------------

std::vector<float> CPresetCache::accumulateBackground(Render render) const
{
    // Rows follow one another, three floats per pixel, so pixel (i, j) starts at (j * kSize + i) *
    // 3.
    std::vector<float> buffer(size_t(kSize) * kSize * 3);
    for (size_t p = 0; p < buffer.size(); p += 3)
        std::copy(kBackground, kBackground + 3, buffer.begin() + std::ptrdiff_t(p));

    // Filtered once up front, so both ways of rendering see the same entries and the threads only
    // read them.
    std::vector<CPresetCacheEntry> entries;
    entries.reserve(mEntries.size());
    for (const CPresetCacheEntry& e : mEntries)
        if (Placeable(e))
            entries.push_back(e);

    if (render == Render::Direct)
    {
        for (const CPresetCacheEntry& e : entries)
        {
            const float* colour = sInstColors[e.instrument];
            for (int j = 0; j < kSize; ++j)
                for (int i = 0; i < kSize; ++i)
                {
                    const float dx = e.x - float(i);
                    const float dy = e.y - float(j);
                    AddGlow(&buffer[(size_t(j) * kSize + size_t(i)) * 3], colour, Glow(dx * dx + dy * dy));
                }
        }
        return buffer;
    }

    // Rows are independent; within a row every pixel adds the entries in list order.
    std::atomic<int> nextRow{0};
    // fetch_add hands each row number to one worker alone, so no two threads write the same floats
    // and the buffer needs no lock.
    const auto work = [&]()
    {
        for (int j = nextRow.fetch_add(1); j < kSize; j = nextRow.fetch_add(1))
            FastRow(entries, j, &buffer[size_t(j) * kSize * 3]);
    };
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1; 128 becomes
    // 64.
    const unsigned cores = std::max(1u, std::min(64u, std::thread::hardware_concurrency()));
    if (entries.empty() || cores == 1)
    {
        work();
        return buffer;
    }
    std::vector<std::thread> threads;
    // One fewer than cores, because the calling thread works too.
    threads.reserve(cores - 1);
    try
    {
        for (unsigned t = 1; t < cores; ++t)
            threads.emplace_back(work);
    }
    catch (const std::system_error&)
    {
        // Fewer threads: the rows are shared out all the same.
    }
    work();
    // The workers use local variables by reference, so they must finish before the method returns;
    // destroying a thread that was not joined would also end the program.
    for (std::thread& thread : threads)
        thread.join();
    return buffer;
}

std::unique_ptr<juce::Image> CPresetCache::createBackground(Render render) const
{
    const std::vector<float> buffer = accumulateBackground(render);
    // One range is taken over all three channels, so they are scaled alike and keep their relation
    // to each other.
    float hi = 0.0f, lo = 10000000.0f;
    for (float v : buffer)
    {
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
    // In double, the strongest channel gives exactly 255.
    const double span = hi > lo ? double(hi) - double(lo) : 1.0;
    auto image = std::make_unique<juce::Image>(juce::Image::RGB, kSize, kSize, false);
    juce::Image::BitmapData bits(*image, juce::Image::BitmapData::writeOnly);
    // Maps lo to 40 and hi to 255; a value halfway gives 147.5, cut to 147. With no entries, the
    // background's 0.1 becomes 40 and its 0.2 becomes 255.
    const auto level = [&](float v) { return uint8_t(int((double(v) - double(lo)) * 215.0 / span + 40.0)); };
    for (int j = 0; j < kSize; ++j)
        for (int i = 0; i < kSize; ++i)
        {
            const float* p = &buffer[(size_t(j) * kSize + size_t(i)) * 3];
            bits.setPixelColour(i, j, juce::Colour(level(p[0]), level(p[1]), level(p[2])));
        }
    return image;
}

void CPresetCache::computeBackImage(ISoundMapSupport* s) const
{
    if (s == nullptr)
        return;
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(s->getPluginSpecific()));
    if (file == nullptr)
        return;
    const juce::String name = s->getDefMapImageFName(false);
    // The old picture is deleted first. Rendering waits until the new file is open, so a failed
    // open costs no drawing.
    file->Delete(name.toRawUTF8());
    if (file->Open(name.toRawUTF8(), "wb") != 0)
        return;
    const std::unique_ptr<juce::Image> image = createBackground();
    {
        // The stream works on a file owned by this method, so the inner block makes sure it is
        // flushed and destroyed before the file is closed.
        VelorinFileOutputStream stream(file.get());
        juce::PNGImageFormat png;
        png.writeImageToStream(*image, stream);
        stream.flush();
    }
    file->Close();
}
