// CPresetCache: the presets placed on the sound map, their feature vectors, the cache file
// "presetCache.dat" and the background picture "mapBackground.png".
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <vector>

class CCPFileIO;
struct ParamProgramme;
class ISoundMapSupport;
class PluginSpecific;

// One preset on the map.
struct CPresetCacheEntry
{
    static constexpr int kTextSize = 24; // 23 bytes and a terminator

    int id = 0;
    int instrument = 0; // 0..11
    float x = 0.0f;     // 0..1023
    float y = 0.0f;
    uint8_t flag1 = 0; // carried through the cache file; 0 or 1
    uint8_t flag2 = 0;
    char name[kTextSize] = {};
    char author[kTextSize] = {}; // the name of the preset's bank

    // Copies text cut to 23 bytes (never inside a UTF-8 sequence).
    static void copyText(char (&to)[kTextSize], const char* from);
};

// One place on the map as the scaler engines produce it.
struct MapPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

class CPresetCache
{
  public:
    using FeatureList = std::vector<std::vector<float>>;

    static constexpr int kMapSize = 1024; // the map and its picture are 1024 x 1024
    static constexpr int kLineSize = 256; // cache-file line buffer
    static constexpr int kNbInstruments = 12;
    static constexpr float kInstrumentFeature = 7.0f; // times the "Inst" weight

    // The builder weights, keyed "Inst", "Att", "Par", "Matx"; "Att" does not enter the vector.
    enum Weight
    {
        kWeightInst,
        kWeightAtt,
        kWeightPar,
        kWeightMatx,
        kNbWeights
    };
    static float sWeights[kNbWeights];
    static const char* const kWeightKeys[kNbWeights];
    static const float kDefaultWeights[kNbWeights]; // 1, 10, 7, 2
    // The glow colour of each instrument index (r, g, b in 0..1).
    static const float sInstColors[kNbInstruments][3];

    CPresetCache();
    ~CPresetCache();

    // Replaces the entries by those of the cache file (relative to the product data folder); a
    // file that does not open leaves them as they were.
    void loadCache(const char* path, PluginSpecific* ps);
    // The reading proper, from a file open for reading (left open).
    void readCache(CCPFileIO& file);
    // Writes every entry (an empty list writes an empty file); nothing when it does not open.
    void saveCache(const char* path, PluginSpecific* ps) const;

    // The first entry of that id, or null.
    const CPresetCacheEntry* lookupEntry(int id) const;
    CPresetCacheEntry* lookupEntry(int id);

    // Loads every preset of the library in walk order (under the process lock) and rebuilds the
    // entries; appends one feature vector per preset to features (entry i, vector i).
    void buildCache(ISoundMapSupport* s, FeatureList& features);
    // One entry: flags and place 0, name and author cut to 23 bytes.
    static CPresetCacheEntry makeEntry(ISoundMapSupport* s, int id, int instrument);
    // The feature vector of one record: the 12 instrument entries, the matrix features, the
    // weighted parameters (914 values with this instrument).
    static void appendFeatureVector(ISoundMapSupport* s, const ParamProgramme& record, int instrument,
                                    std::vector<float>& out);
    // Stores the points into the entries (walk order) and writes the cache file.
    void updateCache(ISoundMapSupport* s, const std::vector<MapPoint>& points);

    // Renders the background and writes it as PNG at getDefMapImageFName(false).
    void computeBackImage(ISoundMapSupport* s) const;
    // The 1024 x 1024 RGB background of the entries. Direct is the plain loop over every pixel and
    // every entry; Fast touches only pixels inside an entry's glow and runs rows in parallel, with
    // the same bytes.
    enum class Render
    {
        Fast,
        Direct
    };
    std::unique_ptr<juce::Image> createBackground(Render render = Render::Fast) const;
    // The float buffer before scaling: kMapSize * kMapSize pixels of (r, g, b), row after row.
    std::vector<float> accumulateBackground(Render render = Render::Fast) const;

    // One cache-file line (with its newline) into line; its length, or -1 when it does not fit.
    static int formatLine(const CPresetCacheEntry& entry, char (&line)[kLineSize]);
    // Parses one token; false when it does not give the seven fields, or the instrument is not
    // 0..11, or x or y is not a finite value within 0..1023.
    static bool parseLine(const char* token, CPresetCacheEntry& out);

    std::vector<CPresetCacheEntry>& getEntries() { return mEntries; }
    const std::vector<CPresetCacheEntry>& getEntries() const { return mEntries; }
    int getNbEntries() const { return static_cast<int>(mEntries.size()); }

  private:
    std::vector<CPresetCacheEntry> mEntries;
};
