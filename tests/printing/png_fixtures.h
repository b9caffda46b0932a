#pragma once
// PNG files for the decoder's tests: made by ImageMagick in a temporary folder, or written here
// byte by byte where a file must be damaged in one exact way.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kuvel::printing::test {

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kuvel-printing-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

// Runs `convert ARGS FORMATFILE` and answers the file's bytes (empty when convert failed).
inline std::vector<std::uint8_t> magick(const TempFolder& folder, const std::string& args, const std::string& name, const std::string& format = "") {
  const auto file = folder.path() / name;
  if (std::system(("convert " + args + " '" + format + file.string() + "' 2>/dev/null").c_str()) != 0) return {};
  return readFile(file);
}

// ImageMagick's own reading of a PNG: 8-bit RGBA samples.
inline std::vector<std::uint8_t> magickRgba(const TempFolder& folder, const std::vector<std::uint8_t>& png) {
  const auto in = folder.path() / "in.png", out = folder.path() / "out.rgba";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  if (std::system(("convert '" + in.string() + "' -depth 8 'rgba:" + out.string() + "'").c_str()) != 0) return {};
  return readFile(out);
}

inline void appendChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  png.insert(png.end(), {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), body.begin(), body.end());
  const auto crc = static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start)));
  png.insert(png.end(), {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8), std::uint8_t(crc)});
}

inline std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> out(size);
  compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  out.resize(size);
  return out;
}

// A PNG with the given header fields and `rows` (filter bytes included) as one IDAT chunk.
inline std::vector<std::uint8_t> handMadePng(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType,
                                             const std::vector<std::uint8_t>& rows, std::uint8_t interlace = 0) {
  std::vector<std::uint8_t> png{137, 80, 78, 71, 13, 10, 26, 10};
  appendChunk(png, "IHDR", {std::uint8_t(width >> 24), std::uint8_t(width >> 16), std::uint8_t(width >> 8), std::uint8_t(width),
                            std::uint8_t(height >> 24), std::uint8_t(height >> 16), std::uint8_t(height >> 8), std::uint8_t(height), depth,
                            colourType, 0, 0, interlace});
  appendChunk(png, "IDAT", deflated(rows));
  appendChunk(png, "IEND", {});
  return png;
}

} // namespace kuvel::printing::test
