#pragma once
// The built screens, compiled into the executable.
#include <span>
#include <string_view>

namespace kuvel::shell {

struct Resource {
  std::string_view path; // relative to the screens' root, "index.html", "assets/index.js"
  std::string_view mime;
  std::span<const unsigned char> bytes;
};

std::span<const Resource> resources();

// The resource a request path names: "", "/" and "/index.html" name index.html; a query or
// fragment is ignored. Null when there is none.
const Resource* findResource(std::string_view requestPath);

} // namespace kuvel::shell
