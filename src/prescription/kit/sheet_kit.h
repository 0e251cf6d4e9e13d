#pragma once

// The whole kit a design composes its printable sheets from. A sheet is printed material: it
// is always laid out left to right, and its parts paint the same on screen and in the capture
// for the PDF.

#include "prescription/kit/letterhead.h"
#include "prescription/kit/paper_text.h"
#include "prescription/kit/prescription_sheet.h"
#include "prescription/kit/rx_area.h"
#include "prescription/kit/sheet_inputs.h"
#include "prescription/kit/sheet_parts.h"
