// Register-access routines. Every CPU access to a board register or to video
// memory goes through them: the register aperture, the command window and
// the tiled views are address ranges without backing memory that a device
// has registered, and these routines hand each access to that device. Any
// other address is plain memory.
//
// The buffer forms move Count items between consecutive addresses starting
// at Register and the caller's Buffer, as the x86 forms do.
#pragma once

#include "types.h"

extern "C" {
UCHAR READ_REGISTER_UCHAR(volatile UCHAR* Register);
USHORT READ_REGISTER_USHORT(volatile USHORT* Register);
ULONG READ_REGISTER_ULONG(volatile ULONG* Register);
void WRITE_REGISTER_UCHAR(volatile UCHAR* Register, UCHAR Value);
void WRITE_REGISTER_USHORT(volatile USHORT* Register, USHORT Value);
void WRITE_REGISTER_ULONG(volatile ULONG* Register, ULONG Value);

void READ_REGISTER_BUFFER_UCHAR(volatile UCHAR* Register, UCHAR* Buffer, ULONG Count);
void READ_REGISTER_BUFFER_USHORT(volatile USHORT* Register, USHORT* Buffer, ULONG Count);
void READ_REGISTER_BUFFER_ULONG(volatile ULONG* Register, ULONG* Buffer, ULONG Count);
void WRITE_REGISTER_BUFFER_UCHAR(volatile UCHAR* Register, const UCHAR* Buffer, ULONG Count);
void WRITE_REGISTER_BUFFER_USHORT(volatile USHORT* Register, const USHORT* Buffer, ULONG Count);
void WRITE_REGISTER_BUFFER_ULONG(volatile ULONG* Register, const ULONG* Buffer, ULONG Count);
}
