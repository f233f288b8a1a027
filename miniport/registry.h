// Registry values the miniport keeps for the driver: the device's own values
// (written and read by name) and values under other keys (the processor
// description). Kept in memory and, when a file is named, saved after every
// write and loaded at start.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ddi/types.h"

namespace z9::miniport {

// The key that holds the device's own values.
inline const std::u16string kDeviceKey;
// Its values name a second processor by existing.
inline const std::u16string kSecondProcessorKey =
    u"\\Registry\\Machine\\Hardware\\Description\\System\\CentralProcessor\\1";
inline const std::u16string kProcessorSpeedValue = u"~MHz";

// A UTF-16 string from a caller, read up to its terminating zero but never
// past maxUnits code units; nullopt when there is no zero within them.
std::optional<std::u16string> ReadCallerString(const WCHAR* text, size_t maxUnits);

class Registry {
 public:
  using Data = std::vector<uint32_t>;

  // Loads the file when it exists; false with *error set when it is unreadable
  // or malformed. An empty path keeps everything in memory.
  bool Open(const std::string& path, std::string* error);

  const Data* Find(const std::u16string& key, const std::u16string& name) const;
  // Stores the value and saves the file; false when the file cannot be written.
  bool Write(const std::u16string& key, const std::u16string& name, Data data);
  void Erase(const std::u16string& key, const std::u16string& name);

 private:
  bool Save() const;
  std::string path_;
  std::map<std::u16string, std::map<std::u16string, Data>> values_;
};

}  // namespace z9::miniport
