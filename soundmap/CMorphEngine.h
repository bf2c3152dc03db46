// CMorphEngine: the blend of program records, parameter by parameter, through the sound-map
// interface.
#pragma once

#include "ISoundMapSupport.h"

class CMorphEngine
{
  public:
    explicit CMorphEngine(ISoundMapSupport* s);

    // Blends the n records into out with the given weights, over every id of the parameter walk;
    // fields the walk does not reach keep their values. Records of weight 0 are never read (they
    // may be null). With no weight above 0 nothing is blended and out stays as it was.
    void morph(ParamProgramme* out, ParamProgramme** records, const float* weights, int n);

  private:
    ISoundMapSupport* mSupport;
};
