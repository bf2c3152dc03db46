// VelorinFileOutputStream: JUCE's writers (the PNG format) over the preset library's file access.
#include "VelorinFileOutputStream.h"

#include "CPFileIO.h"

#include <climits>

void VelorinFileOutputStream::flush()
{
    if (mFile != nullptr)
        mFile->Flush();
}

juce::int64 VelorinFileOutputStream::getPosition()
{
    long position = 0;
    if (mFile == nullptr || mFile->GetPos(&position) != 0)
        return -1;
    return position;
}

bool VelorinFileOutputStream::write(const void* data, size_t count)
{
    if (mFile == nullptr)
        return false;
    const char* bytes = static_cast<const char*>(data);
    while (count > 0)
    {
        // Write takes an int length, so a larger block goes out in pieces: 3000000000 bytes become
        // 2147483647 and 852516353.
        const int piece = count > size_t(INT_MAX) ? INT_MAX : int(count);
        // A failure ends the loop at once, but earlier pieces have already been passed on, so
        // false does not mean that nothing was written.
        if (mFile->Write(bytes, piece, 1) != 0)
            return false;
        bytes += piece;
        count -= size_t(piece);
    }
    return true;
}
