// The CoreFoundation subset: every object is a CFObject with a retain count and a type.
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Implements reference-counted strings, data, containers, numbers, URLs, bundles and run loop
// sources behind opaque handles. A handle is the address of the object's CFObject part; the
// type-checked as<> turns it back and gives null for null or another type, which its callers
// answer with 0, null or no action. Create and Copy functions return a reference the caller must
// release, Get functions a borrowed one, and containers retain what they store. Constants, the
// main bundle and run loop sources have separate locks, and CFRunLoopRunInMode performs the
// sources on the calling thread.
enum TypeId : CFTypeID
{
    kStringType = 7,
    kDataType = 20,
    kDictionaryType = 18,
    kArrayType = 19,
    kURLType = 29,
    kBundleType = 31,
    kRunLoopSourceType = 44,
    kNumberType = 22
};

// Number of counted objects now alive, reported by QuorxCFLiveObjects; objects meant to last for
// the whole process are kept out of it so that they do not show as leaks.
std::atomic<long> gLive{0};

// Common head of the objects here. It starts with one reference, owned by whoever created it, and
// its virtual destructor lets CFRelease delete the right derived type through this base.
struct CFObject
{
    explicit CFObject(CFTypeID t, bool counted = true) : type(t), counted(counted)
    {
        if (counted)
            ++gLive;
    }
    virtual ~CFObject()
    {
        if (counted)
            --gLive;
    }
    std::atomic<long> refs{1};
    const CFTypeID type;
    const bool counted;
    // Makes CFRetain and CFRelease leave the object alone; refs then stays at 1.
    bool immortal = false;
};

struct StringObject : CFObject
{
    explicit StringObject(std::string t, bool counted = true)
        : CFObject(kStringType, counted), text(std::move(t))
    {
    }
    std::string text;
};
struct DataObject : CFObject
{
    DataObject(const UInt8* b, CFIndex n) : CFObject(kDataType), bytes(b, b + (n > 0 ? n : 0)) {}
    std::vector<UInt8> bytes;
};
// Holds one reference to each key and each value and releases them in the destructor. Entries form
// a plain list in insertion order, so lookups are linear and compare with CFEqual.
struct DictionaryObject : CFObject
{
    DictionaryObject() : CFObject(kDictionaryType) {}
    ~DictionaryObject() override
    {
        for (auto& e : entries)
        {
            CFRelease(e.first);
            CFRelease(e.second);
        }
    }
    std::vector<std::pair<CFTypeRef, CFTypeRef>> entries;
};
struct ArrayObject : CFObject
{
    ArrayObject() : CFObject(kArrayType) {}
    ~ArrayObject() override
    {
        for (CFTypeRef v : values)
            CFRelease(v);
    }
    std::vector<CFTypeRef> values;
};
// The three accepted number types are all stored as a double, so integers are exact up to 2^53;
// beyond that 9007199254740993 is kept as 9007199254740992.
struct NumberObject : CFObject
{
    explicit NumberObject(double v) : CFObject(kNumberType), value(v) {}
    double value;
};
struct URLObject : CFObject
{
    URLObject(std::string p, bool dir) : CFObject(kURLType), path(std::move(p)), isDirectory(dir) {}
    std::string path;
    bool isDirectory;
};
// handle stays null until CFBundleLoadExecutable succeeds. The destructor closes it, so function
// pointers taken from the bundle must not be used after its last reference is gone.
struct BundleObject : CFObject
{
    explicit BundleObject(std::string p) : CFObject(kBundleType), path(std::move(p)) {}
    ~BundleObject() override
    {
        if (handle != nullptr)
            dlclose(handle);
    }
    std::string path;
    void* handle = nullptr;
    std::string identifier;
};
// The context is copied at creation, so the caller's struct need not outlive the call, but what
// info points to must stay valid while the source can be performed.
struct RunLoopSourceObject : CFObject
{
    explicit RunLoopSourceObject(const CFRunLoopSourceContext& c) : CFObject(kRunLoopSourceType), context(c)
    {
    }
    CFRunLoopSourceContext context;
};

