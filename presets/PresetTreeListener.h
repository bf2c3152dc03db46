// PresetTreeListener: told when the list of banks, sub-banks or presets of the tree has changed.
#pragma once

class PresetTreeListener
{
  public:
    virtual void BankListChanged() = 0;
    virtual void SubBankListChanged() = 0;
    virtual void PresetListChanged() = 0;

  protected:
    ~PresetTreeListener() = default;
};
