// AParameterReceptor: what a widget showing a parameter offers the GUI bridge, which pushes values
// and highlights into it from whatever thread changed the parameter (the audio thread included).
#pragma once

class AParameterReceptor
{
  public:
    // Any thread: store the value and mark for repainting; never paint, never touch the widget tree.
    virtual void setParameter(int id, float value) = 0;
    virtual void setIntParameter(int id, int value) {}
    virtual void setHighlight(float level) = 0;

  protected:
    ~AParameterReceptor() = default;
};
