/*
 * Prints one or two fiscal PNG pictures in order through a self-owning FiscalPrintJob.
 * printFiscalImages creates the job and calls next(); each successful print moves on through a
 * callback holding a shared_ptr to the job, which keeps it alive while an answer is pending. A
 * picture goes to the local target's picture printing when it has one, otherwise as raster bytes
 * to the local printer, otherwise to the hub. The first error ends the chain.
 */
#include "printing/fiscal_images.h"

#include "base/base64.h"
#include "printing/png.h"
#include "printing/print_error.h"

#include <vector>

namespace kuvel::printing {
namespace {

RgbaImage decodePicture(std::string_view text) {
  // The header is cut up to its first comma. Without a comma, npos + 1 wraps to 0 and nothing is
  // removed.
  if (text.starts_with("data:")) text.remove_prefix(std::min(text.size(), text.find(',') + 1));
  const auto png = base64Decode(text);
  if (!png) throw PrintError("PNG değil");
  return decodePng(*png);
}

std::string_view labelOf(std::size_t index) { return index == 0 ? "Satış belgesi (müşteri)" : "Banka işyeri nüshası"; }

// One picture after the other; the chain keeps itself alive until the last answer.
class FiscalPrintJob : public std::enable_shared_from_this<FiscalPrintJob> {
public:
  FiscalPrintJob(const FiscalDocument& document, FiscalImageDestinations to, PrintDone done)
      : transactionId_(document.transactionId), widthMm_(document.widthMm), to_(std::move(to)), done_(std::move(done)) {
    pictures_.push_back(document.customerPng);
    if (document.merchantPng) pictures_.push_back(*document.merchantPng);
  }

  void next() {
    // Decoding errors are reported here, while print errors arrive through continueAfter or the
    // hub callback.
    if (index_ == pictures_.size()) return done_(std::nullopt);
    try {
      printPicture(decodePicture(pictures_[index_]));
    } catch (const PrintError& e) {
      done_(std::string(e.what()));
    }
  }

private:
  PrintDone continueAfter() {
    // An error stops the chain without advancing index_.
    return [self = shared_from_this()](std::optional<std::string> error) {
      if (error) return self->done_(std::move(error));
      ++self->index_;
      self->next();
    };
  }

  void printPicture(const RgbaImage& picture) {
    if (to_.local && to_.local->printPicture) return to_.local->printPicture(picture, continueAfter());
    // A local target prints at its own paper width; only the hub path uses the document's width.
    const int paperMm = to_.local ? to_.local->paperWidthMm : widthMm_;
    Bytes bytes = rasterImage(picture, {dotsForPaper(paperMm)});
    if (to_.local) return to_.local->printer->send(std::move(bytes), continueAfter());
    if (!to_.hub) return done_(std::string("Yazıcı yok: yazarkasa belgesi basılamadı."));
    // The key is transactionId:index, so each picture gets its own key, and a repeat of the same
    // transaction reuses the same keys.
    const RawJob job{fiscalImageJobKey(transactionId_, index_), std::string(labelOf(index_)), to_.printerId};
    to_.hub->post("/v1/print/raw", rawPrintRequest(bytes, job), [self = shared_from_this()](std::optional<HubAnswer> answer) {
      if (!answer) return self->done_(std::string("Mağaza sunucusuna ulaşılamadı: yazarkasa belgesi basılamadı."));
      // A non-200 answer ends the chain, with the body's message when that is a non-empty string.
      if (answer->status != 200) {
        const auto* body = answer->body.if_object();
        const auto* message = body ? body->if_contains("message") : nullptr;
        const bool given = message && message->is_string() && !message->get_string().empty();
        return self->done_(given ? std::string(message->get_string()) : std::string("Yazarkasa belgesi basılamadı."));
      }
      self->continueAfter()(std::nullopt);
    });
  }

  std::string transactionId_;
  int widthMm_;
  FiscalImageDestinations to_;
  PrintDone done_;
  std::vector<std::string> pictures_;
  std::size_t index_ = 0;
};

} // namespace

void printFiscalImages(const FiscalDocument& document, const FiscalImageDestinations& to, PrintDone done) {
  std::make_shared<FiscalPrintJob>(document, to, std::move(done))->next();
}

} // namespace kuvel::printing
