// Marks a function that a host (or the operating system) calls directly.
//
// i686 GCC assumes a 16-byte aligned stack, but Win32 hosts only guarantee 4 bytes, so every
// entry a host calls realigns the stack; otherwise SSE spills crash inside real hosts.
#pragma once

#if defined(__i386__)
#define KESTRUM_HOST_ENTRY __attribute__((force_align_arg_pointer))
#else
#define KESTRUM_HOST_ENTRY
#endif
