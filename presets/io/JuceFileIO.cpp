// CJuceFileIO: the file access interface on JUCE files, buffered streams and choosers.
#include "JuceFileIO.h"

#include "NumberText.h"
#include "PluginSpecific.h"
#include "Utf8Text.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const kDefaultProductFolder = "Quorx2";
const char* const kDefaultBankExtension = ".qvz2";

bool isTokenByte(int c)
{
    // Spaces, control characters, bytes above 'z' and every byte of a multi-byte UTF-8 character
    // separate tokens.
    return c >= 33 && c <= 122;
}

bool isLineBlank(int c)
{
    // The line feed is left out because ScanLineInteger stops at it before asking.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// A relative path stays inside the data folder: not absolute, no ".." component.
bool isContainedPath(const char* path)
{
    if (path[0] == '/')
        return false;
    // Whole components are compared, so "a/../b" is refused while "a..b" and "..." pass. An empty
    // path passes too and stands for the product folder.
    const char* part = path;
    while (true)
    {
        const char* end = std::strchr(part, '/');
        const size_t length = end != nullptr ? size_t(end - part) : std::strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (end == nullptr)
            return true;
        part = end + 1;
    }
}

void copyCut(const juce::String& text, char* out, int capacity)
{
    if (out == nullptr || capacity <= 0)
        return;
    const char* utf8 = text.toRawUTF8();
    const size_t length = std::strlen(utf8);
    // The limit counts UTF-8 bytes, not characters: a 256-byte buffer keeps at most 255 of them.
    const size_t kept = length < size_t(capacity - 1) ? length : size_t(capacity - 1);
    std::memcpy(out, utf8, kept);
    out[kept] = '\0';
}

juce::File fromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    // An unset, empty or relative value gives an empty File, which GetDataRoot takes as a sign to
    // try the next place.
    if (value == nullptr || *value == '\0')
        return {};
    const juce::String path = juce::String::fromUTF8(value);
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}

// A folder that exists but cannot be scanned makes a listing fail instead of looking empty.
bool canScan(const juce::File& folder)
{
    DIR* dir = ::opendir(folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return false;
    ::closedir(dir);
    return true;
}

// Guards defaultHooks(). Every access to those hooks holds this lock, as they belong to the
// process and not to one object.
std::mutex& defaultHooksLock()
{
    static std::mutex lock;
    return lock;
}

CJuceFileIO::DialogHooks& defaultHooks()
{
    static CJuceFileIO::DialogHooks hooks;
    return hooks;
}

// Creates an empty file of a fresh name beside target, exclusively, so that two writers of the
// same file never share one temporary. Keeps the mode of the file it will replace.
juce::File createTemporarySibling(const juce::File& target)
{
    // The counter is shared by all objects of the process and the process id separates processes;
    // O_EXCL catches a name left over from an earlier run.
    static std::atomic<unsigned> counter{0};
    struct stat existing;
    const bool keepMode = ::stat(target.getFullPathName().toRawUTF8(), &existing) == 0;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        // For "a.dat", process 123 and a fresh counter the name is ".a.dat.part-123-1". Staying in
        // the target's folder keeps both on one file system, which the later rename needs.
        const juce::String name = "." + target.getFileName() + ".part-" + juce::String(int(::getpid())) +
                                  "-" + juce::String(counter.fetch_add(1) + 1u);
        const juce::File candidate = target.getSiblingFile(name);
        const int fd =
            ::open(candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            // The mode given to open is reduced by the process umask; fchmod is not, so the
            // replaced file's permissions carry over exactly.
            if (keepMode)
                (void)::fchmod(fd, existing.st_mode & 07777);
            ::close(fd);
            return candidate;
        }
        // Only a name already taken is worth another attempt. A missing permission or a full disk
        // would fail the same way each time.
        if (errno != EEXIST)
            break;
    }
    return {};
}

