// Parameter binding: the editor's controls never hold a parameter. A proxy stands for the
// plug-in's parameter host (attached after the window is built), and a source names one
// parameter, finds it through the proxy, and passes on what concerns the controls. Every link
// listens for gneDisposing, so nothing keeps a pointer to an object that is gone.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/GraphicNotifyHost.h"
#include "params/VSTParameterHost.h"

// Stands for the plug-in's parameter host; one per editor window.
class TVSTParameterHostProxy {
 public:
  TVSTParameterHostProxy() = default;
  // Leaves the host, then its sources hear gneDisposing.
  ~TVSTParameterHostProxy();
  TVSTParameterHostProxy(const TVSTParameterHostProxy&) = delete;
  TVSTParameterHostProxy& operator=(const TVSTParameterHostProxy&) = delete;

  TVSTParameterHost* Host() const { return FHost.load(); }
  // Unchanged: nothing. Otherwise broadcasts gneHostChanged (also when cleared).
  void SetHost(TVSTParameterHost* host);
  TGraphicNotifyHost& NotifyHost() { return FNotifyHost; }

 private:
  std::atomic<TVSTParameterHost*> FHost{nullptr};
  TGraphicNotifyHost FNotifyHost{this};
};

// Names one parameter and binds to it through its proxy; controls listen to the source.
class TVSTParameterSource {
 public:
  TVSTParameterSource() = default;
  // Leaves the parameter and the proxy, then its controls hear gneDisposing.
  ~TVSTParameterSource();
  TVSTParameterSource(const TVSTParameterSource&) = delete;
  TVSTParameterSource& operator=(const TVSTParameterSource&) = delete;

  TVSTParameterHostProxy* Proxy() const { return FProxy; }
  void SetProxy(TVSTParameterHostProxy* proxy);
  const std::string& VSTParamName() const { return FName; }
  // A change in letter case only stores the text; any other change rebinds.
  void SetVSTParamName(const std::string& name);
  // The bound parameter, or null. Any thread: a parameter's own events may be running on
  // another thread while the window's thread rebinds.
  TVSTParameter* Param() const { return FParam.load(); }
  // While the layout that made the source is still being built, parameter events are not
  // passed on.
  bool Loading() const { return FLoading.load(); }
  void SetLoading(bool loading) { FLoading = loading; }
  TGraphicNotifyHost& NotifyHost() { return FNotifyHost; }

  // Unbinds, then binds the parameter the name gives when the proxy has a host; broadcasts
  // gneParamSourceChanged when either happened.
  void Rebind();

 private:
  void OnProxyEvent(TGraphicNotifyEventType ev);
  void OnParamEvent(TGraphicNotifyEventType ev, int32_t par1);

  TVSTParameterHostProxy* FProxy = nullptr;
  std::atomic<TVSTParameter*> FParam{nullptr};
  std::string FName;
  std::atomic<bool> FLoading{false};
  TGraphicNotifyHost FNotifyHost{this};
};
