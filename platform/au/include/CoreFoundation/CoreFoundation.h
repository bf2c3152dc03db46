// The CoreFoundation subset the Audio Unit side uses: reference-counted strings, data,
// dictionaries, arrays, URLs and bundles, plus the resource-map calls (no-ops on Linux).
// Implemented once in the shared system library, so objects pass freely between modules.
#ifndef QUORX_AU_COREFOUNDATION_H
#define QUORX_AU_COREFOUNDATION_H

#include <cstdint>

#define QUORX_AU_API __attribute__((visibility("default")))

typedef unsigned char Boolean;
typedef std::uint8_t UInt8;
typedef std::int8_t SInt8;
typedef std::uint16_t UInt16;
typedef std::int16_t SInt16;
typedef std::uint32_t UInt32;
typedef std::int32_t SInt32;
typedef std::uint64_t UInt64;
typedef std::int64_t SInt64;
typedef float Float32;
typedef double Float64;
typedef SInt32 OSStatus;
typedef SInt16 OSErr;
typedef UInt32 OSType;
typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef unsigned long CFHashCode;
typedef UInt32 CFStringEncoding;

enum : OSStatus
{
    noErr = 0
};
enum : CFStringEncoding
{
    kCFStringEncodingUTF8 = 0x08000100
};
enum CFURLPathStyle
{
    kCFURLPOSIXPathStyle = 0
};

typedef const void* CFTypeRef;
typedef const struct __CFString* CFStringRef;
typedef struct __CFString* CFMutableStringRef;
typedef const struct __CFData* CFDataRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef struct __CFDictionary* CFMutableDictionaryRef;
typedef const struct __CFArray* CFArrayRef;
typedef struct __CFArray* CFMutableArrayRef;
typedef const struct __CFURL* CFURLRef;
typedef struct __CFBundle* CFBundleRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef CFTypeRef CFPropertyListRef;
typedef SInt16 ResFileRefNum;
typedef SInt32 CFBundleRefNum;

#define kCFAllocatorDefault ((CFAllocatorRef) nullptr)

// Callbacks of collections: only "retain the values" and "not" are told apart.
struct CFDictionaryKeyCallBacks
{
    int retains;
};
struct CFDictionaryValueCallBacks
{
    int retains;
};
struct CFArrayCallBacks
{
    int retains;
};

