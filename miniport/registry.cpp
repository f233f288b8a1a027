/*
 * Keeps lists of 32-bit values in a two-level map, key then name, and mirrors the map in a text
 * file with one line per value. Open fills the map from the file through Decode; Write and Erase
 * change the map and then have Save rewrite the whole file through Encode. Open also sets the path
 * that Save uses, so without a non-empty path nothing reaches the disk. ReadCallerString works
 * apart from the map and bounds strings handed in by a caller.
 */
#include "registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace z9::miniport {
namespace {

// Printable ASCII other than the escape character stands as itself; every
// other code unit as \uXXXX, so keys and names never contain blanks.
std::string Encode(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c > 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(c));
      out += buffer;
    }
  }
  // An empty string still needs a visible field, or the next field on the line would be read in
  // its place.
  return out.empty() ? "-" : out;
}

std::optional<std::u16string> Decode(const std::string& text) {
  std::u16string out;
  if (text == "-") return out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
      continue;
    }
    if (i + 5 >= text.size()) return std::nullopt;
    if (text[i + 1] != 'u') return std::nullopt;
    unsigned value = 0;
    if (std::sscanf(text.substr(i + 2, 4).c_str(), "%4X", &value) != 1) return std::nullopt;
    out += static_cast<char16_t>(value);
    // Together with the loop's own step this passes all six characters of the escape.
    i += 5;
  }
  return out;
}

}  // namespace

std::optional<std::u16string> ReadCallerString(const WCHAR* text, size_t maxUnits) {
  if (!text) return std::nullopt;
  // The bound is tested before the read: with maxUnits 4, text[4] is never touched.
  for (size_t n = 0; n < maxUnits; ++n) {
    if (text[n] == 0) return std::u16string(text, n);
  }
  return std::nullopt;
}

bool Registry::Open(const std::string& path, std::string* error) {
  path_ = path;
  values_.clear();
  if (path.empty()) return true;
  std::ifstream in(path);
  if (!in) return true;  // a missing file is an empty registry
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string key, name;
    fields >> key >> name;
    auto k = Decode(key), n = Decode(name);
    Data data;
    std::string word;
    // Decode accepts empty text, so a line with just one field has to be caught by the name test.
    bool ok = k && n && !name.empty();
    while (ok && fields >> word) {
      // Parsed in 64 bits: unsigned long has 32 here, and strtoul would
      // take a too-large or negative number for 0xFFFFFFFF.
      char* end = nullptr;
      // strtoull reports overflow through errno but does not clear an earlier error.
      errno = 0;
      const unsigned long long value = std::strtoull(word.c_str(), &end, 16);
      ok = word[0] != '-' && end && *end == 0 && errno == 0 && value <= 0xFFFFFFFFull;
      data.push_back(static_cast<uint32_t>(value));
    }
    if (!ok || data.empty()) {
      if (error) *error = path + ":" + std::to_string(number) + ": malformed registry line";
      values_.clear();
      return false;
    }
    values_[*k][*n] = std::move(data);
  }
  return true;
}

// The pointer leads into the map, so it must not be kept across an Erase of that value or another
// Open.
const Registry::Data* Registry::Find(const std::u16string& key, const std::u16string& name) const {
  auto k = values_.find(key);
  if (k == values_.end()) return nullptr;
  auto v = k->second.find(name);
  return v == k->second.end() ? nullptr : &v->second;
}

bool Registry::Write(const std::u16string& key, const std::u16string& name, Data data) {
  std::map<std::u16string, Data>& names = values_[key];
  auto old = names.find(name);
  // The old data is copied before it is overwritten, so a failed save can restore it.
  std::optional<Data> previous;
  if (old != names.end()) previous = old->second;
  names[name] = std::move(data);
  if (Save()) return true;
  // A write that cannot be saved does not happen: the value stays as it was.
  if (previous) {
    names[name] = std::move(*previous);
  } else {
    names.erase(name);
  }
  return false;
}

void Registry::Erase(const std::u16string& key, const std::u16string& name) {
  auto k = values_.find(key);
  if (k != values_.end()) k->second.erase(name);
  Save();
}

bool Registry::Save() const {
  if (path_.empty()) return true;
  std::ofstream out(path_, std::ios::trunc);
  if (!out) return false;
  out << "# z9 miniport registry: key name dwords (hexadecimal)\n";
  for (const auto& [key, names] : values_) {
    for (const auto& [name, data] : names) {
      out << Encode(key) << ' ' << Encode(name);
      char buffer[12];
      for (uint32_t d : data) {
        std::snprintf(buffer, sizeof buffer, " %08X", unsigned(d));
        out << buffer;
      }
      out << '\n';
    }
  }
  return bool(out);
}

}  // namespace z9::miniport
