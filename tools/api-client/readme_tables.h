#pragma once
// The method and topic tables of src/api/README.md, checked against the screen API's description.
#include "api/screen_api.h"

#include <string>
#include <vector>

namespace kuvel::tools {

// What does not agree: a method or topic one side names and the other does not, or a param the
// description has and the method's row does not mention (rows that refer to another, "as …", are
// not read for params).
std::vector<std::string> readmeProblems(const api::ScreenApi& api, const std::string& readme);

} // namespace kuvel::tools
