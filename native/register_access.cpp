// The register-access routines of the native image. On x86 NT the board's
// apertures are mapped into the address space by the miniport, so each
// routine is a plain volatile access of the given width; the buffer forms
// move Count items between consecutive addresses and the caller's buffer.
#include "ddi/bus.h"

extern "C" {
UCHAR READ_REGISTER_UCHAR(volatile UCHAR* Register) { return *Register; }
USHORT READ_REGISTER_USHORT(volatile USHORT* Register) { return *Register; }
ULONG READ_REGISTER_ULONG(volatile ULONG* Register) { return *Register; }
void WRITE_REGISTER_UCHAR(volatile UCHAR* Register, UCHAR Value) { *Register = Value; }
void WRITE_REGISTER_USHORT(volatile USHORT* Register, USHORT Value) { *Register = Value; }
void WRITE_REGISTER_ULONG(volatile ULONG* Register, ULONG Value) { *Register = Value; }

void READ_REGISTER_BUFFER_UCHAR(volatile UCHAR* Register, UCHAR* Buffer, ULONG Count) {
  for (ULONG i = 0; i < Count; ++i) Buffer[i] = Register[i];
}
void READ_REGISTER_BUFFER_USHORT(volatile USHORT* Register, USHORT* Buffer, ULONG Count) {
  for (ULONG i = 0; i < Count; ++i) Buffer[i] = Register[i];
}
void READ_REGISTER_BUFFER_ULONG(volatile ULONG* Register, ULONG* Buffer, ULONG Count) {
  for (ULONG i = 0; i < Count; ++i) Buffer[i] = Register[i];
}
void WRITE_REGISTER_BUFFER_UCHAR(volatile UCHAR* Register, const UCHAR* Buffer, ULONG Count) {
  for (ULONG i = 0; i < Count; ++i) Register[i] = Buffer[i];
}
void WRITE_REGISTER_BUFFER_USHORT(volatile USHORT* Register, const USHORT* Buffer, ULONG Count) {
  for (ULONG i = 0; i < Count; ++i) Register[i] = Buffer[i];
}
void WRITE_REGISTER_BUFFER_ULONG(volatile ULONG* Register, const ULONG* Buffer, ULONG Count) {
  for (ULONG i = 0; i < Count; ++i) Register[i] = Buffer[i];
}
}
