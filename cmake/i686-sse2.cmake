# 32-bit x86 targets compute floating point in SSE2, as every 64-bit build
# does. GCC's default there is the x87 unit, whose extended precision is
# kept or dropped wherever the optimiser likes (C++ has no
# -fexcess-precision=standard in GCC 12), so the same BGL or FMC coordinate
# could come out one second off, or as 59'60" west instead of 180 east.
# SSE2 is in every x86 processor since 2001 and required by Windows 8.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