// A regular file read through a descriptor opened without blocking. JUCE's FileInputStream opens
// with a plain open(), which waits for ever on a FIFO where a data file should be.
class RegularFileInputStream final : public juce::InputStream
{
  public:
    // Null unless path names a regular file (directly or through links) that can be read.
    static std::unique_ptr<RegularFileInputStream> Open(const char* path)
    {
        // O_NONBLOCK lets the open of a FIFO return at once, so the type test below gets its turn.
        const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        struct stat info;
        // The test looks at the open descriptor, not at the path, so the file tested is the file
        // read even if the path changes meanwhile.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        {
            ::close(fd);
            return nullptr;
        }
        return std::unique_ptr<RegularFileInputStream>(new RegularFileInputStream(fd));
    }
    ~RegularFileInputStream() override { ::close(mFd); }

    // The size is asked for anew each time, so a file that grows or shrinks is followed. The -1 of
    // a failed query makes isExhausted true, which ends reading loops.
    juce::int64 getTotalLength() override
    {
        struct stat info;
        return ::fstat(mFd, &info) == 0 ? juce::int64(info.st_size) : -1;
    }
    bool isExhausted() override { return mPosition >= getTotalLength(); }
    juce::int64 getPosition() override { return mPosition; }
    // A position past the end is accepted; reads there give 0 bytes.
    bool setPosition(juce::int64 position) override
    {
        if (position < 0)
            return false;
        mPosition = position;
        return true;
    }
    int read(void* destination, int bytes) override
    {
        if (destination == nullptr || bytes <= 0)
            return 0;
        for (;;)
        {
            // pread takes its offset from mPosition, so setPosition needs no system call. A read
            // interrupted by a signal is repeated, as it would otherwise look like the end of the
            // data.
            const ssize_t got = ::pread(mFd, destination, size_t(bytes), off_t(mPosition));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return 0;
            mPosition += got;
            return int(got);
        }
    }

  private:
    // The object takes over fd and closes it in its destructor.
    explicit RegularFileInputStream(int fd) : mFd(fd) {}
    int mFd;
    juce::int64 mPosition = 0;
};
} // namespace

CJuceFileIO::CJuceFileIO(PluginSpecific* specific) : CCPFileIO(specific) {}

CJuceFileIO::~CJuceFileIO()
{
    // Releasing an open output keeps what was written, as a close would; a failed write keeps the old file.
    if (mOutput != nullptr)
        CloseWriting();
    mInput.reset();
}

// The environment is read on each call, and the first variable holding an absolute path wins.
// Without one, the user's local share folder serves.
juce::File CJuceFileIO::GetDataRoot()
{
    if (auto root = fromEnvironment("QUORX_DATA_ROOT"); root != juce::File())
        return root;
    if (auto root = fromEnvironment("XDG_DATA_HOME"); root != juce::File())
        return root;
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share");
}

// Builds root/Preferences/folder and creates nothing on disk. A null mPluginSpecific or an empty
// folder name falls back to the default.
juce::File CJuceFileIO::ProductFolder() const
{
    const char* folder = kDefaultProductFolder;
    if (mPluginSpecific != nullptr && !mPluginSpecific->productFolder.empty())
        folder = mPluginSpecific->productFolder.c_str();
    return GetDataRoot().getChildFile("Preferences").getChildFile(juce::String::fromUTF8(folder));
}

int CJuceFileIO::GetAbsolutePath(juce::File& folder)
{
    folder = ProductFolder();
    return 0;
}

// The pointer belongs to the PluginSpecific's string and must not outlive it. Unlike the folder
// name, an empty extension is passed on, and OpenWithFileDialog allows for it.
const char* CJuceFileIO::BankExtension() const
{
    if (mPluginSpecific != nullptr)
        return mPluginSpecific->bankFileExtension.c_str();
    return kDefaultBankExtension;
}

// An empty path resolves to the product folder itself. Open, Delete and Rmdir therefore reject it
// separately, or they would act on the whole library.
bool CJuceFileIO::Resolve(const char* relativePath, juce::File& out) const
{
    if (relativePath == nullptr || !isContainedPath(relativePath))
        return false;
    out = *relativePath == '\0' ? ProductFolder()
                                : ProductFolder().getChildFile(juce::String::fromUTF8(relativePath));
    return true;
}

bool CJuceFileIO::ResolveIn(const char* relativeFolder, const char* name, juce::File& out) const
{
    if (name == nullptr)
        return false;
    if (relativeFolder == nullptr || *relativeFolder == '\0')
        return Resolve(name, out);
    if (*name == '\0')
        return Resolve(relativeFolder, out);
    // The containment check runs on the joined path, so ".." is caught in the folder as well as in
    // the name.
    const juce::String joined = juce::String::fromUTF8(relativeFolder) + "/" + juce::String::fromUTF8(name);
    return Resolve(joined.toRawUTF8(), out);
}

