#include "core/model_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/file_lookup.h"
#include "model_fixture.h"

namespace travon {
namespace {

class ModelFolderTest : public ModelFileTest {
 protected:
  static std::string NewIni(const std::string& name, const std::string& folder) {
    return "[]\r\n"
           "Version=Quarnel 1.1; Travon 1.0; Mainfile of Model \r\n"
           "Autor=Zentavo 20141031\r\n"
           "\r\n"
           "[Modell]\r\n"
           "Name=" + name + "\r\n"
           "OriginPath=" + folder + "\r\n"
           "Caption=" + name + "\r\n"
           "Description=\r\n"
           "\r\n";
  }

  static ino_t Inode(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
  }
};

TEST_F(ModelFolderTest, CreatesTheFolderAndTheTenLines) {
  const std::string folder = Path("Bahn/Modell1");
  const std::string name = "Modell1";
  CreateModellFiles(folder, name);
  EXPECT_EQ(ReadBytes(folder + "/Modell1.INI"), NewIni("Modell1", folder));
  EXPECT_EQ(folder, Path("Bahn/Modell1"));  // arguments unchanged
  EXPECT_TRUE(reports_.empty());

  // A trailing delimiter does not reach OriginPath; an empty name is Modell1.
  CreateModellFiles(Path("Zwei/"), "");
  EXPECT_EQ(ReadBytes(Path("Zwei/Modell1.INI")), NewIni("Modell1", Path("Zwei")));
  CreateModellFiles(folder_, "Gro\xC3\x9F");
  EXPECT_EQ(ReadBytes(Path("Gro\xC3\x9F.INI")), NewIni("Gro\xDF", folder_));  // stored in Windows-1252
}

TEST_F(ModelFolderTest, CompleteFileIsNotRewritten) {
  const std::string ini = Path("Anlage.ini");  // any spelling of the extension names the file
  const std::string bytes =
      "[]\nVersion=alt\n[Modell]\nName=X\n; note\n[Other]\nk=v\n";
  WriteBytes(ini, bytes);
  const ino_t before = Inode(ini);
  CreateModellFiles(folder_, "Anlage");
  EXPECT_EQ(ReadBytes(ini), bytes);
  EXPECT_EQ(Inode(ini), before);  // not even replaced by an equal copy
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"Anlage.ini"});
  EXPECT_TRUE(reports_.empty());
}

TEST_F(ModelFolderTest, CompletesOnlySectionsWithoutKeys) {
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      // "Modell" present without Caption: nothing added there; the root section is appended.
      {"[Modell]\r\nName=A\r\n",
       "[Modell]\r\nName=A\r\n[]\r\nVersion=Quarnel 1.1; Travon 1.0; Mainfile of Model \r\n"
       "Autor=Zentavo 20141031\r\n\r\n"},
      // A header without keys gets all four keys under it; existing keys elsewhere stay.
      {"[]\r\nAutor=Ich\r\n\r\n[Modell]\r\n\r\n[Bus]\r\nPort=1\r\n",
       "[]\r\nAutor=Ich\r\n\r\n[Modell]\r\nName=Anlage\r\nOriginPath=@\r\nCaption=Anlage\r\nDescription=\r\n\r\n"
       "[Bus]\r\nPort=1\r\n"},
  };
  for (const auto& c : cases) {
    WriteBytes(Path("Anlage.INI"), c.before);
    CreateModellFiles(folder_, "Anlage");
    std::string want = c.after;
    if (const auto at = want.find('@'); at != std::string::npos) want.replace(at, 1, folder_);
    EXPECT_EQ(ReadBytes(Path("Anlage.INI")), want) << c.before;
  }
  EXPECT_TRUE(reports_.empty());
}

TEST_F(ModelFolderTest, ErrorsAreReportedAndNothingIsLost) {
  WriteBytes(Path("plain"), "x");
  CreateModellFiles(Path("plain/Sub"), "Anlage");  // a file where a folder should be
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].kind, mkError);
  EXPECT_EQ(reports_[0].text.rfind("cQuarnel.CreateModellFiles: ", 0), 0u) << reports_[0].text;

  // An INI name that cannot be read is left as it is.
  std::filesystem::create_directory(Path("Anlage.INI"));
  CreateModellFiles(folder_, "Anlage");
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[1].text.rfind("cQuarnel.CreateModellFiles: ", 0), 0u) << reports_[1].text;
  EXPECT_TRUE(std::filesystem::is_directory(Path("Anlage.INI")));
}

TEST_F(ModelFolderTest, EmptyFolderMeansBesideTheProgram) {
  const std::string beside = BesideProgramFolder() + "/TravonTestModell";
  ASSERT_FALSE(std::filesystem::exists(beside)) << beside;
  CreateModellFiles("", "TravonTestModell");
  const bool made = std::filesystem::exists(beside + "/TravonTestModell.INI");
  const std::string bytes = ReadBytes(beside + "/TravonTestModell.INI");
  std::filesystem::remove_all(beside);
  ASSERT_TRUE(made);
  EXPECT_EQ(bytes, NewIni("TravonTestModell", beside));
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace travon
