// Everything a form's code needs from the component layer.
#pragma once

#include "vcl/application.h"
#include "vcl/color.h"
#include "vcl/controls.h"
#include "vcl/exception.h"
#include "vcl/form.h"
#include "vcl/keyboard.h"
#include "vcl/rtl.h"
#include "vcl/timer.h"
