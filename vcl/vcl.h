// Everything a form's code needs from the component layer.
//
// One thread only: the component layer, its forms, timers and message boxes are used from
// the GUI thread, the thread that made the program's one TApplication, and from no other.
// Nothing in it locks. Debug builds check it at every property write, handler, form and box
// (CheckGuiThread) and end the program with a message when another thread comes in.
#pragma once

#include "vcl/application.h"
#include "vcl/color.h"
#include "vcl/controls.h"
#include "vcl/exception.h"
#include "vcl/form.h"
#include "vcl/keyboard.h"
#include "vcl/rtl.h"
#include "vcl/timer.h"