//==============================================================================
// Opening and closing

int CJuceFileIO::Open(const char* relativePath, const char* mode)
{
    juce::File file;
    // The order matters: Resolve has turned away a null path before the pointer is dereferenced.
    if (!Resolve(relativePath, file) || *relativePath == '\0')
        return kFileIOOpenFailed;
    return OpenAbsolute(file.getFullPathName().toRawUTF8(), mode);
}

// Closing first also moves an unfinished write into place, so reopening commits what the previous
// open wrote. If this open then fails, the object is left with nothing open.
int CJuceFileIO::OpenAbsolute(const char* path, const char* mode)
{
    // One file per object: a file still open is closed first.
    if (mOutput != nullptr || mInput != nullptr)
        Close();
    // Only a 'w' counts: "wb" writes, while "r", "r+" and a null mode read.
    mWriteMode = mode != nullptr && std::strchr(mode, 'w') != nullptr;
    if (path == nullptr || !juce::File::isAbsolutePath(juce::String::fromUTF8(path)))
        return kFileIOOpenFailed;
    const juce::File file(juce::String::fromUTF8(path));

    if (!mWriteMode)
    {
        // A FIFO, a folder or a device where a file should be cannot be opened, and never blocks.
        auto source = RegularFileInputStream::Open(file.getFullPathName().toRawUTF8());
        if (source == nullptr)
            return kFileIOOpenFailed;
        return OpenForReading(std::move(source));
    }

    // The new contents go to a temporary sibling; Close moves it over the old file in one rename,
    // so a failed or interrupted save never loses the previous file.
    if (file.isDirectory() || !file.getParentDirectory().isDirectory())
        return kFileIOOpenFailed;
    const juce::File temporary = createTemporarySibling(file);
    if (temporary == juce::File())
        return kFileIOOpenFailed;
    auto output = std::make_unique<juce::FileOutputStream>(temporary, kOutputBufferSize);
    if (!output->openedOk())
    {
        // The stream is destroyed first, so its descriptor is closed before the temporary file is
        // deleted.
        output.reset();
        temporary.deleteFile();
        return kFileIOOpenFailed;
    }
    // The members change only once every step has succeeded, so a failed open leaves no half-set
    // target for Close to rename.
    mOutput = std::move(output);
    mTarget = file;
    mTemporary = temporary;
    mWriteFailed = false;
    mStatus = 0;
    return 0;
}

// The stream keeps its own copy of the bytes, so the caller may free data as soon as this returns.
int CJuceFileIO::OpenMemory(const void* data, size_t size)
{
    if (mOutput != nullptr || mInput != nullptr)
        Close();
    mWriteMode = false;
    if (data == nullptr && size != 0)
        return kFileIOOpenFailed;
    // A null pointer with size 0 is a valid empty input. The static byte gives the stream a real
    // address, and none of it is read.
    static const char empty = 0;
    return OpenForReading(
        std::make_unique<juce::MemoryInputStream>(data != nullptr ? data : &empty, size, true));
}

int CJuceFileIO::OpenForReading(std::unique_ptr<juce::InputStream> source)
{
    // The buffered stream takes ownership of the released source and deletes it with itself.
    mInput = std::make_unique<juce::BufferedInputStream>(source.release(), kInputBufferSize, true);
    // A bound set for the previous file must not limit this one, so each open starts without any.
    mBudgetLeft = -1;
    mBudgetSpent = false;
    mStatus = 0;
    return 0;
}

// The status becomes 2 whether or not the write could be committed. The Scan calls test it and
// refuse until the next successful open.
int CJuceFileIO::Close()
{
    if (mOutput != nullptr)
    {
        const int result = CloseWriting();
        mStatus = 2;
        return result;
    }
    if (mInput != nullptr)
    {
        mInput.reset();
        mStatus = 2;
        return 0;
    }
    return kFileIONothingToClose;
}

int CJuceFileIO::CloseWriting()
{
    // The flush must come before the status is read, since a full disk may show only when the
    // buffered bytes go out.
    mOutput->flush();
    const bool written = !mWriteFailed && mOutput->getStatus().wasOk();
    // The descriptor is closed before the rename, so the finished file appears under its final
    // name with no writer attached.
    mOutput.reset();
    if (written &&
        std::rename(mTemporary.getFullPathName().toRawUTF8(), mTarget.getFullPathName().toRawUTF8()) == 0)
    {
        mTemporary = mTarget = juce::File();
        return 0;
    }
    DiscardWriting();
    return kFileIOWriteRefused;
}

