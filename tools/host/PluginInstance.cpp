/*
 * Owns one effect record answered by a plug-in's entry. The constructor calls the entry through
 * the host callback and keeps the record only if it has the effect magic and a dispatcher;
 * otherwise it detaches the record from the host and throws. Every later call goes through live(),
 * which throws once close() has cleared the pointer. The destructor calls close(), which does
 * nothing once the pointer is cleared. Chunks are copied both ways, so callers only ever hold
 * copies.
 */
#include "host/PluginInstance.h"

#include <array>
#include <cstring>

#include "frame/DAEffectX.h"
#include "host/HostError.h"
#include "host/RecordText.h"

namespace kestrum::host {

using cli::hex32;

// Labels the entry for error messages as 'path': entryName, e.g. 'a.so': VSTPluginMain.
PluginInstance::PluginInstance(const PluginLibrary& library, HostCallback& host)
    : PluginInstance(library.entry(), "'" + library.path() + "': " + library.entryName(), host) {}

PluginInstance::PluginInstance(PluginEntryProc entry, const std::string& source, HostCallback& host) : host_(host) {
  if (entry == nullptr) {
    throw HostError(source + ": no entry to call");
  }
  AEffect* effect = host.createEffect(entry);
  if (effect == nullptr) {
    throw HostError(source + " answered no effect (this host answers audioMasterVersion with " +
                    std::to_string(host.versionAnswer()) + ")");
  }
  if (effect->magic != kEffectMagic) {
    // Not a record we can trust to close: leave it alone.
    host.detach(effect);
    throw HostError(source + " answered a record with magic " + hex32(effect->magic) + ", not " +
                    hex32(kEffectMagic));
  }
  // dispatch() and close() call the dispatcher without checking it, so a record without one is
  // refused here.
  if (effect->dispatcher == nullptr) {
    host.detach(effect);
    throw HostError(source + " answered a record without a dispatcher");
  }
  // This is set only after every check passes. When the constructor throws, no destructor runs, so
  // a refused record is handled only by the detach calls above.
  effect_ = effect;
}

PluginInstance::~PluginInstance() { close(); }

AEffect* PluginInstance::live() const {
  if (effect_ == nullptr) {
    throw HostError("the effect has been closed");
  }
  return effect_;
}

VstIntPtr PluginInstance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) const {
  AEffect* effect = live();
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

VstIntPtr PluginInstance::open() const { return dispatch(effOpen); }

// Unlike the other calls, this does not go through live(), so closing twice answers 0 instead of
// throwing. effect_ is cleared only after effClose returns, and the host drops the record last.
VstIntPtr PluginInstance::close() {
  if (effect_ == nullptr) {
    return 0;
  }
  AEffect* effect = effect_;
  const VstIntPtr answer = effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  effect_ = nullptr;
  host_.detach(effect);
  return answer;
}

float PluginInstance::parameter(VstInt32 index) const {
  AEffect* effect = live();
  if (effect->getParameter == nullptr) {
    throw HostError("the effect record has no getParameter");
  }
  return effect->getParameter(effect, index);
}

void PluginInstance::setParameter(VstInt32 index, float value) const {
  AEffect* effect = live();
  if (effect->setParameter == nullptr) {
    throw HostError("the effect record has no setParameter");
  }
  effect->setParameter(effect, index, value);
}

std::string PluginInstance::text(VstInt32 opcode, VstInt32 index, VstIntPtr value) const {
  // The buffer is zero-filled, so a plug-in that writes nothing answers an empty string. strnlen
  // caps the text at 256 characters when no NUL is written.
  std::array<char, kTextBufferSize> buffer{};
  dispatch(opcode, index, value, buffer.data());
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

std::string PluginInstance::parameterName(VstInt32 index) const { return text(effGetParamName, index); }
std::string PluginInstance::parameterLabel(VstInt32 index) const { return text(effGetParamLabel, index); }
std::string PluginInstance::parameterDisplay(VstInt32 index) const { return text(effGetParamDisplay, index); }

VstInt32 PluginInstance::program() const { return static_cast<VstInt32>(dispatch(effGetProgram)); }

// The program number travels in the value argument; index stays 0.
void PluginInstance::setProgram(VstInt32 index) const { dispatch(effSetProgram, 0, index); }

std::string PluginInstance::currentProgramName() const { return text(effGetProgramName); }

std::string PluginInstance::programName(VstInt32 index) const {
  std::array<char, kTextBufferSize> buffer{};
  // Category -1: the index counts across all categories.
  if (dispatch(effGetProgramNameIndexed, index, -1, buffer.data()) != 0) {
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
  }
  // As a fallback, this switches to the program to read its name and then back, so the effect ends
  // on the program it started with.
  const VstInt32 previous = program();
  setProgram(index);
  std::string name = currentProgramName();
  setProgram(previous);
  return name;
}

std::vector<std::uint8_t> PluginInstance::chunk(ChunkKind kind) const {
  void* data = nullptr;
  // The effect writes a pointer to its own memory into data and answers the size. A size of 0 or
  // less, or a null pointer, gives an empty vector; otherwise the bytes are copied at once.
  const VstIntPtr size = dispatch(effGetChunk, static_cast<VstInt32>(kind), 0, &data);
  if (size <= 0 || data == nullptr) {
    return {};
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

bool PluginInstance::setChunk(ChunkKind kind, const std::vector<std::uint8_t>& bytes) const {
  // effSetChunk hands over a writable pointer: a copy keeps the caller's bytes as they were,
  // whatever the effect does with them.
  std::vector<std::uint8_t> copy = bytes;
  // Any answer other than 1, including 0, counts as refused.
  return dispatch(effSetChunk, static_cast<VstInt32>(kind), static_cast<VstIntPtr>(copy.size()), copy.data()) == 1;
}

void PluginInstance::processReplacing(float** inputs, float** outputs, VstInt32 frames) const {
  AEffect* effect = live();
  if (effect->processReplacing == nullptr) {
    throw HostError("the effect record has no processReplacing");
  }
  effect->processReplacing(effect, inputs, outputs, frames);
}

void PluginInstance::process(float** inputs, float** outputs, VstInt32 frames) const {
  AEffect* effect = live();
  if (effect->process == nullptr) {
    throw HostError("the effect record has no process");
  }
  effect->process(effect, inputs, outputs, frames);
}

}  // namespace kestrum::host
