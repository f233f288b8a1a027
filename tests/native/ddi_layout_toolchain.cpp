// The toolchain's side of the cross-check: the same list against the cross
// toolchain's own platform headers. winddi.h includes ddrawint.h and
// d3dnthal.h, which the toolchain package lacks; toolchain_shim/ supplies the
// few declarations winddi.h needs from them, and nothing is compared there.
#define Z9_TOOLCHAIN_SIDE 1
#include <windows.h>
#include <winddi.h>
#include <ntddvdeo.h>
#include <ddraw.h>
#include <ddrawi.h>

#include "ddi_layout.h"

// The toolchain's PD_ALL lacks the "|" before PD_BEZIERS and does not
// compile; it is compared as the union of its five flags.
#undef PD_ALL
#define PD_ALL (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_RESETSTYLE | PD_CLOSEFIGURE | PD_BEZIERS)

// Records the toolchain's headers do not describe: the kernel-mode
// DirectDraw records of ddrawint.h, and the board's private records.
#include "ddi_layout_lacks.h"

namespace z9layout {
namespace {
const Entry kEntries[] = {
#include "ddi_layout_list.inc"
};
}  // namespace

Table Toolchain() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }

}  // namespace z9layout
