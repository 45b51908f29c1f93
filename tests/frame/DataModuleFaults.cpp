/*
 * Test-build factories for the instance and library data modules, steered by the one-shot flags in
 * TDataModuleFaults. Each call takes its flag with exchange, which reads and resets it in one
 * step, so a fault set by a test affects only the next creation and every later one builds the
 * real module again. A fault either throws or hands back a module whose EffectProcessor is null.
 */
#include "tests/frame/DataModuleFaults.h"

#include <memory>
#include <new>

#include "common/PluginError.h"
#include "effect/EffDataModule.h"
#include "effect/EffParams.h"

std::atomic<TDataModuleFaults::TInstanceFault> TDataModuleFaults::NextInstance{TInstanceFault::None};
std::atomic<bool> TDataModuleFaults::NextLibraryThrows{false};
std::atomic<int> TDataModuleFaults::ReleasedWithoutProcessor{0};

namespace {

class TWithoutProcessor : public TEffParameters {
 public:
  // Counts its own destruction so a test can see that a failed creation released the module
  // exactly once.
  ~TWithoutProcessor() override { ++TDataModuleFaults::ReleasedWithoutProcessor; }
  TVSTEffect* EffectProcessor() override { return nullptr; }
};

}  // namespace

std::unique_ptr<TVSTDataModule> CreateInstanceDataModule() {
  using TFault = TDataModuleFaults::TInstanceFault;
  switch (TDataModuleFaults::NextInstance.exchange(TFault::None)) {
    case TFault::Throws:
      throw EPluginError("no params");
    case TFault::OutOfMemory:
      throw std::bad_alloc();
    case TFault::NoProcessor:
      return std::make_unique<TWithoutProcessor>();
    case TFault::None:
      break;
  }
  return std::make_unique<TEffParameters>();
}

std::unique_ptr<TLibraryDataModule> CreateLibraryDataModule() {
  if (TDataModuleFaults::NextLibraryThrows.exchange(false)) throw EPluginError("no skin");
  return std::make_unique<TEffectDataModule>();
}
