// Any text as a store's slip template: parsed or refused with TemplateError, never a crash. A valid
// template is rendered against a record with lists, nested objects and hostile values, and encoded.
#include "printing/escpos.h"
#include "printing/template_render.h"

#include <boost/json/parse.hpp>

#include <cstdint>
#include <string_view>

using namespace kuvel::printing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const boost::json::value record = boost::json::parse(R"({
    "displayNumber": 142, "total": 36000, "qty": 0.5, "at": "2026-10-23T09:30:00Z", "empty": "", "none": null,
    "note": "a || b\n@qr {{x}}\u001b@", "z": {"no": 12, "device": -150000},
    "items": [{"name": "Ayran", "modifiers": ["Buzlu", "Büyük"], "total": 6000}, {"name": "Çay", "modifiers": []}, 3, "x"]})");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const SlipTemplate slip = parseTemplate(text);
    encodeEscPos(renderTemplate(slip, record), {});
  } catch (const TemplateError&) {
  }
  return 0;
}