// Gives up the new contents: the temporary file goes and the target is not touched. Clearing both
// names keeps a later call from deleting anything again.
void CJuceFileIO::DiscardWriting()
{
    mOutput.reset();
    if (mTemporary != juce::File())
        mTemporary.deleteFile();
    mTemporary = mTarget = juce::File();
}

void CJuceFileIO::Flush()
{
    if (mOutput == nullptr)
        return;
    mOutput->flush();
    // Flush has no result to report, so the failure is remembered and makes Close answer
    // kFileIOWriteRefused.
    if (mOutput->getStatus().failed())
        mWriteFailed = true;
}

//==============================================================================
// Blocks

int CJuceFileIO::Write(const void* data, int size, int count)
{
    if (mOutput == nullptr)
        return kFileIORefused;
    if (size < 0 || count < 0)
        return kFileIOWriteRefused;
    // The product is formed in 64 bits: 65536 times 65536 would overflow an int.
    const int64_t bytes = int64_t(size) * int64_t(count);
    // Zero bytes succeed before data is looked at, so an empty string or chunk payload writes
    // without error, even from a null pointer.
    if (bytes == 0)
        return 0;
    if (data == nullptr || !mOutput->write(data, size_t(bytes)))
    {
        // One refused write spoils the whole file: the flag stays set until the next open for
        // writing, and CloseWriting then keeps the old file.
        mWriteFailed = true;
        return kFileIOWriteRefused;
    }
    return 0;
}

// Loops until every byte has come, as a stream may deliver less than asked. On kFileIOEndOfData
// the destination may already hold the first part. This path does not count against the read
// budget.
int CJuceFileIO::Read(void* data, int size, int count)
{
    if (mInput == nullptr || data == nullptr)
        return kFileIONotReading;
    if (size < 0 || count < 0)
        return kFileIOEndOfData;
    int64_t wanted = int64_t(size) * int64_t(count);
    auto* destination = static_cast<char*>(data);
    while (wanted > 0)
    {
        // The stream takes an int length, so a large request is split into pieces of at most 1
        // GiB.
        const int piece = wanted > (1 << 30) ? (1 << 30) : int(wanted);
        const int got = mInput->read(destination, piece);
        if (got <= 0)
            return kFileIOEndOfData;
        destination += got;
        wanted -= got;
    }
    // With size 0 and count 1 the loop does not run and the answer is 1. CChunk::Read relies on
    // this for records without a payload.
    return count;
}

bool CJuceFileIO::IsEof()
{
    // Having no input counts as the end, so a loop that waits for IsEof stops after a failed open.
    return mInput == nullptr || mInput->isExhausted() || mBudgetSpent;
}

void CJuceFileIO::SetReadBudget(int64_t bytes)
{
    // Every negative bound is stored as -1, the mark for unlimited. Zero is a real bound that
    // stops the very next byte.
    mBudgetLeft = bytes < 0 ? -1 : bytes;
    mBudgetSpent = false;
}

int CJuceFileIO::GetPos(long* out)
{
    if (mInput == nullptr || out == nullptr)
        return kFileIORefused;
    const juce::int64 position = mInput->getPosition();
    if (position < 0)
        return kFileIORefused;
    *out = long(position);
    return 0;
}

int CJuceFileIO::SetPos(long position)
{
    // Moving the position does not refund or charge the read budget.
    if (mInput == nullptr || position < 0 || !mInput->setPosition(position))
        return kFileIORefused;
    return 0;
}

//==============================================================================
// Tokens and lines

int CJuceFileIO::NextByte()
{
    // Token, line and number reads all take their bytes here, so the budget is enforced in one
    // place. The answer is the byte, 1..255, or -1 for the end.
    if (mInput == nullptr)
        return -1;
    // With a bound of 10 on ten bytes of data, the eleventh call finds the stream exhausted and
    // reports a plain end. On longer data the same call marks the budget as spent.
    if (mBudgetLeft == 0)
    {
        // One byte more would pass the bound: the end, noted unless the data ends here anyway.
        if (!mInput->isExhausted())
            mBudgetSpent = true;
        return -1;
    }
    unsigned char c = 0;
    if (mInput->read(&c, 1) != 1)
        return -1;
    if (mBudgetLeft > 0)
        --mBudgetLeft;
    // A zero byte reads as the end although the stream may hold more. It has been consumed and
    // charged, so a further call goes on behind it.
    return c == 0 ? -1 : c;
}

