// Printers through the Windows print spooler: the local printers and printer connections, and raw
// jobs "Rimo" of data type RAW. Bitmap jobs go through GDI (printers_gdi.cpp).
#include "host/printers.h"

#include "host/command_table.h"
#include "host/os_error.h"
#include "host/wide_text_win32.h"

#include <windows.h>
#include <winspool.h>

namespace kuvel::host {

std::vector<std::string> listPrinters() {
  // Both local printers and printer connections are listed.
  constexpr DWORD which = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0, count = 0;
  ::EnumPrintersW(which, nullptr, 4, nullptr, 0, &needed, &count);
  // No bytes needed means there are no printers.
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!::EnumPrintersW(which, nullptr, 4, buffer.data(), needed, &needed, &count)) throwLastOsError();
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  std::vector<std::string> names;
  for (DWORD i = 0; i < count; ++i)
    if (auto name = narrow(printers[i].pPrinterName)) names.push_back(std::move(*name));
  return names;
}

void printRaw(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::wstring printerName = widen(name);
  HANDLE printer = nullptr;
  // OpenPrinterW takes a non-const name, so the wstring's mutable buffer is passed.
  if (!::OpenPrinterW(printerName.data(), &printer, nullptr)) {
    throw CommandError("yazıcı açılamadı (" + name + "): " + osErrorText(static_cast<int>(::GetLastError())));
  }
  // DOC_INFO_1W holds non-const strings, so the title and data type are writable arrays rather
  // than literals.
  wchar_t title[] = L"Rimo";
  wchar_t dataType[] = L"RAW";
  DOC_INFO_1W document{title, nullptr, dataType};
  if (!::StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&document))) {
    const std::string error = osErrorText(static_cast<int>(::GetLastError()));
    ::ClosePrinter(printer);
    throw CommandError("yazdırma başlatılamadı: " + error);
  }
  // On failure the page, document and printer are closed in reverse order before throwing.
  if (!::StartPagePrinter(printer)) {
    const std::string error = osErrorText(static_cast<int>(::GetLastError()));
    ::EndPagePrinter(printer);
    ::EndDocPrinter(printer);
    ::ClosePrinter(printer);
    throw CommandError("yazıcıya yazılamadı: " + error);
  }
  // One write of the whole stream; an empty job is a document with nothing written.
  DWORD written = 0;
  BOOL wrote = TRUE;
  DWORD error = 0;
  // With no bytes there is no write call, wrote stays TRUE and written equals 0, so an empty job
  // succeeds.
  if (!bytes.empty()) {
    wrote = ::WritePrinter(printer, const_cast<std::uint8_t*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written);
    // Read right after the write, before the closing calls can overwrite it.
    error = ::GetLastError();
  }
  ::EndPagePrinter(printer);
  ::EndDocPrinter(printer);
  ::ClosePrinter(printer);
  // A short write counts as a failure, just like a failed one.
  if (!wrote || written != bytes.size()) throw CommandError("yazıcıya yazılamadı: " + osErrorText(static_cast<int>(error)));
}

} // namespace kuvel::host
