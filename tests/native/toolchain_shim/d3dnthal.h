// Test-only stand-in for the kernel-mode Direct3D header that winddi.h
// includes and the toolchain package lacks; winddi.h needs nothing from it.
#pragma once
