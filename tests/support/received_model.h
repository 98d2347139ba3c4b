#pragma once
// A model folder as a program finds it when it opens the model after a crash, in a folder that
// someone else may write too: a save of the model that was killed right after its commit record
// (the old files, the new ones staged beside them, the record), and beside it a record left by
// another ended process of this machine, named like that save's, whose only entry would put its
// staged file over a file outside the model's folder. The open must finish the save and leave the
// planted record, its staged file and the outside file as they are, reporting each once.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/commit_record.h"
#include "core/save_names.h"
#include "tests/core/save_fixture.h"
#include "tests/support/killed_save.h"
#include "tests/support/temp_folder.h"

namespace travon::test {

// The files of a model folder by name, with their bytes.
using FolderFiles = std::map<std::string, std::string>;

// The regular files of a folder (not its save names) with their bytes.
inline FolderFiles FilesIn(const std::string& folder) {
  FolderFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") || !entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The names of the files in expected that files lacks or holds with other bytes.
inline std::set<std::string> Differing(const FolderFiles& files, const FolderFiles& expected) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : expected) {
    const auto file = files.find(name);
    if (file == files.end() || file->second != bytes) names.insert(name);
  }
  return names;
}

inline std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class ReceivedModel {
 public:
  explicit ReceivedModel(std::string name = "Anlage") : name_(std::move(name)) {
    std::filesystem::create_directory(Folder());
    root_.Write(kOutside, kOutsideBytes);
  }

  std::string Folder() const { return root_ / name_; }
  std::string Ini() const { return Folder() + "/" + name_ + ".INI"; }

  void Write(const FolderFiles& files) const {
    for (const auto& [name, bytes] : files) root_.Write(name_ + "/" + name, bytes);
  }

  // The crash: new_files saved over the model by a process killed right after its record, and
  // the planted record with its staged file beside it.
  ::testing::AssertionResult Interrupt(const FolderFiles& new_files) {
    new_files_ = new_files;
    SaveFiles save;
    for (const auto& [name, bytes] : new_files) save.emplace_back(Folder() + "/" + name, bytes);
    if (auto killed = SaveKilledAfterItsRecord(Ini(), save); !killed) return killed;
    const SaveMaker someone_else = DeadMaker();
    record_ = SaveFileName(name_, kRecordMark, someone_else);
    staged_ = SaveFileName(kOutside, kTempMark, someone_else, 0, ".txt");
    root_.Write(name_ + "/" + staged_, "planted");
    root_.Write(name_ + "/" + record_, EncodeRecord({{false, staged_, "../" + std::string(kOutside)}}));
    return ::testing::AssertionSuccess();
  }

  // The line of the open's report that the killed save was finished.
  std::string FinishedLine() const {
    return "Die unterbrochene Speicherung des Modells \"" + name_ + "\" in \"" + Folder() + "\" wurde abgeschlossen.";
  }

  // After the open: the model's files are the new ones; of the save names only the planted record
  // and its staged file are left; the file outside is as it was.
  void ExpectFinishedOnDisk() const {
    EXPECT_EQ(Differing(FilesIn(Folder()), new_files_), std::set<std::string>{}) << "not the killed save's files";
    std::set<std::string> expected{record_, staged_};
    for (const auto& entry : new_files_) expected.insert(entry.first);
    EXPECT_EQ(Names(Folder()), expected);
    EXPECT_EQ(Names(root_.Path()), (std::set<std::string>{name_, kOutside}));
    EXPECT_EQ(root_.Read(kOutside), kOutsideBytes);
  }

  // The report the open gave (the log, or the texts of the message boxes, joined): the save
  // finished once, the planted record left once.
  void ExpectReported(const std::string& report) const {
    EXPECT_EQ(Occurrences(report, FinishedLine()), 1u) << report;
    EXPECT_EQ(Occurrences(report, "bleibt unberührt"), 1u) << report;
    EXPECT_EQ(Occurrences(report, "\"" + Folder() + "/" + record_ + "\" bleibt unberührt: "), 1u) << report;
  }

 private:
  static constexpr const char* kOutside = "outside.txt";
  static constexpr const char* kOutsideBytes = "not a file of the model\n";

  std::string name_;
  TempFolder root_;
  FolderFiles new_files_;
  std::string record_;
  std::string staged_;
};

}  // namespace travon::test
