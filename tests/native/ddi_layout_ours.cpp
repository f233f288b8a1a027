// The interface layer's side of the cross-check.
#include "ddi/bus.h"
#include "ddi/ddraw.h"
#include "ddi/video.h"
#include "ddi/winddi.h"
#include "ddi_layout.h"

namespace z9layout {
namespace {
const Entry kEntries[] = {
#include "ddi_layout_list.inc"
};
}  // namespace

Table InterfaceLayer() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }

}  // namespace z9layout
