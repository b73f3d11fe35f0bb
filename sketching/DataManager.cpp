#include "sketching/DataManager.h"

#include "core/nrbf/NrbfReader.h"
#include "core/nrbf/NrbfWriter.h"
#include "core/platform/Files.h"
#include "core/platform/Log.h"
#include "core/platform/Platform.h"

bool DataManager::Save(const FloatJagged3& obj, const std::string& name) {
  // The name only names the file; it must not choose the folder.
  if (!Files::IsPlainName(name)) {
    Log::Warning("Sketch library name refused: \"" + name + "\"");
    return false;
  }
  Platform* platform = Platform::Current();
  if (!platform) {
    Log::Warning("Sketch library not saved: no data folder");
    return false;
  }
  std::string path = platform->DataDir() + "/Resources/" + name + ".bytes";
  std::vector<uint8_t> bytes = NrbfWriter::Write(obj);
  if (!Files::WriteAtomic(path, bytes.data(), bytes.size())) {
    Log::Warning("Sketch library not saved: cannot write " + path);
    return false;
  }
  Log::Info("Stream end");
  return true;
}

std::optional<FloatJagged3> DataManager::load(const std::string& name) {
  Platform* platform = Platform::Current();
  if (!platform) return std::nullopt;
  std::optional<std::vector<uint8_t>> bytes = platform->LoadResource(name);
  if (!bytes) return std::nullopt;
  NrbfReadResult r = NrbfReader::Read(*bytes);
  if (!r) {
    Log::Warning("Resource " + name + " is not a sketch library: " + r.error + " at byte " + std::to_string(r.offset));
    return std::nullopt;
  }
  Log::Info("Stream end");
  return std::move(r.value);
}