// Valid only for handles made from a CFObject pointer, which is why the creating functions cast to
// CFObject* before reinterpret_cast.
CFObject* object(CFTypeRef ref)
{
    return const_cast<CFObject*>(static_cast<const CFObject*>(ref));
}
template <class T> T* as(CFTypeRef ref, CFTypeID type)
{
    CFObject* o = object(ref);
    return o != nullptr && o->type == type ? static_cast<T*>(o) : nullptr;
}

bool sameKey(CFTypeRef a, CFTypeRef b)
{
    return a == b || CFEqual(a, b);
}

std::mutex gConstantsLock;
std::map<std::string, StringObject*>& constants()
{
    // Allocated once and never freed, so constant strings stay usable while other statics are
    // being destroyed at exit.
    static auto* table = new std::map<std::string, StringObject*>();
    return *table;
}

std::mutex gMainLock;
std::string gMainIdentifier;
BundleObject* gMainBundle = nullptr;

std::mutex gLoopLock;
std::vector<RunLoopSourceObject*> gSources;
} // namespace

extern "C"
{
    const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{1};
    const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{1};
    const CFArrayCallBacks kCFTypeArrayCallBacks{1};

    CFTypeRef CFRetain(CFTypeRef ref)
    {
        if (CFObject* o = object(ref))
            if (!o->immortal)
                ++o->refs;
        return ref;
    }

    void CFRelease(CFTypeRef ref)
    {
        CFObject* o = object(ref);
        if (o == nullptr || o->immortal)
            return;
        // The decrement and the test are one atomic step, so when two threads release together
        // just one sees 0 and deletes. Deleting a container releases its contents through this
        // same function.
        if (--o->refs == 0)
            delete o;
    }

    CFIndex CFGetRetainCount(CFTypeRef ref)
    {
        CFObject* o = object(ref);
        return o == nullptr ? 0 : o->refs.load();
    }

    CFTypeID CFGetTypeID(CFTypeRef ref)
    {
        CFObject* o = object(ref);
        return o == nullptr ? 0 : o->type;
    }

    Boolean CFEqual(CFTypeRef a, CFTypeRef b)
    {
        if (a == b)
            return 1;
        CFObject *x = object(a), *y = object(b);
        if (x == nullptr || y == nullptr || x->type != y->type)
            return 0;
        switch (x->type)
        {
        case kStringType:
            return static_cast<StringObject*>(x)->text == static_cast<StringObject*>(y)->text;
        case kDataType:
            return static_cast<DataObject*>(x)->bytes == static_cast<DataObject*>(y)->bytes;
        case kNumberType:
            return static_cast<NumberObject*>(x)->value == static_cast<NumberObject*>(y)->value;
        case kURLType:
            return static_cast<URLObject*>(x)->path == static_cast<URLObject*>(y)->path;
        // Containers, bundles and run loop sources are equal only to themselves, even when two
        // arrays hold the same values.
        default:
            return 0;
        }
    }

    CFTypeID CFStringGetTypeID(void)
    {
        return kStringType;
    }

    CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding)
    {
        if (text == nullptr)
            return nullptr;
        return reinterpret_cast<CFStringRef>(static_cast<CFObject*>(new StringObject(text)));
    }

    Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding)
    {
        auto* s = as<StringObject>(string, kStringType);
        // The terminator needs a place too: 5 bytes of text fit a buffer of 6 and not one of 5. On
        // failure the buffer is left untouched.
        if (s == nullptr || buffer == nullptr || bufferSize <= 0 ||
            static_cast<CFIndex>(s->text.size()) >= bufferSize)
            return 0;
        std::memcpy(buffer, s->text.c_str(), s->text.size() + 1);
        return 1;
    }

    CFIndex CFStringGetLength(CFStringRef string)
    {
        auto* s = as<StringObject>(string, kStringType);
        return s == nullptr ? 0 : static_cast<CFIndex>(s->text.size());
    }

    // Returns the same object for the same text, so constants may be compared by pointer, and the
    // caller owes no release. Each distinct text stays in memory for the life of the process.
    CFStringRef __CFStringMakeConstantString(const char* text)
    {
        const std::lock_guard<std::mutex> guard(gConstantsLock);
        auto& table = constants();
        auto it = table.find(text);
        if (it == table.end())
        {
            auto* s = new StringObject(text, false);
            s->immortal = true;
            it = table.emplace(text, s).first;
        }
        return reinterpret_cast<CFStringRef>(static_cast<CFObject*>(it->second));
    }

    CFTypeID CFDataGetTypeID(void)
    {
        return kDataType;
    }

    CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length)
    {
        if (length < 0 || (bytes == nullptr && length > 0))
            return nullptr;
        return reinterpret_cast<CFDataRef>(static_cast<CFObject*>(new DataObject(bytes, length)));
    }

    CFIndex CFDataGetLength(CFDataRef data)
    {
        auto* d = as<DataObject>(data, kDataType);
        return d == nullptr ? 0 : static_cast<CFIndex>(d->bytes.size());
    }

    const UInt8* CFDataGetBytePtr(CFDataRef data)
    {
        auto* d = as<DataObject>(data, kDataType);
        // Empty data gives null, the same answer as a handle of another type. Otherwise the
        // pointer is valid as long as the data object lives.
        return d == nullptr || d->bytes.empty() ? nullptr : d->bytes.data();
    }

    CFTypeID CFDictionaryGetTypeID(void)
    {
        return kDictionaryType;
    }

    CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks*,
                                                     const CFDictionaryValueCallBacks*)
    {
        return reinterpret_cast<CFMutableDictionaryRef>(static_cast<CFObject*>(new DictionaryObject()));
    }

    void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
    {
        auto* d = as<DictionaryObject>(dictionary, kDictionaryType);
        if (d == nullptr || key == nullptr)
            return;
        // Retained before the old value is released, because both may be the same object with a
        // single reference left.
        CFRetain(value);
        for (auto& e : d->entries)
            if (sameKey(e.first, key))
            {
                // The entry keeps its first key; only the value changes hands.
                CFRelease(e.second);
                e.second = value;
                return;
            }
        d->entries.emplace_back(CFRetain(key), value);
    }

    void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key)
    {
        auto* d = as<DictionaryObject>(dictionary, kDictionaryType);
        if (d == nullptr)
            return;
        for (auto it = d->entries.begin(); it != d->entries.end(); ++it)
            if (sameKey(it->first, key))
            {
                CFRelease(it->first);
                CFRelease(it->second);
                d->entries.erase(it);
                return;
            }
    }

    const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key)
    {
        auto* d = as<DictionaryObject>(dictionary, kDictionaryType);
        if (d == nullptr)
            return nullptr;
        // The value is returned without a retain, so it lives as long as the entry does unless the
        // caller retains it. A key stored with a null value looks the same as a missing key.
        for (auto& e : d->entries)
            if (sameKey(e.first, key))
                return e.second;
        return nullptr;
    }

    CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary)
    {
        auto* d = as<DictionaryObject>(dictionary, kDictionaryType);
        return d == nullptr ? 0 : static_cast<CFIndex>(d->entries.size());
    }

    CFTypeID CFArrayGetTypeID(void)
    {
        return kArrayType;
    }

    CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count, const CFArrayCallBacks*)
    {
        auto* a = new ArrayObject();
        for (CFIndex i = 0; i < count; ++i)
            a->values.push_back(CFRetain(values[i]));
        return reinterpret_cast<CFArrayRef>(static_cast<CFObject*>(a));
    }

    CFIndex CFArrayGetCount(CFArrayRef array)
    {
        auto* a = as<ArrayObject>(array, kArrayType);
        return a == nullptr ? 0 : static_cast<CFIndex>(a->values.size());
    }

    const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index)
    {
        auto* a = as<ArrayObject>(array, kArrayType);
        return a == nullptr || index < 0 || index >= static_cast<CFIndex>(a->values.size())
                   ? nullptr
                   : a->values[index];
    }

    CFTypeID CFNumberGetTypeID(void)
    {
        return kNumberType;
    }

    CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value)
    {
        if (value == nullptr)
            return nullptr;
        double v = 0;
        // The type says how to read the untyped pointer, so it must match the variable behind it;
        // other types are refused before anything is read.
        switch (type)
        {
        case kCFNumberSInt32Type:
            v = *static_cast<const SInt32*>(value);
            break;
        case kCFNumberSInt64Type:
            v = static_cast<double>(*static_cast<const SInt64*>(value));
            break;
        case kCFNumberFloat64Type:
            v = *static_cast<const double*>(value);
            break;
        default:
            return nullptr;
        }
        return reinterpret_cast<CFNumberRef>(static_cast<CFObject*>(new NumberObject(v)));
    }

    Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value)
    {
        auto* n = as<NumberObject>(number, kNumberType);
        if (n == nullptr || value == nullptr)
            return 0;
        // The type given at creation is not remembered, so a number can be read as any of the
        // three. Reading as an integer drops the fraction: 2.9 gives 2.
        switch (type)
        {
        case kCFNumberSInt32Type:
            *static_cast<SInt32*>(value) = static_cast<SInt32>(n->value);
            return 1;
        case kCFNumberSInt64Type:
            *static_cast<SInt64*>(value) = static_cast<SInt64>(n->value);
            return 1;
        case kCFNumberFloat64Type:
            *static_cast<double*>(value) = n->value;
            return 1;
        default:
            return 0;
        }
    }

    CFTypeID CFURLGetTypeID(void)
    {
        return kURLType;
    }

    CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path, CFURLPathStyle,
                                           Boolean isDirectory)
    {
        auto* s = as<StringObject>(path, kStringType);
        if (s == nullptr || s->text.empty())
            return nullptr;
        return reinterpret_cast<CFURLRef>(static_cast<CFObject*>(new URLObject(s->text, isDirectory != 0)));
    }

    CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle)
    {
        auto* u = as<URLObject>(url, kURLType);
        return u == nullptr ? nullptr
                            : CFStringCreateWithCString(nullptr, u->path.c_str(), kCFStringEncodingUTF8);
    }

    CFTypeID CFBundleGetTypeID(void)
    {
        return kBundleType;
    }

    CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef url)
    {
        auto* u = as<URLObject>(url, kURLType);
        std::error_code ec;
        // The error_code overload reports an inaccessible path as false instead of throwing
        // through this C interface.
        if (u == nullptr || !std::filesystem::is_directory(u->path, ec))
            return nullptr;
        return reinterpret_cast<CFBundleRef>(static_cast<CFObject*>(new BundleObject(u->path)));
    }

    Boolean CFBundleLoadExecutable(CFBundleRef bundle)
    {
        auto* b = as<BundleObject>(bundle, kBundleType);
        if (b == nullptr)
            return 0;
        if (b->handle != nullptr)
            return 1;
        std::filesystem::path folder(b->path);
        // A trailing slash leaves the last part empty, so it is dropped first: /x/Foo.component/
        // becomes /x/Foo.component, whose stem gives /x/Foo.component/Foo.so.
        if (!folder.has_filename())
            folder = folder.parent_path();
        const std::filesystem::path executable = folder / (folder.stem().string() + ".so");
        // RTLD_NOW makes unresolved functions fail here and not at their first call; RTLD_LOCAL
        // keeps the symbols of separately loaded bundles apart.
        b->handle = dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
        return b->handle != nullptr;
    }

    Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle)
    {
        auto* b = as<BundleObject>(bundle, kBundleType);
        return b != nullptr && b->handle != nullptr;
    }

    void CFBundleUnloadExecutable(CFBundleRef bundle)
    {
        auto* b = as<BundleObject>(bundle, kBundleType);
        if (b != nullptr && b->handle != nullptr)
        {
            dlclose(b->handle);
            // Cleared so that the destructor does not close it again and a later load can open it
            // anew.
            b->handle = nullptr;
        }
    }

    void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef name)
    {
        auto* b = as<BundleObject>(bundle, kBundleType);
        auto* s = as<StringObject>(name, kStringType);
        if (b == nullptr || s == nullptr || b->handle == nullptr)
            return nullptr;
        return dlsym(b->handle, s->text.c_str());
    }

    CFBundleRef CFBundleGetMainBundle(void)
    {
        const std::lock_guard<std::mutex> guard(gMainLock);
        if (gMainBundle == nullptr)
        {
            gMainBundle = new BundleObject(std::filesystem::current_path().string());
            gMainBundle->immortal = true;
            --gLive; // lives for the process, like a constant
        }
        // Copied on every call, so an identifier set after the first use still reaches the
        // existing bundle once it is fetched again.
        gMainBundle->identifier = gMainIdentifier;
        return reinterpret_cast<CFBundleRef>(static_cast<CFObject*>(gMainBundle));
    }

    CFStringRef CFBundleGetIdentifier(CFBundleRef bundle)
    {
        auto* b = as<BundleObject>(bundle, kBundleType);
        if (b == nullptr || b->identifier.empty())
            return nullptr;
        // Handed out as a constant because the caller does not release the result of a Get
        // function; a fresh string would leak.
        return __CFStringMakeConstantString(b->identifier.c_str());
    }

    void QuorxSetMainBundleIdentifier(const char* identifier)
    {
        const std::lock_guard<std::mutex> guard(gMainLock);
        gMainIdentifier = identifier != nullptr ? identifier : "";
    }

    CFBundleRefNum CFBundleOpenBundleResourceMap(CFBundleRef bundle)
    {
        return bundle != nullptr ? 1 : -1;
    }

    void CFBundleCloseBundleResourceMap(CFBundleRef, CFBundleRefNum) {}

    namespace
    {
    std::atomic<ResFileRefNum> gCurrentResFile{0};
    }

    ResFileRefNum CurResFile(void)
    {
        return gCurrentResFile.load();
    }

    void UseResFile(ResFileRefNum refNum)
    {
        gCurrentResFile = refNum;
    }

    CFRunLoopRef CFRunLoopGetMain(void)
    {
        // Only the address matters, as a stable non-null handle; it is not a CFObject, so it must
        // not go to CFRetain or CFRelease. The source functions ignore the loop they are given and
        // share one list.
        static int mainLoop = 0;
        return reinterpret_cast<CFRunLoopRef>(&mainLoop);
    }

    CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef, CFIndex, CFRunLoopSourceContext* context)
    {
        if (context == nullptr)
            return nullptr;
        return reinterpret_cast<CFRunLoopSourceRef>(
            static_cast<CFObject*>(new RunLoopSourceObject(*context)));
    }

    void CFRunLoopAddSource(CFRunLoopRef, CFRunLoopSourceRef source, CFStringRef)
    {
        auto* s = as<RunLoopSourceObject>(source, kRunLoopSourceType);
        if (s == nullptr)
            return;
        const std::lock_guard<std::mutex> guard(gLoopLock);
        // Adding the same source twice keeps one entry and one reference, so a single removal is
        // enough.
        for (auto* existing : gSources)
            if (existing == s)
                return;
        CFRetain(source);
        gSources.push_back(s);
    }

    void CFRunLoopRemoveSource(CFRunLoopRef, CFRunLoopSourceRef source, CFStringRef)
    {
        RunLoopSourceObject* removed = nullptr;
        {
            const std::lock_guard<std::mutex> guard(gLoopLock);
            for (auto it = gSources.begin(); it != gSources.end(); ++it)
                if (static_cast<const void*>(*it) == static_cast<const void*>(source))
                {
                    removed = *it;
                    gSources.erase(it);
                    break;
                }
        }
        // Released after the lock is gone, since this may be the last reference and destruction
        // should not run under gLoopLock.
        if (removed != nullptr)
            CFRelease(static_cast<CFObject*>(removed));
    }

    SInt32 CFRunLoopRunInMode(CFStringRef, double seconds, Boolean)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Runs at least one pass, so a time of 0 still performs the listed sources once.
        do
        {
            // A source may remove itself (or others) while it performs: perform from a copy, each kept
            // alive for its call.
            std::vector<RunLoopSourceObject*> pass;
            {
                const std::lock_guard<std::mutex> guard(gLoopLock);
                for (auto* s : gSources)
                {
                    CFRetain(static_cast<CFObject*>(s));
                    pass.push_back(s);
                }
            }
            // The lock is not held here, so a perform callback can add or remove sources without
            // deadlock. Additions are picked up in the next pass, and a source removed in mid-pass
            // still gets its call in this one.
            for (auto* s : pass)
            {
                if (s->context.perform != nullptr)
                    s->context.perform(s->context.info);
                CFRelease(static_cast<CFObject*>(s));
            }
            // Keeps the loop from occupying a whole core; the price is a pause of at least a
            // millisecond between passes.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < end);
        return 3;
    }

    long QuorxCFLiveObjects(void)
    {
        return gLive.load();
    }
}
