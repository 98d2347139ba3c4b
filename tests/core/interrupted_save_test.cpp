// A committed save that an open cannot finish (a folder it must rename in is read-only for the
// user who opens) is not lost: its staged files stay with its record, and the next open that may
// write there finishes it.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/file_replacement.h"
#include "tests/core/save_fixture.h"
#include "tests/support/error_log.h"
#include "tests/support/killed_save.h"
#include "tests/support/other_user.h"

namespace travon {
namespace {

namespace fs = std::filesystem;
using test::Names;

// Runs work as the user who cannot write the read-only folder: the test's own user, or kUser when
// the test runs as root (root writes any folder). Either way in a child; its exit code.
int AsOtherUser(const std::function<int()>& work) {
  return ::geteuid() == 0 ? test::AsUser({}, work) : test::InChild(work);
}

bool BecomeOtherUser() { return ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(test::kUser) == 0 && ::setuid(test::kUser) == 0); }

TEST(UnfinishedRecord, KeepsItsStagedFilesUntilAnOpenCanFinishIt) {
  struct Case {
    const char* what;
    const char* read_only;  // the folder read-only at the first open
  };
  // The model's bitmap is a link to a file in the folder "Bilder": its staged file is made there.
  const Case cases[] = {
      {"the model folder read-only", "Modell"},
      {"the folder a model file links into read-only", "Bilder"},
  };
  const char* const kFiles[] = {"Demo.INI", "Demo.GLM", "Demo.bmp", "Demo.GA1"};
  for (const Case& c : cases) {
    // Where kUser reaches it when the test runs as root.
    const test::OtherUserFolder dir(::geteuid() == 0 ? test::kUser : ::geteuid(), ::geteuid() == 0 ? test::kUser : ::getegid());
    if (!dir.Problem().empty()) GTEST_SKIP() << dir.Problem();
    const std::string model = dir / "Modell", pictures = dir / "Bilder";
    fs::create_directory(model);
    fs::create_directory(pictures);
    for (const char* name : kFiles) {
      if (std::string(name) != "Demo.bmp") dir.Write(std::string("Modell/") + name, std::string("old ") + name);
    }
    dir.Write("Bilder/Demo.bmp", "old Demo.bmp");
    fs::create_symlink("../Bilder/Demo.bmp", model + "/Demo.bmp");
    if (::geteuid() == 0) {
      ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
      for (const std::string& path : {model, pictures, pictures + "/Demo.bmp"}) ASSERT_EQ(::chown(path.c_str(), test::kUser, test::kUser), 0);
      for (const char* name : kFiles) ASSERT_EQ(::lchown((model + "/" + name).c_str(), test::kUser, test::kUser), 0);
    }
    // Staged in this order: a file renamed before the one that cannot be, and two after it.
    test::SaveFiles files;
    for (const char* name : kFiles) files.push_back({model + "/" + name, std::string("new ") + name});
    ASSERT_TRUE(test::SaveKilledAfterItsRecord(model + "/Demo.INI", files, BecomeOtherUser)) << c.what;
    const std::set<std::string> saved_state = Names(model);
    ASSERT_GT(saved_state.size(), 4u) << c.what << ": the killed save left nothing staged";

    const std::string read_only = dir / c.read_only;
    ASSERT_EQ(::chmod(read_only.c_str(), 0555), 0);
    const int opened = AsOtherUser([&] {
      test::ErrorLog errors;
      RecoverModelFolder(model + "/Demo.INI");
      for (const auto& e : errors.entries) std::fprintf(stderr, "%s\n", e.text.c_str());
      return errors.entries.empty() ? 1 : 0;
    });
    ASSERT_EQ(::chmod(read_only.c_str(), 0755), 0);
    EXPECT_EQ(opened, 0) << c.what << ": the open that cannot finish the save does not say so";

    // Writable again: the next open finishes the save, and nothing of it is left.
    ASSERT_EQ(AsOtherUser([&] {
                RecoverModelFolder(model + "/Demo.INI");
                return 0;
              }),
              0);
    EXPECT_EQ(Names(model), (std::set<std::string>{"Demo.INI", "Demo.GLM", "Demo.bmp", "Demo.GA1"})) << c.what;
    EXPECT_EQ(Names(pictures), std::set<std::string>{"Demo.bmp"}) << c.what;
    for (const char* name : kFiles) {
      EXPECT_EQ(dir.Read(std::string("Modell/") + name), std::string("new ") + name) << c.what;
    }
    EXPECT_TRUE(fs::is_symlink(model + "/Demo.bmp")) << c.what;
  }
}

}  // namespace
}  // namespace travon
