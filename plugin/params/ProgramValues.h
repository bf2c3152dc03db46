// Read-only view of a program's stored parameter values, by parameter id.
#pragma once

namespace quorx::params
{

// The display texts and two long names depend on stored values (the value shown, and a sync switch,
// the chorus type, ...). The caller hands them in through this view so the library keeps no state:
// read(context, id) returns the stored value of id, 0 for ids without a slot.
struct ProgramValues
{
    using ReadFn = float (*)(const void* context, int id);

    ReadFn read = nullptr;
    const void* context = nullptr;

    float operator()(int id) const { return read ? read(context, id) : 0.0f; }
};

} // namespace quorx::params
