#include "config/window/refusal_lines.h"

#include <cctype>
#include <cstddef>
#include <optional>
#include <utility>

namespace travon {
namespace {

// A name split before the number it ends with: "/dev/ttyS" and 12. Nothing for a name without
// one, or with a leading zero, which no run of numbers has.
struct Numbered {
  std::string Stem;
  unsigned long Number = 0;
};

std::optional<Numbered> Split(const std::string& name) {
  std::size_t start = name.size();
  while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1])) != 0) --start;
  const std::size_t digits = name.size() - start;
  if (digits == 0 || digits > 9 || (digits > 1 && name[start] == '0')) return std::nullopt;
  return Numbered{name.substr(0, start), std::stoul(name.substr(start))};
}

// Whether `next` follows `previous` in a run: the same stem, the next number.
bool Follows(const std::string& previous, const std::string& next) {
  const std::optional<Numbered> a = Split(previous), b = Split(next);
  return a && b && a->Stem == b->Stem && b->Number == a->Number + 1;
}

// The names joined by ", ", each run of three or more as "first bis last".
std::string NameList(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size();) {
    std::size_t last = i;
    while (last + 1 < names.size() && Follows(names[last], names[last + 1])) ++last;
    if (!text.empty()) text += ", ";
    if (last - i >= 2) {
      text += names[i] + " bis " + names[last];
      i = last + 1;
    } else {
      text += names[i];
      ++i;
    }
  }
  return text;
}

}  // namespace

std::vector<std::string> PermissionRefusalLines(const std::vector<PermissionRefusal>& refusals) {
  // The advices in the order they first come, each with its ports.
  std::vector<std::pair<std::string, std::vector<std::string>>> advices;
  for (const PermissionRefusal& refusal : refusals) {
    auto it = advices.begin();
    while (it != advices.end() && it->first != refusal.Advice) ++it;
    if (it == advices.end()) it = advices.insert(advices.end(), {refusal.Advice, {}});
    it->second.push_back(refusal.Port);
  }
  std::vector<std::string> lines;
  for (const auto& [advice, ports] : advices) {
    lines.push_back(std::string("Keine Berechtigung für die ") + (ports.size() == 1 ? "Schnittstelle " : "Schnittstellen ") +
                    NameList(ports) + ": " + advice + ".");
  }
  return lines;
}

}  // namespace travon