CJuceFileIO::TokenEnd CJuceFileIO::ReadToken(char* out, int capacity, int& stored, int& total)
{
    stored = total = 0;
    // One place is reserved for the terminator. Without a usable buffer keep is 0, and the token
    // is consumed and counted only.
    const int keep = (out != nullptr && capacity > 0) ? capacity - 1 : 0;
    TokenEnd end = TokenEnd::EndOfData;
    int c;
    // Line feeds are skipped here as well, so the token may come from a later line.
    do
        c = NextByte();
    while (c >= 0 && !isTokenByte(c));
    while (c >= 0)
    {
        if (stored < keep)
            out[stored++] = char(c);
        // Total counts the bytes that did not fit too: "abcdef" with capacity 4 gives stored 3 and
        // total 6. It lets callers tell an empty token from a cut one.
        ++total;
        c = NextByte();
        if (c >= 0 && !isTokenByte(c))
        {
            // Other separators are consumed with the token. In "12 7\n" the blank after 12 is
            // gone, but the line feed after 7 is put back and its byte returned to the budget. A
            // following Gets then finishes this line and not the next.
            end = TokenEnd::Separator;
            // A line end stays unread, so a reader that skips the rest of the token's line skips
            // only that line.
            if (c == '\n' && mInput->setPosition(mInput->getPosition() - 1) && mBudgetLeft >= 0)
                ++mBudgetLeft;
            break;
        }
    }
    if (out != nullptr && capacity > 0)
        out[stored] = '\0';
    return end;
}

int CJuceFileIO::ScanString(char* out, int capacity)
{
    if (mStatus != 0 || mInput == nullptr || out == nullptr || capacity <= 0)
        return kFileIORefused;
    int stored = 0, total = 0;
    // How the token ended is ignored, so a last token with no separator behind it is accepted.
    ReadToken(out, capacity, stored, total);
    if (mBudgetSpent)
        return kFileIOEndOfData; // the token may be cut
    if (total > 0)
        return 0;
    // No token came. If the data has not ended, as when a zero byte stopped the search, the answer
    // is success with an empty text.
    return mInput->isExhausted() ? kFileIOEndOfData : 0;
}

int CJuceFileIO::parseForString(char* out, int capacity)
{
    if (out == nullptr || capacity <= 0)
        return kFileIORefused;
    int stored = 0, total = 0;
    // Stricter than ScanString: a token that runs into the end of the data answers
    // kFileIOEndOfData, though out already holds its text.
    const TokenEnd end = ReadToken(out, capacity, stored, total);
    return end == TokenEnd::EndOfData || mBudgetSpent ? kFileIOEndOfData : 0;
}

int CJuceFileIO::ScanFloat(float* out)
{
    if (mStatus != 0 || mInput == nullptr || out == nullptr)
        return kFileIORefused;
    // The buffer bounds what is parsed, not what is consumed: the rest of a longer token is read
    // past, so the next scan starts at the next token.
    char token[kFloatTokenSize];
    int stored = 0, total = 0;
    ReadToken(token, kFloatTokenSize, stored, total);
    // The end of the data before a token is the end; a last token without a line end still counts,
    // unless the read bound cut it.
    if (total == 0 || mBudgetSpent)
        return kFileIOEndOfData;
    float value = 0.0f;
    if (!NumberText::ParseLeadingFloat(token, size_t(stored), &value))
        value = 0.0f; // a value that is not a number reads as 0
    *out = value;
    return 0;
}

