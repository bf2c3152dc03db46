// IQuorPanelHost: what the editor's shell asks of the instrument beyond its bridges: saving the
// preferences the about window edits, and the preset tree's session update.
#pragma once

class IQuorPanelHost
{
  public:
    // Writes the global settings to the preferences file. GUI thread.
    virtual void WriteModularControlMidi() = 0;
    // The preset tree's periodic session work. GUI thread.
    virtual long UpdateSessionTree() = 0;

  protected:
    ~IQuorPanelHost() = default;
};
