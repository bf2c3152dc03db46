// Small helpers of the widget library: the GUI clock, rectangle union, the mouse pointer and colours.
#pragma once

#include "vstguibase.h"

#include <cstdint>

// Milliseconds of a monotonic clock; never wraps in the life of the process.
int64_t getTimeMillis();
// Tests replace the clock with a function of their own (null restores the monotonic one), so timed
// behaviour is checked without waiting.
using TimeMillisSource = int64_t (*)();
void setTimeMillisSource(TimeMillisSource source);

// r grows to hold other; an empty r becomes other, an empty other changes nothing.
void unionRect(CRect& r, CRect other);

// Hides and shows nest: each hide needs its own show. GUI thread.
void showMousePointer();
void hideMousePointer();
// How many hides are waiting for their show.
int getMousePointerHideCount();

CColor MakeCColor(int r, int g, int b, int a);
// h, s, l in 0..1; red in the lowest byte, then green, then blue.
int HSL2RGB(float h, float s, float l);
float Hue_2_RGB(float p, float q, float h);