// The state only moves forward, from blanks through a sign and digits to the rest. " -42abc" gives
// -42, while "- 5" and "abc" give 0, because a byte that fits no earlier state ends the number.
// The line feed is consumed.
int CJuceFileIO::ScanLineInteger(int64_t minValue, int64_t maxValue, int64_t* out)
{
    // Parses while the line streams past, so a line of any length needs no buffer.
    enum
    {
        Blanks,
        AfterSign,
        Digits,
        Rest
    } state = Blanks;
    bool negative = false, saturated = false;
    uint64_t magnitude = 0;
    const uint64_t limit = uint64_t(INT64_MAX);
    int64_t lineLength = 0;
    for (int c = NextByte(); c >= 0 && c != '\n'; c = NextByte())
    {
        // Blanks count as well, so a line holding only a carriage return reads as 0, while a
        // wholly empty one answers kFileIOEndOfData.
        ++lineLength;
        if (state == Blanks && isLineBlank(c))
            continue;
        if (state == Blanks && (c == '-' || c == '+'))
        {
            negative = c == '-';
            state = AfterSign;
            continue;
        }
        if ((state == Blanks || state == AfterSign || state == Digits) && c >= '0' && c <= '9')
        {
            const uint64_t digit = uint64_t(c - '0');
            // The test comes before the multiplication, so magnitude never passes INT64_MAX. At
            // 922337203685477580 a further 7 still fits exactly, and an 8 saturates.
            if (saturated || magnitude > (limit - digit) / 10u)
                saturated = true;
            else
                magnitude = magnitude * 10u + digit;
            state = Digits;
            continue;
        }
        // From here on digits no longer count, but the loop runs to the line end so that the next
        // read starts on a new line.
        state = Rest;
    }
    if (lineLength == 0 || mBudgetSpent)
        return kFileIOEndOfData;
    int64_t value = saturated ? INT64_MAX : int64_t(magnitude);
    // An unsaturated magnitude is at most INT64_MAX, so negating it cannot overflow. INT64_MIN
    // itself is reached through saturation.
    if (negative)
        value = saturated ? INT64_MIN : -value;
    *out = value < minValue ? minValue : (value > maxValue ? maxValue : value);
    return 0;
}

int CJuceFileIO::ScanInt(int* out)
{
    if (mStatus != 0 || mInput == nullptr || out == nullptr)
        return kFileIORefused;
    int64_t value = 0;
    // The clamp to the int range makes the cast below exact: "3000000000" gives 2147483647.
    const int result = ScanLineInteger(INT_MIN, INT_MAX, &value);
    if (result == 0)
        *out = int(value);
    return result;
}

int CJuceFileIO::ScanLong(long* out)
{
    if (mStatus != 0 || mInput == nullptr || out == nullptr)
        return kFileIORefused;
    int64_t value = 0;
    // The bounds follow the platform's long, so the cast loses nothing whether it has 32 or 64
    // bits.
    const int result = ScanLineInteger(LONG_MIN, LONG_MAX, &value);
    if (result == 0)
        *out = long(value);
    return result;
}

// The skipped text is available through GetLastLine until the next Gets. Reaching the end of the
// data is not an error here: it gives an empty line and 0, so a loop over lines needs IsEof to
// stop.
int CJuceFileIO::Gets(int size, char* buffer)
{
    if (mInput == nullptr || buffer == nullptr)
        return kFileIONotReading;
    // The holder keeps its room from line to line: skipping lines allocates only for a line longer
    // than any before it.
    mLine.clear();
    for (int c = NextByte(); c >= 0 && c != '\n'; c = NextByte())
        if (mLine.size() < size_t(kMaxLineHeld)) // the rest of an over-long line is consumed, not kept
            mLine.push_back(char(c));
    return mBudgetSpent ? kFileIOEndOfData : 0;
}

juce::String CJuceFileIO::GetLastLine() const
{
    // A line held only up to the bound may end inside a character: that character is dropped. A
    // line that is not UTF-8 gives an empty text (the toolkit's String would run off its buffer).
    size_t length = mLine.size();
    // A line at the bound may have been cut, and one of exactly that length looks the same, so
    // both are trimmed. A shorter line was held whole and is left alone.
    if (length >= size_t(kMaxLineHeld))
        length = Utf8Text::WithoutCutEnd(mLine.data(), length);
    if (!Utf8Text::IsValid(mLine.data(), length))
        return {};
    return juce::String::fromUTF8(mLine.data(), int(length));
}

//==============================================================================
// Folders

int CJuceFileIO::Delete(const char* relativePath)
{
    juce::File file;
    if (!Resolve(relativePath, file) || *relativePath == '\0')
        return kFileIORefused;
    // JUCE's deleteFile also succeeds when nothing exists at the path, so 0 means the file is
    // gone, not that it was there.
    return file.deleteFile() ? 0 : kFileIORefused;
}

