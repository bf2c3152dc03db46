// CJuceFileIO: the file access interface on JUCE files, buffered streams and choosers.
#pragma once

#include "CPFileIO.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class CJuceFileIO : public CCPFileIO
{
  public:
    static constexpr int kOutputBufferSize = 32768;
    static constexpr int kInputBufferSize = 4096;
    static constexpr int kFloatTokenSize = 256; // ScanFloat's own token buffer
    static constexpr int kMaxLineHeld = 65536;  // longest line kept by Gets; the rest is consumed

    // What a chooser is asked; the hook answers the chosen file, or an empty File when cancelled.
    struct ChooserRequest
    {
        bool forSaving = false;
        juce::String title;
        juce::File initialFolder;
        juce::String patterns;
    };
    // The replace question of the export chooser; the hook answers true for "Replace".
    struct ReplaceQuestion
    {
        juce::String title;
        juce::String message;
        juce::String replaceButton;
        juce::String cancelButton;
    };
    // Stand-ins for the modal dialogs (tests, headless runs). An empty function shows the real dialog.
    struct DialogHooks
    {
        std::function<juce::File(const ChooserRequest&)> choose;
        std::function<bool(const ReplaceQuestion&)> confirmReplace;
    };

    explicit CJuceFileIO(PluginSpecific* specific);
    ~CJuceFileIO() override;

    int OpenWithFileDialog(void* unused, char* unused1, char* unused2, char* unused3) override;
    int NewWithFileDialog(const char* name, const char* extension, char* spare) override;
    int Open(const char* relativePath, const char* mode) override;
    int OpenAbsolute(const char* path, const char* mode) override;
    int Close() override;
    int Write(const void* data, int size, int count) override;
    int Read(void* data, int size, int count) override;
    bool IsEof() override;
    int Delete(const char* relativePath) override;
    int Mkdir(const char* relativeFolder, const char* name) override;
    int Rmdir(const char* relativeFolder) override;
    int Rename(const char* relativeFolder, const char* oldName, const char* newName) override;
    int Copy(const char* from, const char* to) override;
    int CopyDir(const char* from, const char* to) override;
    int Gets(int size, char* buffer) override;
    int ScanInt(int* out) override;
    int ScanFloat(float* out) override;
    int ScanLong(long* out) override;
    int ScanString(char* out, int capacity) override;
    int GetPos(long* out) override;
    int SetPos(long position) override;
    int GetStatus() override { return mStatus; }
    void Flush() override;
    int GetNbFiles(const char* relativeFolder) override;
    int GetNbDir(const char* relativeFolder) override;
    int GetFileList(const char* relativeFolder, int max, char** names) override;
    int GetDirList(const char* relativeFolder, int max, char** names) override;
    int GetAllList(const char* relativeFolder, int max, char** names) override;
    void GetSavePath(char* out, int capacity) override;

    // Sets folder to the product data folder; always 0.
    int GetAbsolutePath(juce::File& folder);
    // One token like ScanString without the open test: the end of the data before or inside the
    // token gives -27 with what was read (terminated) in out.
    int parseForString(char* out, int capacity);
    void ErrorLog(const char*) {}

    // Opens a copy of size bytes for reading as if it were a file (loaders of outside data, fuzzing).
    int OpenMemory(const void* data, size_t size);
    // The line the last Gets skipped (its first kMaxLineHeld bytes).
    juce::String GetLastLine() const;

    // Bounds the token, line and number reads of the open file: after `bytes` more bytes they meet
    // the end of the data, and a token or line the bound cuts reads as the end too (nothing cut is
    // handed on). A negative count lifts the bound; opening a file lifts it as well.
    void SetReadBudget(int64_t bytes) override;
    // Whether the bound stopped a read before the end of the data.
    bool IsReadBudgetSpent() const override { return mBudgetSpent; }

    void SetDialogHooks(DialogHooks hooks) { mHooks = std::move(hooks); }
    // Hooks used by objects that have none of their own (objects made inside other code).
    static void SetDefaultDialogHooks(DialogHooks hooks);

    // The common application-data folder: $QUORX_DATA_ROOT, else $XDG_DATA_HOME, else ~/.local/share.
    static juce::File GetDataRoot();

  private:
    enum class TokenEnd
    {
        Separator, // a separator byte ended the token (consumed)
        EndOfData  // the stream ended, or a zero byte was read
    };

    int OpenForReading(std::unique_ptr<juce::InputStream> source);
    int CloseWriting();
    void DiscardWriting();
    int NextByte(); // 0..255, or -1 at the end of the data (a zero byte counts as the end)
    // Skips separators, then reads one token into out (cut to capacity - 1 bytes, the rest consumed).
    // stored: bytes kept in out; total: bytes the token had.
    TokenEnd ReadToken(char* out, int capacity, int& stored, int& total);
    int ScanLineInteger(int64_t minValue, int64_t maxValue, int64_t* out);
    juce::File ProductFolder() const;
    bool Resolve(const char* relativePath, juce::File& out) const;
    bool ResolveIn(const char* relativeFolder, const char* name, juce::File& out) const;
    int CountEntries(const char* relativeFolder, int whatToLookFor);
    int ListEntries(const char* relativeFolder, int whatToLookFor, int max, char** names);
    const char* BankExtension() const;
    juce::File Choose(const ChooserRequest& request);
    bool ConfirmReplace(const ReplaceQuestion& question);

    std::unique_ptr<juce::FileOutputStream> mOutput; // writes the temporary sibling of mTarget
    std::unique_ptr<juce::InputStream> mInput;       // a BufferedInputStream owning the file stream
    bool mWriteMode = false;
    int mStatus = 2; // 0 open, 2 closed
    std::string mLine;            // the bytes of the last line skipped; reused from line to line
    juce::int64 mBudgetLeft = -1; // bytes the text reads may still take; -1 without a bound
    bool mBudgetSpent = false;
    juce::File mTarget;        // the file a write replaces on Close
    juce::File mTemporary;     // where the new contents go until then
    bool mWriteFailed = false; // a write or flush was refused: Close keeps the old file
    DialogHooks mHooks;
};
