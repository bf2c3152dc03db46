// The preferences file read, for files of many keys: the time per key must not grow with the
// number of keys (Complexity reports the fit; the read was quadratic once).
#include "PreferencesManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
// A folder of this process's own under the temporary folder, removed at exit.
const juce::File& benchFolder()
{
    struct Folder
    {
        Folder()
        {
            char pattern[] = "/tmp/quorx-prefs-bench-XXXXXX";
            const char* made = ::mkdtemp(pattern);
            file = juce::File(made != nullptr ? juce::String(made) : juce::String("/tmp/quorx-prefs-bench"));
            file.createDirectory();
        }
        ~Folder() { file.deleteRecursively(); }
        juce::File file;
    };
    static Folder folder;
    return folder.file;
}

// keys distinct keys, then every tenth again in another case (a replacement).
juce::File makeFile(int keys)
{
    const juce::File file = benchFolder().getChildFile("many-" + juce::String(keys) + ".prefs");
    std::ofstream out(file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    for (int i = 0; i < keys; ++i)
        out << "key" << i << ":" << i << "\n";
    for (int i = 0; i < keys; i += 10)
        out << "KEY" << i << ":again\n";
    return file;
}

void ReadManyKeys(benchmark::State& state)
{
    const int keys = int(state.range(0));
    const juce::File file = makeFile(keys);
    for (auto _ : state)
    {
        PreferencesManagerImplementation prefs;
        prefs.setSaveDelay(-1);
        prefs.setPreferenceFile(file);
        benchmark::DoNotOptimize(prefs.getAllProperties().size());
    }
    state.SetComplexityN(keys);
    state.counters["keys"] = keys;
}
BENCHMARK(ReadManyKeys)->RangeMultiplier(2)->Range(7500, 60000)->Unit(benchmark::kMillisecond)->Complexity();

// The worst file still read: as large as the cap allows, of short distinct keys.
void ReadAtTheSizeCap(benchmark::State& state)
{
    const juce::File file = benchFolder().getChildFile("cap.prefs");
    int keys = 0;
    {
        std::ofstream out(file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        size_t written = 0;
        for (; ; ++keys)
        {
            const std::string line = "k" + std::to_string(keys) + "\n";
            if (written + line.size() > PreferencesManagerImplementation::kMaxFileBytes)
                break;
            out << line;
            written += line.size();
        }
    }
    for (auto _ : state)
    {
        PreferencesManagerImplementation prefs;
        prefs.setSaveDelay(-1);
        prefs.setPreferenceFile(file);
        benchmark::DoNotOptimize(prefs.getAllProperties().size());
    }
    state.counters["keys"] = keys;
}
BENCHMARK(ReadAtTheSizeCap)->Unit(benchmark::kMillisecond);
} // namespace
