#include "shell/resources.h"

namespace kuvel::shell {

const Resource* findResource(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  while (path.starts_with('/')) path.remove_prefix(1);
  if (path.empty()) path = "index.html";
  for (const auto& resource : resources()) {
    if (resource.path == path) return &resource;
  }
  return nullptr;
}

bool isEmbeddedScreen(std::string_view uri) {
  constexpr std::string_view origin = "kuvel://app";
  if (!uri.starts_with(origin)) return false;
  const auto rest = uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

} // namespace kuvel::shell
