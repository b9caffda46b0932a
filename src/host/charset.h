#pragma once
// Text bodies in the charset a content type names (UTF-8 when it names none).
#include <optional>
#include <string>

namespace kuvel::host {

// The charset parameter of a content type, empty when there is none.
std::string charsetOf(const std::string& contentType);

// The body as UTF-8 text, or nothing when it is not valid in its charset or the charset is unknown.
std::optional<std::string> decodeText(const std::string& bytes, const std::string& contentType);

// UTF-8 text in the content type's charset; throws CommandError when the charset is unknown or
// cannot hold a character of the text.
std::string encodeText(const std::string& utf8, const std::string& contentType);

} // namespace kuvel::host
