// Plain driver for libFuzzer-style targets when no libFuzzer is linked (g++): runs every seed of the
// given corpus folders or files, then a fixed-seed series of random and mutated inputs.
// Arguments follow libFuzzer's: [-runs=N] [-seed=S] [-max_len=L] corpus...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

// Calls the fuzz target in this process, first on each corpus file that can be read, then on an
// empty input, then on generated ones. collect turns the arguments into a file list, readFile
// loads the files into the corpus, and mutate draws its starting points from there. One generator,
// seeded once, drives all random choices, so a run can be repeated with the same seed, options and
// corpus. A target that aborts ends the process, so the closing message is printed only when all
// inputs went through.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using Input = std::vector<uint8_t>;

// An empty file is a success and becomes an empty seed; only a file that cannot be opened answers
// false.
bool readFile(const std::string& path, Input& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Walks folders recursively and adds whatever is not a folder to files. Paths that cannot be
// examined or opened are skipped silently.
void collect(const std::string& path, std::vector<std::string>& files)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return;
    if (!S_ISDIR(info.st_mode))
    {
        files.push_back(path);
        return;
    }
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return;
    // Names are gathered and the folder closed before descending, so nested folders do not keep
    // handles open. Skipping names with a leading dot leaves out "." and "..", which would make
    // the recursion endless, along with hidden files.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            names.push_back(path + "/" + entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end()); // a fixed order makes every run the same
    for (const auto& name : names)
        collect(name, files);
}

// Values that sit on the edges of length fields and byte ranges.
const uint8_t kInteresting[] = {0x00, 0x01, 0x02, 0x04, 0x20, 0x21, 0x7A, 0x7B, 0x7F, 0x80, 0xFE, 0xFF};

// Applies one to four random edits to a copy of a random seed. Without a corpus it starts from an
// empty input, which only the insertion case can make grow.
Input mutate(const std::vector<Input>& corpus, std::mt19937& random, size_t maxLength)
{
    // pick answers a value below bound, and 0 for a bound of 0, where the remainder would be
    // undefined.
    auto pick = [&](size_t bound) { return bound == 0 ? size_t(0) : size_t(random() % bound); };
    Input input = corpus.empty() ? Input() : corpus[pick(corpus.size())];
    const int steps = 1 + int(pick(4));
    for (int step = 0; step < steps; ++step)
    {
        switch (pick(8))
        {
        case 0: // flip a bit
            if (!input.empty())
                input[pick(input.size())] ^= uint8_t(1u << pick(8));
            break;
        case 1: // an interesting byte
            if (!input.empty())
                input[pick(input.size())] = kInteresting[pick(sizeof kInteresting)];
            break;
        case 2: // a random byte
            if (!input.empty())
                input[pick(input.size())] = uint8_t(random());
            break;
        case 3: // insert random bytes
        {
            // The + 1 lets the position equal the size, which appends.
            const size_t at = pick(input.size() + 1), count = 1 + pick(16);
            Input bytes(count);
            for (auto& b : bytes)
                b = uint8_t(random());
            input.insert(input.begin() + long(at), bytes.begin(), bytes.end());
            break;
        }
        case 4: // erase a range
            if (!input.empty())
            {
                // at lies inside the input, so at least one byte follows and at + count cannot
                // pass the end: with 10 bytes and at 7, count is 1 to 3.
                const size_t at = pick(input.size()),
                             count = 1 + pick(std::min<size_t>(input.size() - at, 32));
                input.erase(input.begin() + long(at), input.begin() + long(at + count));
            }
            break;
        case 5: // truncate
            input.resize(pick(input.size() + 1));
            break;
        case 6: // splice with another seed
            if (!corpus.empty())
            {
                const Input& other = corpus[pick(corpus.size())];
                // Joins the first cut bytes of the input to the tail of the other seed; either
                // part may be empty.
                const size_t cut = pick(input.size() + 1), from = pick(other.size() + 1);
                input.resize(cut);
                input.insert(input.end(), other.begin() + long(from), other.end());
            }
            break;
        default: // duplicate a range, as repeated records
            if (!input.empty())
            {
                const size_t at = pick(input.size()),
                             count = 1 + pick(std::min<size_t>(input.size() - at, 64));
                // The range is copied first because a vector may not insert from iterators into
                // itself.
                const Input copy(input.begin() + long(at), input.begin() + long(at + count));
                input.insert(input.begin() + long(pick(input.size() + 1)), copy.begin(), copy.end());
            }
            break;
        }
    }
    // Insertion, splicing and duplication can all lengthen the input, so the limit is applied once
    // after the last edit.
    if (input.size() > maxLength)
        input.resize(maxLength);
    return input;
}
} // namespace

int main(int argc, char** argv)
{
    long runs = 4000;
    unsigned long seed = 20240601;
    size_t maxLength = 4096;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // rfind with position 0 matches only at the start of the argument. Other arguments with a
        // leading dash are ignored, so further libFuzzer options do no harm.
        if (arg.rfind("-runs=", 0) == 0)
            runs = std::strtol(arg.c_str() + 6, nullptr, 10);
        else if (arg.rfind("-seed=", 0) == 0)
            seed = std::strtoul(arg.c_str() + 6, nullptr, 10);
        else if (arg.rfind("-max_len=", 0) == 0)
            maxLength = size_t(std::strtoul(arg.c_str() + 9, nullptr, 10));
        else if (!arg.empty() && arg[0] != '-')
            collect(arg, files);
    }

    std::vector<Input> corpus;
    for (const auto& path : files)
    {
        Input input;
        if (readFile(path, input))
            corpus.push_back(std::move(input));
    }
    // Seeds run at their full length; maxLength limits only the generated inputs.
    for (const Input& input : corpus)
        LLVMFuzzerTestOneInput(input.data(), input.size());
    LLVMFuzzerTestOneInput(nullptr, 0);

    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    for (long run = 0; run < runs; ++run)
    {
        Input input;
        if (run % 4 == 0)
        {
            // The + 1 makes maxLength itself reachable and keeps the divisor above zero for
            // -max_len=0.
            input.resize(size_t(random() % (maxLength + 1)));
            for (auto& b : input)
                b = uint8_t(random());
        }
        else
        {
            input = mutate(corpus, random, maxLength);
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("fuzz driver: %zu seeds, %ld generated inputs, seed %lu: no fault\n", corpus.size(), runs,
                seed);
    return 0;
}
