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

// Where the window loads the screens from.
inline constexpr std::string_view kScreensAddress = "kuvel://app/index.html";

// Whether an address is one of the embedded screens (scheme "kuvel", host "app"), the only place
// the window may show and the only page whose bridge messages count.
bool isEmbeddedScreen(std::string_view uri);

} // namespace kuvel::shell
