// A window to hand effEditOpen as the parent, as a host would; null where there is no window system.
#pragma once

namespace kestrum::suite {

class ParentWindow {
 public:
  ParentWindow();
  ~ParentWindow();
  ParentWindow(const ParentWindow&) = delete;
  ParentWindow& operator=(const ParentWindow&) = delete;

  void* handle() const { return handle_; }

 private:
  void* handle_ = nullptr;
};

}  // namespace kestrum::suite