extern "C"
{
    QUORX_AU_API extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
    QUORX_AU_API extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;
    QUORX_AU_API extern const CFArrayCallBacks kCFTypeArrayCallBacks;

    QUORX_AU_API CFTypeRef CFRetain(CFTypeRef object);
    QUORX_AU_API void CFRelease(CFTypeRef object);
    QUORX_AU_API CFIndex CFGetRetainCount(CFTypeRef object);
    QUORX_AU_API CFTypeID CFGetTypeID(CFTypeRef object);
    QUORX_AU_API Boolean CFEqual(CFTypeRef a, CFTypeRef b);

    QUORX_AU_API CFTypeID CFStringGetTypeID(void);
    QUORX_AU_API CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text,
                                                       CFStringEncoding encoding);
    QUORX_AU_API Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize,
                                            CFStringEncoding encoding);
    QUORX_AU_API CFIndex CFStringGetLength(CFStringRef string);
    // The constant string behind CFSTR: one object per text for the whole process, never freed.
    QUORX_AU_API CFStringRef __CFStringMakeConstantString(const char* text);

    QUORX_AU_API CFTypeID CFDataGetTypeID(void);
    QUORX_AU_API CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);
    QUORX_AU_API CFIndex CFDataGetLength(CFDataRef data);
    QUORX_AU_API const UInt8* CFDataGetBytePtr(CFDataRef data);

    QUORX_AU_API CFTypeID CFDictionaryGetTypeID(void);
    QUORX_AU_API CFMutableDictionaryRef CFDictionaryCreateMutable(
        CFAllocatorRef allocator, CFIndex capacity, const CFDictionaryKeyCallBacks* keyCallBacks,
        const CFDictionaryValueCallBacks* valueCallBacks);
    QUORX_AU_API void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key,
                                           const void* value);
    QUORX_AU_API void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key);
    QUORX_AU_API const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
    QUORX_AU_API CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);

    QUORX_AU_API CFTypeID CFArrayGetTypeID(void);
    QUORX_AU_API CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex count,
                                          const CFArrayCallBacks* callBacks);
    QUORX_AU_API CFIndex CFArrayGetCount(CFArrayRef array);
    QUORX_AU_API const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);

    typedef const struct __CFNumber* CFNumberRef;
    typedef CFIndex CFNumberType;
    enum : CFNumberType
    {
        kCFNumberSInt32Type = 3,
        kCFNumberSInt64Type = 4,
        kCFNumberFloat64Type = 6
    };
    QUORX_AU_API CFTypeID CFNumberGetTypeID(void);
    QUORX_AU_API CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* value);
    QUORX_AU_API Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value);

    QUORX_AU_API CFTypeID CFURLGetTypeID(void);
    QUORX_AU_API CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef path,
                                                        CFURLPathStyle style, Boolean isDirectory);
    QUORX_AU_API CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style);

    // A bundle is a folder; its executable is <folder>/<folder stem>.so.
    QUORX_AU_API CFTypeID CFBundleGetTypeID(void);
    QUORX_AU_API CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef url);
    QUORX_AU_API Boolean CFBundleLoadExecutable(CFBundleRef bundle);
    QUORX_AU_API Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle);
    QUORX_AU_API void CFBundleUnloadExecutable(CFBundleRef bundle);
    QUORX_AU_API void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef name);
    // The host process's bundle: its identifier is what the host set through QuorxSetMainBundleIdentifier.
    QUORX_AU_API CFBundleRef CFBundleGetMainBundle(void);
    QUORX_AU_API CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
    QUORX_AU_API void QuorxSetMainBundleIdentifier(const char* identifier);

    // Resource maps have no Linux counterpart: the calls keep the numbers and do nothing else.
    QUORX_AU_API CFBundleRefNum CFBundleOpenBundleResourceMap(CFBundleRef bundle);
    QUORX_AU_API void CFBundleCloseBundleResourceMap(CFBundleRef bundle, CFBundleRefNum refNum);
    QUORX_AU_API ResFileRefNum CurResFile(void);
    QUORX_AU_API void UseResFile(ResFileRefNum refNum);

    // The main run loop: the host's main thread runs it; a module adds a source whose perform
    // callback runs on every pass (how a toolkit's pending events are served on that thread).
    typedef struct __CFRunLoop* CFRunLoopRef;
    typedef struct __CFRunLoopSource* CFRunLoopSourceRef;
    struct CFRunLoopSourceContext
    {
        CFIndex version;
        void* info;
        void (*perform)(void* info);
    };
    QUORX_AU_API CFRunLoopRef CFRunLoopGetMain(void);
    QUORX_AU_API CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef allocator, CFIndex order,
                                                          CFRunLoopSourceContext* context);
    QUORX_AU_API void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
    QUORX_AU_API void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
    // Runs passes over the sources (about one a millisecond) for the given time; answers 3 (timed out).
    QUORX_AU_API SInt32 CFRunLoopRunInMode(CFStringRef mode, double seconds,
                                           Boolean returnAfterSourceHandled);
#define kCFRunLoopDefaultMode CFSTR("kCFRunLoopDefaultMode")
#define kCFRunLoopCommonModes CFSTR("kCFRunLoopCommonModes")

    // Objects alive now (constant strings excluded): what leak checks of the tests compare.
    QUORX_AU_API long QuorxCFLiveObjects(void);
}

#define CFSTR(text) __CFStringMakeConstantString("" text "")

#endif // QUORX_AU_COREFOUNDATION_H
