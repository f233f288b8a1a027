// ddi_layout_dump: the interface layer's table as the Linux build lays it
// out, for comparison with the native compiler's (ddi_crosscheck --dump).
#include "ddi_layout.h"

int main() {
  z9layout::Dump(z9layout::InterfaceLayer());
  return 0;
}
