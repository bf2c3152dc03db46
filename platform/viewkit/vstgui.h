// Host view kit: everything the widgets and the editor use, in one include.
#pragma once

#include "aeffguieditor.h"
#include "cbitmap.h"
#include "cdrawcontext.h"
#include "cframe.h"
#include "coptionmenu.h"
#include "ctooltipsupport.h"
#include "cview.h"
#include "vstcontrols.h"
#include "vstguibase.h"
