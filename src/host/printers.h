#pragma once
// The machine's printers through the platform's print system. Each call opens and closes what it
// uses, and answers once the job has been handed over; printing itself is the print system's.
#include "host/bitmap_pages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuvel::host {

std::vector<std::string> listPrinters();

// A raw job "Rimo": the bytes reach the printer unchanged.
void printRaw(const std::string& name, const std::vector<std::uint8_t>& bytes);

// A job "Rimo fiş" through the printer's own driver, one page per band.
void printImage(const std::string& name, const MonoBitmap& bitmap);

} // namespace kuvel::host
