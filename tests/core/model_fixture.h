/*
 * Gives model-file tests helpers over a per-test TempFolder: paths inside it, whole-file byte
 * reads and writes, a sorted listing, and the ErrorLog entries as reports_.
 */
#pragma once
// Fixture of the model-file tests: a fresh temporary folder, the error channel captured, and the
// format settings of the process restored afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/error_channel.h"
#include "core/format_settings.h"
#include "core/german_formats.h"
#include "tests/support/error_log.h"
#include "tests/support/temp_folder.h"

namespace travon {

class ModelFileTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_formats_ = FormatSettings(); }
  void TearDown() override { ApplyFormatSettings(saved_formats_); }

  void UseGermanFormats() {
    TFormatSettings german;
    GetGermanFormatSettings(german);
    ApplyFormatSettings(german);
  }

  std::string Path(const std::string& name) const { return dir_ / name; }

  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static void WriteBytes(const std::string& path, const std::string& bytes) {
    // Truncation replaces any earlier content of the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  // Only the folder's own entries, not those of subfolders, sorted so that tests can compare
  // against a fixed vector.
  std::vector<std::string> FilesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempFolder dir_;
  // Initialised from dir_, which is why dir_ must stay declared before folder_.
  const std::string folder_ = dir_.Path();
  test::ErrorLog errors_;
  // Refers into errors_, declared just above, and stays valid as long as the fixture does.
  const std::vector<test::ErrorLog::Entry>& reports_ = errors_.entries;

 private:
  TFormatSettings saved_formats_;
};

}  // namespace travon
