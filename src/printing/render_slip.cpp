/*
 * Chooses a store's template, renders it with slip data into a PrintDoc, and either encodes that
 * doc as ESC/POS with a plain-text preview or hands it to printDocument.
 */
#include "printing/render_slip.h"

#include "printing/builtin_templates.h"
#include "printing/escpos.h"
#include "printing/layout.h"
#include "printing/template_render.h"

namespace kuvel::printing {

std::string_view slipTemplate(const StorePrinting& store, SlipType type) {
  const auto own = store.templates.find(type);
  // A template the store defines for this type takes precedence over the built-in one.
  return own != store.templates.end() ? std::string_view(own->second) : builtinTemplate(type);
}

PrintDoc renderSlip(const StorePrinting& store, SlipType type, const boost::json::value& data) {
  RenderOptions options;
  // An empty time zone is treated like none, leaving the RenderOptions default.
  if (store.timeZone && !store.timeZone->empty()) options.timeZone = *store.timeZone;
  return renderTemplate(slipTemplate(store, type), data, options);
}

SlipBytes renderSlipBytes(const StorePrinting& store, SlipType type, const boost::json::value& data, const PrinterTarget& target) {
  const PrintDoc doc = renderSlip(store, type, data);
  const int columns = columnsForPaper(target.paperWidthMm);
  return {encodeEscPos(doc, {columns, target.codepage, target.codepageNumber, 4, target.drawerPin}), previewText(doc, columns)};
}

void printTemplate(const PrinterTarget& target, const StorePrinting& store, SlipType type, const boost::json::value& data, PrintDone done) {
  PrintDoc doc;
  try {
    doc = renderSlip(store, type, data);
  } catch (const TemplateError& e) {
    // Only TemplateError is turned into a `done` call; the document is then not printed.
    return done(std::string(e.what()));
  }
  printDocument(target, doc, std::move(done));
}

} // namespace kuvel::printing
