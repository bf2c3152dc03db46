// IQuorxEditHost: what an instrument may offer its editor beyond VstInstInterface.
#pragma once

#include <cstdint>

class IQuorxEditHost
{
  public:
    // Where the editor's view goes in the host's window; 0, 0 until a host sets it.
    virtual void getViewPosition(int64_t& x, int64_t& y) const = 0;

  protected:
    ~IQuorxEditHost() = default;
};
