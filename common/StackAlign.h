// Marks a function that is entered from code we do not compile: a host's call into the
// plug-in, the operating system's loader, or the audio path's top where a thread of unknown
// origin arrives.
//
// i686 GCC assumes a 16-byte aligned stack, but Win32 hosts and thread starts only guarantee 4
// bytes, so such entries realign it; otherwise SSE spills crash inside real hosts.
#pragma once

#if defined(__i386__)
#define KESTRUM_REALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define KESTRUM_REALIGN_STACK
#endif
