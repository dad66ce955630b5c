#pragma once
// Test helpers: PNM pictures made in the test, JPEG files made from them
// with libjpeg-turbo's own cjpeg, and reference decodes with its djpeg.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace jpeg_tools {

struct TPnm {
  int Width = 0;
  int Height = 0;
  int Channels = 0;  // 1 (PGM) or 3 (PPM, RGB)
  std::vector<uint8_t> Pixels;
};

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads a binary P5/P6 file with maxval 255; Width 0 on failure.
inline TPnm ReadPnm(const std::string& path) {
  TPnm p;
  const std::vector<uint8_t> bytes = ReadFile(path);
  size_t pos = 0;
  auto token = [&]() {
    std::string t;
    while (pos < bytes.size() && std::isspace(bytes[pos])) ++pos;
    while (pos < bytes.size() && !std::isspace(bytes[pos])) t += char(bytes[pos++]);
    return t;
  };
  const std::string magic = token();
  if (magic != "P5" && magic != "P6") return p;
  const int w = std::atoi(token().c_str()), h = std::atoi(token().c_str());
  const int maxval = std::atoi(token().c_str());
  ++pos;  // the single whitespace after maxval
  const int ch = magic == "P5" ? 1 : 3;
  if (maxval != 255 || bytes.size() < pos + size_t(w) * h * ch) return p;
  p.Width = w;
  p.Height = h;
  p.Channels = ch;
  p.Pixels.assign(bytes.begin() + long(pos), bytes.begin() + long(pos + size_t(w) * h * ch));
  return p;
}

inline void WritePnm(const std::string& path, const TPnm& p) {
  std::ostringstream head;
  head << (p.Channels == 1 ? "P5" : "P6") << "\n" << p.Width << " " << p.Height << "\n255\n";
  const std::string h = head.str();
  std::vector<uint8_t> bytes(h.begin(), h.end());
  bytes.insert(bytes.end(), p.Pixels.begin(), p.Pixels.end());
  WriteFile(path, bytes);
}

// A colourful RGB (or grey) test picture with edges and gradients.
inline TPnm Pattern(int w, int h, int channels) {
  TPnm p{w, h, channels, std::vector<uint8_t>(size_t(w) * h * channels)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p.Pixels[(size_t(y) * w + x) * channels];
      const uint8_t v[3] = {uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)),
                            uint8_t(((x / 5 + y / 3) % 2) ? 230 : 20)};
      if (channels == 1) px[0] = uint8_t((v[0] + v[1] + v[2]) / 3);
      else
        for (int c = 0; c < 3; ++c) px[c] = v[c];
    }
  return p;
}

inline int Run(const std::string& command) { return std::system(command.c_str()); }

// Makes `name` in the test's temporary folder with cjpeg from a pattern;
// answers its path (empty when cjpeg failed).
inline std::string MakeJpeg(const std::string& name, int w, int h, int channels,
                            const std::string& cjpegOptions) {
  const std::string dir = TempDir();
  const std::string pnm = dir + name + (channels == 1 ? ".pgm" : ".ppm");
  WritePnm(pnm, Pattern(w, h, channels));
  const std::string jpg = dir + name;
  if (Run("cjpeg " + cjpegOptions + " -outfile '" + jpg + "' '" + pnm + "'") != 0) return "";
  return jpg;
}

// djpeg's decode of `jpg` as PNM (with extra options), written into the
// test's temporary folder; Width 0 on failure.
inline TPnm Djpeg(const std::string& jpg, const std::string& options) {
  const std::string out = TempDir() + jpg.substr(jpg.rfind('/') + 1) + ".ref.pnm";
  std::remove(out.c_str());
  Run("djpeg -pnm " + options + " -outfile '" + out + "' '" + jpg + "' 2>/dev/null");
  return ReadPnm(out);
}

inline size_t FindMarker(const std::vector<uint8_t>& jpg, uint8_t marker, size_t from = 0) {
  for (size_t i = from; i + 1 < jpg.size(); ++i)
    if (jpg[i] == 0xFF && jpg[i + 1] == marker) return i;
  return jpg.size();
}

// Writes height and width into the frame header (baseline or progressive).
inline std::vector<uint8_t> WithSize(std::vector<uint8_t> jpg, uint16_t width, uint16_t height) {
  size_t sof = FindMarker(jpg, 0xC0);
  if (sof == jpg.size()) sof = FindMarker(jpg, 0xC2);
  EXPECT_LT(sof + 9, jpg.size());
  if (sof + 9 >= jpg.size()) return jpg;
  jpg[sof + 5] = uint8_t(height >> 8);
  jpg[sof + 6] = uint8_t(height);
  jpg[sof + 7] = uint8_t(width >> 8);
  jpg[sof + 8] = uint8_t(width);
  return jpg;
}

// A progressive picture whose last scan (with the tables just before it)
// comes `copies` times more: each copy is a pass over the whole picture.
inline std::vector<uint8_t> WithRepeatedScan(const std::vector<uint8_t>& jpg, int copies) {
  size_t lastScan = jpg.size(), previousScan = 0;
  for (size_t at = FindMarker(jpg, 0xDA); at < jpg.size(); at = FindMarker(jpg, 0xDA, at + 2)) {
    previousScan = lastScan == jpg.size() ? 0 : lastScan;
    lastScan = at;
  }
  size_t start = lastScan;
  for (size_t at = FindMarker(jpg, 0xC4, previousScan); at < lastScan;
       at = FindMarker(jpg, 0xC4, at + 2))
    start = at;
  const size_t end = jpg.size() - 2;  // the end-of-image marker
  std::vector<uint8_t> out(jpg.begin(), jpg.begin() + long(end));
  for (int i = 0; i < copies; ++i)
    out.insert(out.end(), jpg.begin() + long(start), jpg.begin() + long(end));
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

}  // namespace jpeg_tools