int CJuceFileIO::Mkdir(const char* relativeFolder, const char* name)
{
    juce::File folder;
    if (!ResolveIn(relativeFolder, name, folder))
        return kFileIORefused;
    // Missing parent folders are created too, and an existing folder counts as success.
    return folder.createDirectory().wasOk() ? 0 : kFileIORefused;
}

int CJuceFileIO::Rmdir(const char* relativeFolder)
{
    juce::File folder;
    if (!Resolve(relativeFolder, folder) || *relativeFolder == '\0')
        return kFileIORefused;
    // Symbolic links inside are removed, never followed.
    return folder.deleteRecursively(false) ? 0 : kFileIORefused;
}

int CJuceFileIO::Rename(const char* relativeFolder, const char* oldName, const char* newName)
{
    juce::File from, to;
    if (!ResolveIn(relativeFolder, oldName, from) || !ResolveIn(relativeFolder, newName, to))
        return kFileIORefused;
    const juce::File top = ProductFolder();
    // An empty name resolves to the folder it was given with, which may be the product folder. The
    // test keeps the library's root from being moved or replaced.
    if (from == top || to == top)
        return kFileIORefused;
    // moveFileTo deletes an existing file at the new name first, so callers that must not lose one
    // have to check beforehand.
    return from.moveFileTo(to) ? 0 : kFileIORefused;
}

int CJuceFileIO::Copy(const char*, const char*)
{
    return 0;
}

int CJuceFileIO::CopyDir(const char*, const char*)
{
    return 0;
}

// A missing folder is simply empty and answers 0, while a refused path or an unreadable folder
// answers kFileIORefused. A null folder means the product folder. Only direct entries count, as
// the iterator does not recurse.
int CJuceFileIO::CountEntries(const char* relativeFolder, int whatToLookFor)
{
    juce::File folder;
    if (!Resolve(relativeFolder != nullptr ? relativeFolder : "", folder))
        return kFileIORefused;
    if (!folder.isDirectory())
        return 0;
    if (!canScan(folder))
        return kFileIORefused;
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", whatToLookFor))
    {
        juce::ignoreUnused(entry);
        ++count;
    }
    return count;
}

int CJuceFileIO::ListEntries(const char* relativeFolder, int whatToLookFor, int max, char** names)
{
    if (names == nullptr)
        return kFileIONotReading;
    juce::File folder;
    if (!Resolve(relativeFolder != nullptr ? relativeFolder : "", folder))
        return kFileIORefused;
    if (!folder.isDirectory())
        return 0;
    if (!canScan(folder))
        return kFileIORefused;
    int found = 0;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", whatToLookFor))
    {
        // Entries past max, or with a null buffer, are counted but not copied: with max 2 and
        // three entries, two names are written and the answer is 3.
        if (found < max && names[found] != nullptr)
            copyCut(entry.getFile().getFileName(), names[found], kNameBufferSize);
        ++found;
    }
    return found;
}

int CJuceFileIO::GetNbFiles(const char* relativeFolder)
{
    return CountEntries(relativeFolder, juce::File::findFiles);
}

int CJuceFileIO::GetNbDir(const char* relativeFolder)
{
    return CountEntries(relativeFolder, juce::File::findDirectories);
}

int CJuceFileIO::GetFileList(const char* relativeFolder, int max, char** names)
{
    return ListEntries(relativeFolder, juce::File::findFiles, max, names);
}

int CJuceFileIO::GetDirList(const char* relativeFolder, int max, char** names)
{
    return ListEntries(relativeFolder, juce::File::findDirectories, max, names);
}

int CJuceFileIO::GetAllList(const char* relativeFolder, int max, char** names)
{
    return ListEntries(relativeFolder, juce::File::findFilesAndDirectories, max, names);
}

void CJuceFileIO::GetSavePath(char* out, int capacity)
{
    copyCut(ProductFolder().getFullPathName(), out, capacity);
}

//==============================================================================
// Choosers

void CJuceFileIO::SetDefaultDialogHooks(DialogHooks hooks)
{
    // The swap is made under the lock because another thread may be copying the hooks in Choose or
    // ConfirmReplace.
    std::lock_guard<std::mutex> guard(defaultHooksLock());
    defaultHooks() = std::move(hooks);
}

