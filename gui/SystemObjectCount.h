// Live system objects the toolkit made and has not yet released, per kind, counted where the
// code makes and releases them, so tests can prove that nothing leaks (under Wine the system's
// own counts answer 0).
#pragma once

#include <atomic>
#include <cstdint>

// Display: a connection of ours to the X server (one per open editor natively).
enum class TSystemObjectKind { DeviceContext, Bitmap, Pen, Brush, Font, Region, Window, Timer, Display, Count };

class TSystemObjectCount {
 public:
  static int32_t Live(TSystemObjectKind kind) { return Counts()[Index(kind)].load(); }
  static void Made(TSystemObjectKind kind) { ++Counts()[Index(kind)]; }
  static void Deleted(TSystemObjectKind kind) { --Counts()[Index(kind)]; }

 private:
  static int Index(TSystemObjectKind kind) { return static_cast<int>(kind); }
  static std::atomic<int32_t>* Counts();
};
