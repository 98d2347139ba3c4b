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

namespace travon {

class ModelFileTest : public ::testing::Test {
 protected:
  struct Report {
    std::string msg;
    std::uint8_t kind;
  };

  void SetUp() override {
    saved_formats_ = FormatSettings();
    std::string pattern = (std::filesystem::temp_directory_path() / "travon-model-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    hook_ = std::make_unique<ScopedErrorHook>(this, [this](const std::string& msg, std::uint8_t kind) {
      reports_.push_back({msg, kind});
    });
  }

  void TearDown() override {
    hook_.reset();
    ApplyFormatSettings(saved_formats_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  void UseGermanFormats() {
    TFormatSettings german;
    GetGermanFormatSettings(german);
    ApplyFormatSettings(german);
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::vector<std::string> FilesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string folder_;
  std::vector<Report> reports_;

 private:
  TFormatSettings saved_formats_;
  std::unique_ptr<ScopedErrorHook> hook_;
};

}  // namespace travon
