// ControlMapHandler: receives the smoothed parameter values of the control-map client.
#pragma once

class ControlMapHandler
{
  public:
    virtual void handleControl(int id, float value) = 0;

  protected:
    ~ControlMapHandler() = default;
};
