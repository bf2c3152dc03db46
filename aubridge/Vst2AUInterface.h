// What binds the product-independent unit to one product: its view class, bundle and codes.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

class Vst2AUInterface
{
  public:
    virtual ~Vst2AUInterface() = default;
    // Retained; the caller releases it.
    virtual CFStringRef getCocoaViewClassName() = 0;
    virtual const char* getVstBundleName() = 0;
    // Four-character codes, first character in the most significant byte.
    virtual OSType getSubType() = 0;
    virtual OSType getManufacturer() = 0;
};
