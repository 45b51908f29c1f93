#include "gui/VSTParameterSource.h"

#include "common/Locale.h"

// ---------------------------------------------------------------------------------------------
// TVSTParameterHostProxy

TVSTParameterHostProxy::~TVSTParameterHostProxy() {
  if (TVSTParameterHost* host = Host()) host->NotifyHost().Unregister(this);
}

// Window's thread.
void TVSTParameterHostProxy::SetHost(TVSTParameterHost* host) {
  TVSTParameterHost* old = Host();
  if (host == old) return;
  if (old) {
    old->NotifyHost().Unregister(this);
    FHost = nullptr;
  }
  if (host) {
    host->NotifyHost().Register(this, [this](void*, TGraphicNotifyEventType ev, int32_t) {
      if (ev != gneDisposing) return;  // rate and block size are no business of the editor
      // Its hub is being torn down: forget it without unregistering.
      FHost = nullptr;
      FNotifyHost.Notify(gneHostChanged, 0);
    });
    FHost = host;
  }
  FNotifyHost.Notify(gneHostChanged, 0);
}

// ---------------------------------------------------------------------------------------------
// TVSTParameterSource

TVSTParameterSource::~TVSTParameterSource() {
  if (TVSTParameter* param = FParam.exchange(nullptr)) param->NotifyHost().Unregister(this);
  if (FProxy) FProxy->NotifyHost().Unregister(this);
}

void TVSTParameterSource::SetProxy(TVSTParameterHostProxy* proxy) {
  if (proxy == FProxy) return;
  if (FProxy) {
    FProxy->NotifyHost().Unregister(this);
    FProxy = nullptr;
  }
  if (proxy) {
    proxy->NotifyHost().Register(this, [this](void*, TGraphicNotifyEventType ev, int32_t) { OnProxyEvent(ev); });
    FProxy = proxy;
  }
  Rebind();
}

void TVSTParameterSource::SetVSTParamName(const std::string& name) {
  // Names are matched without regard to case, so such a change binds the same parameter.
  const bool same = SameTextIgnoringCase(name, FName);
  FName = name;
  if (!same) Rebind();
}

void TVSTParameterSource::Rebind() {
  bool changed = false;
  if (TVSTParameter* old = FParam.exchange(nullptr)) {
    old->NotifyHost().Unregister(this);
    changed = true;
  }
  TVSTParameterHost* host = FProxy ? FProxy->Host() : nullptr;
  if (!FName.empty() && host) {
    if (TVSTParameter* param = host->Parameters.ParamByName(FName)) {
      param->NotifyHost().Register(this, [this](void*, TGraphicNotifyEventType ev, int32_t par1) { OnParamEvent(ev, par1); });
      FParam = param;
      changed = true;
    }
  }
  if (changed) FNotifyHost.Notify(gneParamSourceChanged, 0);
}

void TVSTParameterSource::OnProxyEvent(TGraphicNotifyEventType ev) {
  if (ev == gneDisposing) {
    FProxy = nullptr;  // its hub is being torn down: no unregistering
    Rebind();
  } else if (ev == gneHostChanged) {
    Rebind();
  }
}

// Any thread: value changes arrive from the host's automation and audio threads too.
void TVSTParameterSource::OnParamEvent(TGraphicNotifyEventType ev, int32_t par1) {
  switch (ev) {
    case gneDisposing:
      FParam = nullptr;
      FNotifyHost.Notify(gneParamSourceChanged, 0);
      break;
    case gneParamNameChanged:
      // Keep naming the parameter we hold, so a later rebind finds it again.
      if (TVSTParameter* param = Param()) FName = param->Name();
      break;
    case gneParamRangeChanged:
    case gneParamChanged:
      if (!Loading()) FNotifyHost.Notify(ev, par1);
      break;
    default:
      break;
  }
}