// This object's own hook comes first, then the process-wide one, then the toolkit's dialog. An
// empty File means cancelled.
juce::File CJuceFileIO::Choose(const ChooserRequest& request)
{
    if (mHooks.choose)
        return mHooks.choose(request);
    {
        std::function<juce::File(const ChooserRequest&)> fallback;
        {
            // The hook is copied under the lock and called after its release. A hook that itself
            // sets the default hooks would otherwise deadlock, as the mutex is not recursive.
            std::lock_guard<std::mutex> guard(defaultHooksLock());
            fallback = defaultHooks().choose;
        }
        if (fallback)
            return fallback(request);
    }
    // Without a running toolkit there is no one to ask: the choice counts as cancelled.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return {};
    juce::FileChooser chooser(request.title, request.initialFolder, request.patterns, true);
    // The save dialog's own overwrite warning is switched off, because NewWithFileDialog changes
    // the extension afterwards and asks about the final name.
    const bool chosen =
        request.forSaving ? chooser.browseForFileToSave(false) : chooser.browseForFileToOpen();
    return chosen ? chooser.getResult() : juce::File();
}

// Looks for an answer in the same order as Choose. With no one to ask it is no, so an existing
// file is kept.
bool CJuceFileIO::ConfirmReplace(const ReplaceQuestion& question)
{
    if (mHooks.confirmReplace)
        return mHooks.confirmReplace(question);
    {
        std::function<bool(const ReplaceQuestion&)> fallback;
        {
            std::lock_guard<std::mutex> guard(defaultHooksLock());
            fallback = defaultHooks().confirmReplace;
        }
        if (fallback)
            return fallback(question);
    }
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return false;
    // Without a callback the box runs modally, and its return value is the user's answer.
    return juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, question.title,
                                              question.message, question.replaceButton, question.cancelButton,
                                              nullptr, nullptr);
}

int CJuceFileIO::OpenWithFileDialog(void*, char*, char*, char*)
{
    // ".qvz2" offers "*.qvz2;*.qvz": the older generation's files open too.
    juce::String patterns = juce::String::fromUTF8(BankExtension());
    if (patterns.isNotEmpty())
    {
        if (patterns.startsWithChar('.'))
            patterns = "*" + patterns;
        // Dropping the last character turns "*.qvz2" into "*.qvz", and both are offered. An
        // extension not ending in 2 stays a single pattern.
        if (patterns.endsWithChar('2'))
            patterns = patterns + ";" + patterns.dropLastCharacters(1);
    }
    ChooserRequest request;
    request.forSaving = false;
    request.title = "Please select the file you want to import...";
    request.initialFolder = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    request.patterns = patterns;
    const juce::File chosen = Choose(request);
    if (chosen == juce::File())
        return kFileIORefused;
    // The chosen file may lie anywhere, so it bypasses Resolve and its limit to the data folder.
    return OpenAbsolute(chosen.getFullPathName().toRawUTF8(), "r");
}

int CJuceFileIO::NewWithFileDialog(const char*, const char* extension, char*)
{
    const juce::String forced = juce::String::fromUTF8(extension != nullptr ? extension : BankExtension());
    // A bare extension as a pattern would match no file; "*" in front lists the bank files.
    juce::String pattern = juce::String::fromUTF8(BankExtension());
    if (pattern.startsWithChar('.'))
        pattern = "*" + pattern;
    ChooserRequest request;
    request.forSaving = true;
    request.title = "Please select the file you want to export...";
    request.initialFolder = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    request.patterns = pattern;
    const juce::File chosen = Choose(request);
    if (chosen == juce::File())
        return kFileIORefused;
    // The chosen name's last extension is replaced: with ".qvz2", "Bank.txt" becomes "Bank.qvz2".
    // This must come before the existence test, so the question concerns the file that will be
    // written.
    const juce::File target = chosen.withFileExtension(forced);
    if (target.exists())
    {
        ReplaceQuestion question;
        question.title = target.getFileName() + " already exists. Do you want to replace it ?";
        question.message =
            "A file or folder with the same name already exists. Replacing it will overwrite its contents.";
        question.replaceButton = "Replace";
        question.cancelButton = "Cancel";
        if (!ConfirmReplace(question))
            return kFileIORefused;
    }
    // Agreeing to replace does not touch the old file yet; it is swapped only by a successful
    // Close. A folder of that name is still refused by OpenAbsolute.
    return OpenAbsolute(target.getFullPathName().toRawUTF8(), "wb");
}
