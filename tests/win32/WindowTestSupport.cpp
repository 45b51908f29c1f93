#include "tests/win32/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace kestrum::window_test {

void Pump(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(5);
  } while (GetTickCount() - start < milliseconds);
}

// Wine starts a Unix program without a process handle to wait on, and with leftovers as its
// thread handle, which must never be closed (it may be one of this thread's own handles, its
// desktop's for one). A marker file the shell writes after xdotool tells the end instead.
void RunXdotool(const std::string& arguments, const std::function<void()>& pump) {
  static int calls = 0;
  const std::string marker =
      "/tmp/kestrum-xdotool-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++calls);
  const std::string markerPath = "Z:" + marker;
  DeleteFileA(markerPath.c_str());  // left by a run that died
  std::string command = "/bin/sh -c \"/usr/bin/xdotool " + arguments + "; touch " + marker + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
      << "cannot start xdotool (run scripts/setup): " << GetLastError();
  if (process.hProcess != nullptr) {  // a Windows-made process after all
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  const auto end = GetTickCount() + 20000;
  while (GetFileAttributesA(markerPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
    ASSERT_TRUE(static_cast<int32_t>(end - GetTickCount()) > 0) << "xdotool " << arguments << " did not finish";
    if (pump)
      pump();
    else
      Pump(10);
  }
  DeleteFileA(markerPath.c_str());
}

std::vector<uint32_t> CaptureScreen(int32_t left, int32_t top, int32_t width, int32_t height) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY);
  GdiFlush();
  std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + width * height);
  for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

void SaveBmp(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, const char* path) {
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = width;
  header.biHeight = -height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(header);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size() * 4);
  if (FILE* out = std::fopen(path, "wb")) {
    std::fwrite(&file, sizeof(file), 1, out);
    std::fwrite(&header, sizeof(header), 1, out);
    std::fwrite(pixels.data(), 4, pixels.size(), out);
    std::fclose(out);
  }
}

}  // namespace kestrum::window_test
